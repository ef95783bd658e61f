// The in-place picture operations: face slimming by warping the jaw band, and skin
// smoothing, measured on synthetic pictures.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "DetectorFixture.h"
#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

using namespace fixtures;

namespace {

class FacesightPicture : public DetectorTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(makeDetector()); }

    // One face of the current result with its landmark block filled from the frontal layout
    // over the box, each point offset by 0.7 pixels so that truncation shows.
    vexaFACEBOUNDINGBOX_* injectFace(const cv::Rect& box) {
        d->faces = {FaceBox(box.x, box.y, box.width, box.height, 0, 1, 0.9f)};
        vexaSetFaceByPreviousResult(d);
        const std::vector<cv::Point2f> layout = frontalLayout01();
        for (int k = 0; k < 68; ++k) {
            d->landmarks[k] = box.x + box.width * layout[k].x + 0.7f;
            d->landmarks[68 + k] = box.y + box.height * layout[k].y + 0.7f;
        }
        return vexaGetFaceBoundingbox(d);
    }
};

cv::Mat stripes(int rows, int cols) {
    cv::Mat m(rows, cols, CV_8UC4);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m.at<cv::Vec4b>(r, c) = cv::Vec4b(static_cast<uchar>((c / 3) % 2 ? 220 : 30), static_cast<uchar>(r % 256),
                                              static_cast<uchar>((r + c) % 256), 17);
    return m;
}

// Pixels whose red, green or blue differ.
int changedColours(const cv::Mat& a, const cv::Mat& b) {
    std::vector<cv::Mat> ca, cb;
    cv::split(a, ca);
    cv::split(b, cb);
    int n = 0;
    for (int c = 0; c < 3; ++c)
        n += cv::countNonZero(ca[c] != cb[c]);
    return n;
}

double laplacianEnergy(const cv::Mat& rgba, const cv::Rect& area) {
    cv::Mat grey, lap;
    cv::cvtColor(rgba(area), grey, cv::COLOR_RGBA2GRAY);
    cv::Laplacian(grey, lap, CV_64F);
    cv::Scalar mean, sd;
    cv::meanStdDev(lap, mean, sd);
    return sd[0] * sd[0];
}

cv::Vec4b fromHsv(int h, int s, int v) {
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(h, s, v)), bgr, rgba;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return rgba.at<cv::Vec4b>(0, 0);
}

} // namespace

TEST_F(FacesightPicture, SlimStrengthZeroKeepsThePicture) {
    vexaFACEBOUNDINGBOX_* boxes = injectFace(cv::Rect(200, 120, 200, 220));
    cv::Mat picture = stripes(480, 640);
    const cv::Mat before = picture.clone();
    std::vector<float> marks(d->landmarks, d->landmarks + 136);
    ASSERT_EQ(vexaFaceWarp(d, picture.data, 640, 480, 0, boxes, 0.0f, 0.0f), 1);
    EXPECT_EQ(changedColours(picture, before), 0);
    std::vector<cv::Mat> ch;
    cv::split(picture, ch);
    EXPECT_EQ(cv::countNonZero(ch[3] != 255), 0);
    for (int k = 0; k < 68; ++k) {
        const bool jaw = k <= 16;
        EXPECT_EQ(d->landmarks[k], jaw ? std::trunc(marks[k]) : marks[k]) << k;
        EXPECT_EQ(d->landmarks[68 + k], jaw ? std::trunc(marks[68 + k]) : marks[68 + k]) << k;
    }
}

