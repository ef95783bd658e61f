// The detection pipeline around the cascade: post-processing (nested faces, the largest
// three), matching to the previous faces, box and angle steadying, the dynamic minimum
// face size, and the gating by interval and scene motion.
#include <gtest/gtest.h>

#include "DetectorFixture.h"
#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

using namespace fixtures;

namespace {

class FacesightDetect : public DetectorTest {
protected:
    void SetUp() override {
        CascadeNets nets; // every window a face
        ASSERT_NO_FATAL_FAILURE(makeDetector(&nets));
    }
};

std::vector<cv::Rect> rects(const std::vector<FaceBox>& faces) {
    std::vector<cv::Rect> out;
    for (const FaceBox& f : faces)
        out.emplace_back(f.x, f.y, f.width, f.height);
    return out;
}

} // namespace

TEST_F(FacesightDetect, PostProcessingKeepsTheLargestUnnestedFaces) {
    struct Case {
        const char* what;
        std::vector<FaceBox> in;
        std::vector<cv::Rect> out; // frame pixels with s = 0.5
    } cases[] = {
        {"four faces: the three largest, equal areas in their order",
         {FaceBox(0, 0, 20, 20, 0, 1, 0.9f), FaceBox(100, 0, 30, 30, 0, 1, 0.8f), FaceBox(50, 60, 20, 20, 0, 1, 0.7f),
          FaceBox(150, 80, 40, 40, 0, 1, 0.6f)},
         {{300, 160, 80, 80}, {200, 0, 60, 60}, {0, 0, 40, 40}}},
        {"a small face inside a bigger one's widened box goes",
         {FaceBox(10, 10, 50, 50, 0, 1, 0.9f), FaceBox(56, 30, 10, 10, 0, 1, 0.8f)}, {{20, 20, 100, 100}}},
        {"just outside the widened box stays",
         {FaceBox(10, 10, 50, 50, 0, 1, 0.9f), FaceBox(62, 30, 10, 10, 0, 1, 0.8f)},
         {{20, 20, 100, 100}, {124, 60, 20, 20}}},
        {"equal areas do not remove each other",
         {FaceBox(10, 10, 20, 20, 0, 1, 0.9f), FaceBox(15, 15, 20, 20, 0, 1, 0.8f)},
         {{20, 20, 40, 40}, {30, 30, 40, 40}}},
        {"no faces", {}, {}},
    };
    for (const Case& c : cases) {
        d->faces.clear();
        std::vector<FaceBox> faces = c.in;
        EXPECT_TRUE(vexaPostProcessFaceDetection(d, faces, 0.5f, cv::Size(240, 135)));
        EXPECT_EQ(rects(faces), c.out) << c.what;
        EXPECT_EQ(d->faceCount, static_cast<int>(c.out.size())) << c.what;
    }
}

TEST_F(FacesightDetect, MatchingAndSteadyingAgainstThePreviousFaces) {
    // One current face, two previous ones of which the second is nearer: the face is steadied
    // against the second.
    std::vector<FaceBox> current = {FaceBox(100, 100, 40, 40, 0, 1, 0.9f)};
    std::vector<FaceBox> previous = {FaceBox(10, 10, 40, 40, 0, 1, 0.9f), FaceBox(102, 101, 40, 40, 0, 1, 0.9f)};
    ASSERT_EQ(vexaMatchFaceBox(current, previous, 240.0f), 1);
    EXPECT_EQ(previous[0].x, 102);
    EXPECT_EQ(previous[1].x, 102); // positions not matched keep their faces
    // Two faces each matched to its nearest previous face.
    std::vector<FaceBox> two = {FaceBox(0, 0, 10, 10, 0, 1, 1), FaceBox(100, 0, 10, 10, 0, 1, 1)};
    std::vector<FaceBox> prev = {FaceBox(98, 2, 10, 10, 0, 1, 1), FaceBox(3, 1, 10, 10, 0, 1, 1)};
    vexaMatchFaceBox(two, prev, 240.0f);
    EXPECT_EQ(prev[0].x, 3);
    EXPECT_EQ(prev[1].x, 98);
    // Beyond the maximum distance nothing is matched.
    std::vector<FaceBox> far = {FaceBox(200, 0, 10, 10, 0, 1, 1)};
    vexaMatchFaceBox(two, far, 50.0f);
    EXPECT_EQ(far[0].x, 200);

    struct {
        cv::Rect cur, prev;
        int mode;
        cv::Rect out;
    } rects[] = {{{0, 0, 100, 100}, {5, 0, 100, 100}, 0, {5, 0, 100, 100}},   // IoU 0.905
                 {{0, 0, 100, 100}, {20, 0, 100, 100}, 0, {10, 0, 100, 100}},  // IoU 0.667
                 {{0, 0, 100, 100}, {40, 0, 100, 100}, 0, {0, 0, 100, 100}},   // IoU 0.43
                 {{0, 0, 100, 100}, {40, 0, 100, 100}, 1, {20, 0, 100, 100}},  // mode 1: above 0.27
                 {{0, 0, 100, 100}, {30, 0, 100, 100}, 1, {30, 0, 100, 100}}}; // mode 1: 0.538 > 0.51
    for (const auto& r : rects)
        EXPECT_EQ(vexaStabilizeRect(r.cur, r.prev, r.mode), r.out) << r.cur << r.prev << r.mode;
    const FaceBox steadied = vexaStabilizeFaceBox(FaceBox(0, 0, 100, 100, 7, 2, 0.5f), FaceBox(20, 0, 100, 100, 0, 3, 0.9f));
    EXPECT_EQ(steadied.x, 10);
    EXPECT_FLOAT_EQ(steadied.angle, 3.5f);
    EXPECT_EQ(steadied.scale, 2.0f);
    EXPECT_EQ(steadied.score, 0.5f);
    FaceBox a(1, 2, 3, 4, 5, 6, 7), b(10, 20, 30, 40, 50, 60, 70);
    vexaSwapFaceBox(a, b);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.scale, 6.0f);
    EXPECT_EQ(b.score, 7.0f);
    EXPECT_EQ(vexaSmoothRect(cv::Rect(0, 0, 10, 10), cv::Rect(3, 3, 13, 13), 0), cv::Rect(1, 1, 11, 11));
    EXPECT_EQ(vexaSmoothRect(cv::Rect(0, 0, 10, 10), cv::Rect(3, 3, 13, 13), 1), cv::Rect(3, 3, 13, 13));
    EXPECT_EQ(vexaFloatToIntegerPoints({1.5f, -2.5f, 0.4f}), std::vector<cv::Point2f>{cv::Point2f(2, -3)});
}

TEST_F(FacesightDetect, MinimumFaceSizeFollowsTheFacesFound) {
    const float s = 240.0f / 640.0f;
    d->minFaceSizeTime = FacesightClock::now();
    vexaSetDynamicalMinFaceSize(d, {FaceBox(0, 0, 200, 200, 0, 1, 1), FaceBox(0, 0, 160, 160, 0, 1, 1)}, 640, s);
    EXPECT_EQ(d->minFaceSize, static_cast<int>(160 * s * 0.81)); // 48
    vexaSetDynamicalMinFaceSize(d, {FaceBox(0, 0, 40, 40, 0, 1, 1)}, 640, s);
    EXPECT_EQ(d->minFaceSize, 24); // never below the base
    vexaSetDynamicalMinFaceSize(d, {}, 640, s);
    EXPECT_EQ(d->minFaceSize, 24);
    // After the hold time only the full set of three faces keeps the raised size.
    d->minFaceSizeTime -= std::chrono::seconds(2);
    vexaSetDynamicalMinFaceSize(d, {FaceBox(0, 0, 200, 200, 0, 1, 1)}, 640, s);
    EXPECT_EQ(d->minFaceSize, 24);
    EXPECT_LT(vexaGetTimePeriod(d->minFaceSizeTime), 1000);
    d->minFaceSizeTime -= std::chrono::seconds(2);
    vexaSetDynamicalMinFaceSize(d, std::vector<FaceBox>(3, FaceBox(0, 0, 200, 200, 0, 1, 1)), 640, s);
    EXPECT_EQ(d->minFaceSize, 60);
}

TEST_F(FacesightDetect, IntervalAndStillSceneGating) {
    std::vector<unsigned char> dark(240 * 135 * 3, 0), bright(240 * 135 * 3, 0);
    for (size_t k = 0; k < bright.size(); ++k)
        bright[k] = static_cast<unsigned char>((k * 31) % 251);
    // Within the interval (made long here, so that a slow machine cannot pass it) the empty
    // result is republished.
    d->emptyDetectInterval = 1000000;
    std::vector<unsigned char> grey(dark.size(), 128);
    EXPECT_EQ(vexaFaceDetect(d, dark.data(), 240, 135, 0, true), 0);
    EXPECT_EQ(vexaFaceDetect(d, grey.data(), 240, 135, 0, true), 0);
    d->emptyDetectInterval = 92;
    EXPECT_EQ(d->minFaceSize, 24);
    // The scene changes and the interval has passed: the cascade runs on a 240-wide frame
    // as it is (every window is a face for these networks).
    d->lastDetectTime -= std::chrono::seconds(1);
    const int n = vexaFaceDetect(d, bright.data(), 240, 135, 0, true);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 3);
    EXPECT_EQ(d->faceAngles3D.size(), static_cast<size_t>(n));
    const auto stamp = d->lastDetectTime;
    std::vector<vexaFACEBOUNDINGBOX_> first(vexaGetFaceBoundingbox(d), vexaGetFaceBoundingbox(d) + n);
    // A still scene never detects again, however long it stays: the faces are republished.
    for (int k = 0; k < 3; ++k) {
        d->lastDetectTime -= std::chrono::seconds(1);
        const auto before = d->lastDetectTime;
        EXPECT_EQ(vexaFaceDetect(d, bright.data(), 240, 135, 0, true), n);
        EXPECT_EQ(d->lastDetectTime, before);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(vexaGetFaceBoundingbox(d)[i].x, first[i].x);
    }
    EXPECT_NE(stamp, d->lastDetectTime);
}