TEST_F(FacesightPicture, WebAndChinApex) {
    vexaFACEBOUNDINGBOX_* boxes = injectFace(cv::Rect(200, 120, 200, 220));
    ASSERT_NE(boxes, nullptr);
    const std::vector<float> marks(d->landmarks, d->landmarks + 136);
    // Expanded contour: jaw points pushed 10 percent away from point 33.
    auto expanded = [&](int i) {
        const int cx = static_cast<int>(marks[33]), cy = static_cast<int>(marks[68 + 33]);
        const int jx = static_cast<int>(marks[i]), jy = static_cast<int>(marks[68 + i]);
        return cv::Point(jx + static_cast<int>(std::nearbyint((jx - cx) * 0.1)),
                         jy + static_cast<int>(std::nearbyint((jy - cy) * 0.1)));
    };
    std::vector<cv::Point> E, T, F, O;
    vexaSetPt(d, 0, E, T, F, O, 1.0f, 1.0f);
    ASSERT_EQ(E.size(), 17u);
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(E[i], expanded(i)) << i;
    // Chin lift 1 and full strength: the chin goes to the middle of the jaw ends.
    const cv::Point e0 = expanded(0), e16 = expanded(16), e8 = expanded(8);
    const cv::Point mid(e0.x + (e16.x - e0.x) / 2, e0.y + (e16.y - e0.y) / 2);
    EXPECT_EQ(T[8], mid);
    EXPECT_EQ(d->landmarks[8], std::trunc(marks[8]) + (mid.x - e8.x));
    EXPECT_EQ(d->landmarks[68 + 8], std::trunc(marks[68 + 8]) + (mid.y - e8.y));
    // Full strength puts every contour point on its chord: T equals the foot F.
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(T[i], F[i]) << i;
    EXPECT_EQ(T[0], E[0]);
    EXPECT_EQ(O[16], E[16]);
    std::vector<std::vector<cv::Point>> src, dst;
    vexaSetWeb(src, dst, E, T, O, F);
    EXPECT_EQ(src.size(), 62u);
    EXPECT_EQ(dst.size(), 62u);
    src.clear();
    dst.clear();
    vexaSetWeb(src, dst, {E[0]}, {T[0]}, {O[0]}, {F[0]});
    EXPECT_TRUE(src.empty());

    struct {
        cv::Point p1, p2, p3, p4, out;
    } lines[] = {{{0, 0}, {10, 0}, {3, 5}, {3, -5}, {3, 0}},
                 {{0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},
                 {{0, 0}, {10, 0}, {0, 5}, {10, 5}, {0, 0}}, // parallel
                 {{0, 0}, {4, 0}, {5, 3}, {5, 2}, {5, 0}},
                 {{0, 0}, {3, 1}, {1, 2}, {2, -1}, {2, 0}}}; // t = 0.5: 1.5 and 0.5 round to even
    for (const auto& l : lines)
        EXPECT_EQ(vexaIntersection(l.p1, l.p2, l.p3, l.p4), l.out) << l.p1 << l.p2 << l.p3 << l.p4;
}

TEST_F(FacesightPicture, SlimmingMovesTheJawBandOnly) {
    vexaFACEBOUNDINGBOX_* boxes = injectFace(cv::Rect(200, 100, 200, 220));
    // Rows padded to 2600 bytes: the padding must stay as it was.
    cv::Mat content = stripes(480, 640);
    std::vector<unsigned char> buffer(2600 * 480, 99);
    for (int r = 0; r < 480; ++r)
        std::memcpy(buffer.data() + r * 2600, content.ptr(r), 2560);
    cv::Mat picture(480, 640, CV_8UC4, buffer.data(), 2600);
    const float jaw4 = d->landmarks[4];
    ASSERT_EQ(vexaFaceWarp(d, buffer.data(), 640, 480, 2600, boxes, 0.3f, 0.5f), 1);
    for (int r = 0; r < 480; ++r)
        for (int b = 2560; b < 2600; ++b)
            ASSERT_EQ(buffer[r * 2600 + b], 99);
    // The band around the jaw changed; the face's centre and the far corners did not.
    EXPECT_GT(changedColours(picture(cv::Rect(150, 200, 300, 250)), content(cv::Rect(150, 200, 300, 250))), 500);
    EXPECT_EQ(changedColours(picture(cv::Rect(260, 150, 80, 60)), content(cv::Rect(260, 150, 80, 60))), 0);
    EXPECT_EQ(changedColours(picture(cv::Rect(0, 0, 60, 60)), content(cv::Rect(0, 0, 60, 60))), 0);
    // Left jaw point moves right (inward); a second call moves it further.
    const float once = d->landmarks[4];
    EXPECT_GT(once, std::trunc(jaw4));
    ASSERT_EQ(vexaFaceWarp(d, buffer.data(), 640, 480, 2600, boxes, 0.3f, 0.5f), 1);
    EXPECT_GT(d->landmarks[4], once);
}

TEST_F(FacesightPicture, FaceAtTheBorderAndTinyPictures) {
    vexaFACEBOUNDINGBOX_* boxes = injectFace(cv::Rect(-40, 300, 200, 220));
    cv::Mat picture = stripes(480, 640);
    EXPECT_EQ(vexaFaceWarp(d, picture.data, 640, 480, 0, boxes, 0.2f, 0.6f), 1);
    unsigned char one[4] = {1, 2, 3, 4};
    EXPECT_EQ(vexaFaceWarp(d, one, 1, 1, 0, boxes, 0.2f, 0.6f), 1);
    EXPECT_EQ(one[3], 255);
}

TEST_F(FacesightPicture, SkinSmoothingFlattensSkinAndKeepsTheEyes) {
    // A skin-coloured face with fine noise, and eyes of black and white (not skin) with
    // sharp edges, on a grey background (not skin either).
    const int W = 320, H = 240;
    cv::Mat picture(H, W, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    const cv::Rect face(60, 40, 200, 180);
    cv::RNG rng(7);
    for (int r = face.y; r < face.br().y; ++r)
        for (int c = face.x; c < face.br().x; ++c)
            picture.at<cv::Vec4b>(r, c) = fromHsv(10, 100 + rng.uniform(-12, 13), 150 + rng.uniform(-25, 26));
    const cv::Rect eyes(100, 90, 120, 30);
    for (int r = eyes.y; r < eyes.br().y; ++r)
        for (int c = eyes.x; c < eyes.br().x; ++c)
            picture.at<cv::Vec4b>(r, c) = ((c / 6 + r / 6) % 2) ? cv::Vec4b(255, 255, 255, 255) : cv::Vec4b(0, 0, 0, 255);
    const cv::Rect hue52(270, 20, 40, 40);
    for (int r = hue52.y; r < hue52.br().y; ++r)
        for (int c = hue52.x; c < hue52.br().x; ++c)
            picture.at<cv::Vec4b>(r, c) = fromHsv(52, 100 + rng.uniform(-12, 13), 150 + rng.uniform(-25, 26));
    const cv::Mat before = picture.clone();
    const cv::Rect cheek(70, 140, 60, 60);

    ASSERT_EQ(vexaSmoothSkin(d, picture.data, W, H, 0, 1.0f), 1);
    const double e0 = laplacianEnergy(before, cheek), e1 = laplacianEnergy(picture, cheek);
    EXPECT_LT(e1, 0.5 * e0);
    EXPECT_GT(changedColours(picture(cheek), before(cheek)), cheek.area() / 2);
    // Not skin: eyes, background and hue 52 keep every value, so the eyes keep their edges.
    EXPECT_EQ(changedColours(picture(eyes), before(eyes)), 0);
    EXPECT_DOUBLE_EQ(laplacianEnergy(picture, eyes), laplacianEnergy(before, eyes));
    EXPECT_EQ(changedColours(picture(hue52), before(hue52)), 0);
    EXPECT_EQ(changedColours(picture(cv::Rect(0, 0, 50, 50)), before(cv::Rect(0, 0, 50, 50))), 0);

    // A larger level flattens more.
    cv::Mat stronger = before.clone();
    ASSERT_EQ(vexaSmoothSkin(d, stronger.data, W, H, 0, 4.0f), 1);
    EXPECT_LT(laplacianEnergy(stronger, cheek), e1);
}

TEST_F(FacesightPicture, SkinSmoothingStrengthZeroAndLayout) {
    cv::Mat picture(60, 80, CV_8UC4);
    cv::RNG rng(3);
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 80; ++c)
            picture.at<cv::Vec4b>(r, c) = fromHsv(10, 100 + rng.uniform(-10, 10), 150 + rng.uniform(-20, 20));
    const cv::Mat before = picture.clone();
    ASSERT_EQ(vexaSmoothSkin(d, picture.data, 80, 60, 0, 0.0f), 1);
    EXPECT_EQ(cv::countNonZero(cv::Mat(picture != before).reshape(1)), 0);
    // Alpha becomes 255, row padding stays, the result has no holes (no black pixels).
    std::vector<unsigned char> buffer(400 * 60, 42);
    for (int r = 0; r < 60; ++r) {
        std::memcpy(buffer.data() + r * 400, before.ptr(r), 320);
        for (int c = 0; c < 80; ++c)
            buffer[r * 400 + c * 4 + 3] = 9;
    }
    for (float level : {0.0f, 0.001f, 2.0f}) {
        std::vector<unsigned char> b = buffer;
        ASSERT_EQ(vexaSmoothSkin(d, b.data(), 80, 60, 400, level), 1);
        for (int r = 0; r < 60; ++r) {
            for (int c = 0; c < 80; ++c) {
                const unsigned char* px = b.data() + r * 400 + c * 4;
                ASSERT_EQ(px[3], 255);
                ASSERT_GT(px[0] + px[1] + px[2], 100) << level;
            }
            for (int x = 320; x < 400; ++x)
                ASSERT_EQ(b[r * 400 + x], 42);
        }
    }
}
