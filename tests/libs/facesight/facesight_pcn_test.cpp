// The cascade stages with our small networks, checked against boxes computed here from the
// stage rules; suppression, overlap, padding and the small geometry helpers; the "Interp"
// resampling layer.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "FacesightFixtures.h"
#include "facesight_internal.h"

using namespace fixtures;

namespace {

// Holds the three stage networks built in memory from one configuration. Each has its own layer
// description but reads the same weights buffer, so a single CascadeNets decides what all three
// stages answer.
struct Nets {
    cv::dnn::Net n1, n2, n3;
    explicit Nets(const CascadeNets& c) {
        CascadeFiles f = cascadeFiles(c);
        n1 = cv::dnn::readNetFromCaffe(f.proto1.data(), f.proto1.size(), f.weights.data(), f.weights.size());
        n2 = cv::dnn::readNetFromCaffe(f.proto2.data(), f.proto2.size(), f.weights.data(), f.weights.size());
        n3 = cv::dnn::readNetFromCaffe(f.proto3.data(), f.proto3.size(), f.weights.data(), f.weights.size());
    }
};

// Turns a configured raw output into the probability a stage should report: 3 gives 0.953, -1
// gives 0.269, and 0 gives exactly 0.5, which the tie case of stage one relies on.
double sigmoid(double v) { return 1.0 / (1.0 + std::exp(-v)); }

// Box correction as the stages define it: products of outputs and window size in single
// precision, sums in double, truncation toward zero.
struct Fix {
    int x, y, w;
};
// cx and cy are the window's top left corner, not its centre. The side is scaled by sn about the
// window's centre, then the box is shifted by xn and yn, measured in new sides. A 40 pixel window
// at (20, 30) with 0.9, 0.05, 0.1 gets side 36, x = 20 - 18 + 1.8 + 20 = 23.8 and y = 30 - 18 +
// 3.6 + 20 = 35.6, so the box is (23, 35, 36).
Fix fixWindow(double cx, double cy, float win, float sn, float xn, float yn) {
    const float snw = sn * win, xw = sn * xn * win, yw = sn * yn * win;
    return {static_cast<int>(cx - 0.5 * snw + xw + 0.5 * win), static_cast<int>(cy - 0.5 * snw + yw + 0.5 * win),
            static_cast<int>(snw)};
}

// Compares box by box in order, so a stage must also return its boxes in the expected sequence.
// Positions must match exactly because truncation is part of the rule; angle, scale and score pass
// through floating point and get a tolerance.
void expectBoxes(const std::vector<FaceBox>& got, const std::vector<FaceBox>& want, const std::string& what) {
    // A count mismatch leaves this helper before the loop can index past the shorter list; the
    // calling test still goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].x, want[k].x) << what << " box " << k;
        EXPECT_EQ(got[k].y, want[k].y) << what << " box " << k;
        EXPECT_EQ(got[k].width, want[k].width) << what << " box " << k;
        EXPECT_EQ(got[k].height, want[k].height) << what << " box " << k;
        EXPECT_NEAR(got[k].angle, want[k].angle, 0.05) << what << " box " << k;
        EXPECT_NEAR(got[k].scale, want[k].scale, 1e-5) << what << " box " << k;
        EXPECT_NEAR(got[k].score, want[k].score, 1e-5) << what << " box " << k;
    }
}

// The pattern is fixed, so runs are repeatable. Channel 0 depends on both row and column with
// different steps, so flipping or transposing a region changes the sum that the stage three test
// takes from it.
cv::Mat texture(int rows, int cols) {
    cv::Mat m(rows, cols, CV_8UC3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>((c * 7 + r * 3) % 256), static_cast<uchar>(r % 256),
                                              static_cast<uchar>((c * r) % 256));
    return m;
}

} // namespace

TEST(FacesightPcn, PaddingFirstScaleAndOverlap) {
    // The border on each side is a fifth of that dimension: 135 * 0.2 = 27 rows and 240 * 0.2 = 48
    // columns. It is black, and the picture starts at (48, 27).
    const cv::Mat a = padImg(cv::Mat(135, 240, CV_8UC3, cv::Scalar(9, 9, 9)));
    EXPECT_EQ(a.rows, 135 + 2 * 27);
    EXPECT_EQ(a.cols, 240 + 2 * 48);
    EXPECT_EQ(a.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(a.at<cv::Vec3b>(27, 48), cv::Vec3b(9, 9, 9));
    // A fifth would be 160 rows and 200 columns here, but the border is capped at 100 per side.
    const cv::Mat b = padImg(cv::Mat(800, 1000, CV_8UC3));
    EXPECT_EQ(b.rows, 1000);
    EXPECT_EQ(b.cols, 1200);
    // The factor divides: 240 / 1.375 = 174.5 and 135 / 1.375 = 98.2, both truncated.
    EXPECT_EQ(resizeImg(cv::Mat(135, 240, CV_8UC3), 1.375f).size(), cv::Size(174, 98));

    // A shift of 5 leaves an overlap of 5 * 10 = 50 in a union of 200 - 50 = 150. The last pair is
    // 20 pixels apart, so an overlap width that was not clamped at zero would give a negative
    // result.
    struct {
        FaceBox a, b;
        float iou;
    } cases[] = {{FaceBox(0, 0, 10, 10, 0, 1, 1), FaceBox(0, 0, 10, 10, 0, 1, 1), 1.0f},
                 {FaceBox(0, 0, 10, 10, 0, 1, 1), FaceBox(5, 0, 10, 10, 0, 1, 1), 50.0f / 150.0f},
                 {FaceBox(0, 0, 10, 10, 0, 1, 1), FaceBox(10, 10, 10, 10, 0, 1, 1), 0.0f},
                 {FaceBox(0, 0, 10, 10, 0, 1, 1), FaceBox(30, 0, 10, 10, 0, 1, 1), 0.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(IoU(c.a, c.b), c.iou);
        EXPECT_FLOAT_EQ(vexaIoU(c.a, c.b), c.iou);
    }
    // The overlap is 2 * 4 = 8 and the union 16 + 16 - 8 = 24.
    EXPECT_FLOAT_EQ(vexaRectIoU(cv::Rect(0, 0, 4, 4), cv::Rect(2, 0, 4, 4)), 8.0f / 24.0f);
}

TEST(FacesightPcn, NonMaximumSuppression) {
    // Equal boxes of one scale: one stays; of different scales both survive a local pass.
    std::vector<FaceBox> same = {FaceBox(0, 0, 10, 10, 0, 1.0f, 0.5f), FaceBox(0, 0, 10, 10, 0, 1.0f, 0.9f)};
    std::vector<FaceBox> out = NMS(same, true, 0.8f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].score, 0.9f);
    EXPECT_FLOAT_EQ(same[0].score, 0.9f); // the given list is sorted in place
    std::vector<FaceBox> scales = {FaceBox(0, 0, 10, 10, 0, 1.0f, 0.5f), FaceBox(0, 0, 10, 10, 0, 1.5f, 0.9f)};
    EXPECT_EQ(NMS(scales, true, 0.8f).size(), 2u);
    // With the flag off the scale is ignored, so the two identical boxes compete and one goes.
    EXPECT_EQ(NMS(scales, false, 0.8f).size(), 1u);
    // IoU exactly at the threshold keeps both (the test is strictly greater).
    std::vector<FaceBox> edge = {FaceBox(0, 0, 10, 10, 0, 1, 0.9f), FaceBox(5, 0, 10, 10, 0, 1, 0.8f)};
    // The threshold is written as the same single precision quotient that the overlap of these
    // boxes yields; a rounded decimal such as 0.333 would fall below it and remove a box.
    EXPECT_EQ(NMS(edge, false, 50.0f / 150.0f).size(), 2u);
    EXPECT_EQ(NMS(edge, false, 0.3f).size(), 1u);
    // A suppressed box suppresses nothing itself: a chain keeps its first and third box.
    std::vector<FaceBox> chain = {FaceBox(0, 0, 10, 10, 0, 1, 0.9f), FaceBox(3, 0, 10, 10, 0, 1, 0.8f),
                                  FaceBox(6, 0, 10, 10, 0, 1, 0.7f)};
    // Neighbours 3 pixels apart overlap by 70 / 130 = 0.54, above 0.4, while the first and third
    // overlap by 40 / 160 = 0.25. The third would vanish if the already removed second box still
    // counted.
    out = NMS(chain, false, 0.4f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].x, 6);
    std::vector<FaceBox> none;
    EXPECT_TRUE(NMS(none, true, 0.5f).empty());
}

TEST(FacesightPcn, StageOneScansThePyramid) {
    struct Case {
        cv::Size image;
        int minFace;
        float score, upright, sn, xn, yn;
    } cases[] = {
        {{96, 72}, 24, 3.0f, 2.0f, 1.0f, 0.0f, 0.0f},
        {{120, 90}, 30, 1.0f, -1.0f, 1.2f, 0.1f, -0.05f},
        {{100, 64}, 24, 2.0f, 0.0f, 0.8f, -0.2f, 0.3f}, // upright probability exactly 0.5: 180
        {{40, 30}, 24, 3.0f, 2.0f, 1.0f, 0.0f, 0.0f},   // too small for one window
        {{96, 72}, 24, -1.0f, 2.0f, 1.0f, 0.0f, 0.0f},  // every score below 0.37
        {{96, 72}, 24, 3.0f, 2.0f, 2.5f, 0.5f, 0.5f},   // corrected boxes leave the image
    };
    // The expected list is built by walking the pyramid here, independently of PCN_1, from the
    // configured outputs, which are the same for every window.
    for (const Case& c : cases) {
        CascadeNets cfg;
        cfg.s1Score = c.score;
        cfg.s1Upright = c.upright;
        cfg.s1Reg[0] = c.sn;
        cfg.s1Reg[1] = c.xn;
        cfg.s1Reg[2] = c.yn;
        Nets nets(cfg);
        const cv::Mat img = texture(c.image.height, c.image.width);
        const cv::Mat pad = padImg(img);
        // The same border as padImg adds. Stage one scans the unpadded image but reports boxes in
        // padded coordinates, so these offsets are added to each corner.
        const int row = std::min(static_cast<int>(img.rows * 0.2), 100);
        const int col = std::min(static_cast<int>(img.cols * 0.2), 100);

        std::vector<FaceBox> want;
        const float score = static_cast<float>(sigmoid(c.score));
        // Strictly greater: an output of 0 gives exactly 0.5 and counts as upside down.
        const float angle = sigmoid(c.upright) > 0.5 ? 0.0f : 180.0f;
        // The first scale maps the 24 pixel network window onto 1.4 times the minimum face,
        // truncated to whole pixels: for 24 that is 33 / 24 = 1.375. A 96 x 72 image then shrinks
        // to 69 x 52.
        float s = static_cast<float>(static_cast<int>(c.minFace * 1.4)) / 24.0f;
        int w = static_cast<int>(img.cols / s), h = static_cast<int>(img.rows / s);
        // The pyramid ends once the shorter side cannot hold one window. A 40 x 30 image starts at
        // 29 x 21, so it yields nothing at all.
        while (std::min(w, h) >= 24) {
            // Windows step by 8 pixels in the shrunken image, and a partial step at the edge is
            // dropped: 69 x 52 gives (52 - 24) / 8 + 1 = 4 rows and (69 - 24) / 8 + 1 = 6 columns.
            const int rows = (h - 24) / 8 + 1, cols = (w - 24) / 8 + 1;
            for (int i = 0; i < rows && score >= 0.37f; ++i) {
                for (int j = 0; j < cols; ++j) {
                    // Multiplying the grid position by 8 and by s brings the window back to pixels
                    // of the full image, where its side is 24 * s.
                    const Fix f = fixWindow(j * s * 8, i * s * 8, 24 * s, c.sn, c.xn, c.yn);
                    const int bw = f.w, bx = f.x + col, by = f.y + row;
                    // A corrected box may reach into the border but must lie wholly inside the
                    // padded image; otherwise it is dropped, not clipped.
                    if (bx >= 0 && by >= 0 && bx + bw - 1 < pad.cols && by + bw - 1 < pad.rows)
                        want.emplace_back(bx, by, bw, bw, angle, s, score);
                }
            }
            w = static_cast<int>(w / 1.414f);
            h = static_cast<int>(h / 1.414f);
            // The next scale comes from the truncated height, not from multiplying by 1.414, so
            // that it matches the real size of the level: 52 / 1.414 becomes 36, and 72 / 36 = 2.
            // The height's scale also serves for x.
            s = static_cast<float>(img.rows) / static_cast<float>(h);
        }
        const std::string what = std::to_string(c.image.width) + "x" + std::to_string(c.image.height) +
                                 " sn " + std::to_string(c.sn);
        expectBoxes(PCN_1(img, pad, nets.n1, 0.37f, c.minFace), want, what);
    }
}

TEST(FacesightPcn, StageTwoSortsQuarterTurns) {
    const cv::Mat pad = texture(120, 160);
    cv::Mat upside;
    // Flipping about the horizontal axis mirrors the picture; it does not rotate it. A box keeps
    // its x, and its top becomes R - y - w.
    cv::flip(pad, upside, 0);
    const int R = pad.rows;
    struct Case {
        const char* what;
        FaceBox in;
        // Scores of the three turn classes. For an upright box, classes 0, 1 and 2 lead to 90, 0
        // and -90; for an upside down one, class 1 keeps 180 and class 0 gives 90. In the tie of
        // classes 0 and 1 the lower index wins.
        float rot[3];
        float reg[3];
        float score;
        bool kept;
        float angle;
    } cases[] = {
        {"upright, class 1", FaceBox(20, 30, 40, 40, 0, 1.5f, 0.6f), {0, 1, 0}, {1, 0, 0}, 3, true, 0},
        {"upright, tie of 0 and 1", FaceBox(20, 30, 40, 40, 0, 1.5f, 0.6f), {1, 1, 0}, {1, 0, 0}, 3, true, 90},
        {"upright, class 2", FaceBox(20, 30, 40, 40, 0, 1.5f, 0.6f), {0, 0, 2}, {0.9f, 0.05f, 0.1f}, 3, true, -90},
        {"upside down, class 1", FaceBox(50, 10, 30, 30, 180, 2, 0.6f), {0, 1, 0}, {0.9f, 0.05f, 0.1f}, 3, true, 180},
        {"upside down, class 0", FaceBox(50, 10, 30, 30, 180, 2, 0.6f), {3, 1, 0}, {1.1f, -0.1f, 0.0f}, 3, true, 90},
        {"low score", FaceBox(20, 30, 40, 40, 0, 1.5f, 0.6f), {0, 1, 0}, {1, 0, 0}, -1, false, 0},
        {"leaves the image", FaceBox(100, 30, 40, 40, 0, 1.5f, 0.6f), {0, 1, 0}, {1.5f, 0.3f, 0}, 3, false, 0},
    };
    for (const Case& c : cases) {
        CascadeNets cfg;
        std::copy(c.rot, c.rot + 3, cfg.s2Rot);
        std::copy(c.reg, c.reg + 3, cfg.s2Reg);
        cfg.s2Score = c.score;
        Nets nets(cfg);
        std::vector<FaceBox> want;
        if (c.kept) {
            const bool upright = c.in.angle == 0;
            // An upside down box is corrected in the flipped picture and then flipped back. The 30
            // pixel box at y = 10 has its top at 120 - 10 - 30 = 80; the correction 0.9, 0.05, 0.1
            // moves it to 84 with side 27, and it returns as y = 120 - 84 - 27 = 9.
            const double top = upright ? c.in.y : R - c.in.y - c.in.width;
            const Fix f = fixWindow(c.in.x, top, static_cast<float>(c.in.width), c.reg[0], c.reg[1], c.reg[2]);
            const int w = f.w, x = f.x, y = f.y;
            want.emplace_back(x, upright ? y : R - y - w, w, w, c.angle, c.in.scale,
                              static_cast<float>(sigmoid(c.score)));
        }
        expectBoxes(PCN_2(pad, upside, nets.n2, 0.43f, 24, {c.in}), want, c.what);
    }
    // The braces matter: with parentheses this line would declare a function. An empty candidate
    // list must come back empty.
    Nets nets{CascadeNets()};
    EXPECT_TRUE(PCN_2(pad, upside, nets.n2, 0.43f, 24, {}).empty());
}

TEST(FacesightPcn, StageThreeTurnsCropsAndRegressesTheAngle) {
    // 48 x 48 boxes need no scaling, so the angle output (which reads the top-left quarter of
    // the crop) is computed here exactly from the box's region turned as its angle says.
    const cv::Mat pad = texture(150, 200);
    // A pixel (x, y) of the padded image lies at (y, x) in quarter and at (y, K - 1 - x) in
    // oppositeQuarter. The window positions below follow from these two mappings.
    cv::Mat upside, quarter, oppositeQuarter;
    cv::flip(pad, upside, 0);
    cv::transpose(pad, quarter);
    cv::flip(quarter, oppositeQuarter, 0);
    const int R = pad.rows, K = pad.cols;
    // Non-zero values, so that the angle output depends on the pixels and a crop turned the wrong
    // way shows up as a wrong angle.
    const float gain = 0.02f, bias = 0.3f;
    struct Case {
        float angle;
        float reg[3];
    } cases[] = {{0, {1, 0, 0}},          {180, {1, 0, 0}},          {90, {1, 0, 0}},         {-90, {1, 0, 0}},
                 {0, {0.9f, 0.05f, 0.1f}}, {180, {0.9f, 0.05f, 0.1f}}, {90, {0.8f, -0.1f, 0.2f}}, {-90, {0.8f, 0.1f, -0.2f}}};
    for (const Case& c : cases) {
        CascadeNets cfg;
        cfg.s3Angle = bias;
        cfg.s3AngleGain = gain;
        std::copy(c.reg, c.reg + 3, cfg.s3Reg);
        Nets nets(cfg);
        const FaceBox in(60, 40, 48, 48, c.angle, 1.25f, 0.7f);
        const cv::Mat region = pad(cv::Rect(in.x, in.y, 48, 48));
        cv::Mat upright; // the face's region turned upright, as the network must see it
        if (c.angle == 0)
            upright = region.clone();
        else if (c.angle == 180)
            cv::flip(region, upright, 0);
        else if (c.angle == 90)
            cv::transpose(region, upright);
        else {
            cv::Mat t;
            cv::transpose(region, t);
            cv::flip(t, upright, 0);
        }
        double sum = 0;
        for (int r = 0; r < 24; ++r)
            for (int col = 0; col < 24; ++col)
                sum += upright.at<cv::Vec3b>(r, col)[0] - 104.0;
        // The sum covers the top left 24 x 24 pixels but is divided by the whole crop's 48 * 48.
        // An output of 1 stands for 45 degrees, so the bias alone contributes 13.5.
        const double a = 45.0 * (bias + gain / (48.0 * 48.0) * sum);
        // The window in the turned image, corrected, then turned back.
        double wx = in.x, wy = in.y;
        // For -90 the box at (60, 40) sits at x = 40, y = 200 - 60 - 48 = 92 in the turned image;
        // without a correction it returns to x = 200 - 92 - 48 = 60, y = 40.
        if (c.angle == 180)
            wy = R - in.y - 48;
        else if (c.angle == 90)
            wx = in.y, wy = in.x;
        else if (c.angle == -90)
            wx = in.y, wy = K - in.x - 48;
        // The correction applies along the axes of the turned image, so for quarter turns xn moves
        // the box vertically in the frame. At 90 with 0.8, -0.1, 0.2 the window (40, 60) becomes
        // (40, 72) with side 38, which is (72, 40) in the frame.
        const Fix f = fixWindow(wx, wy, 48.0f, c.reg[0], c.reg[1], c.reg[2]);
        const int w = f.w, x = f.x, y = f.y;
        FaceBox want;
        // One flip or one transpose mirrors the picture and reverses the sense of rotation, so a
        // is subtracted from 180 and from 90. For -90 the transpose and flip together form a true
        // rotation, and a is added.
        if (c.angle == 0)
            want = FaceBox(x, y, w, w, static_cast<float>(a), 1.25f, 0);
        else if (c.angle == 180)
            want = FaceBox(x, R - y - w, w, w, static_cast<float>(180 - a), 1.25f, 0);
        else if (c.angle == 90)
            want = FaceBox(y, x, w, w, static_cast<float>(90 - a), 1.25f, 0);
        else
            want = FaceBox(K - y - w, x, w, w, static_cast<float>(a - 90), 1.25f, 0);
        // sigmoid(5) is 0.9933, above the 0.95 threshold given to the stage, and it replaces the
        // incoming 0.7.
        want.score = static_cast<float>(sigmoid(5.0));
        expectBoxes(PCN_3(pad, upside, quarter, oppositeQuarter, nets.n3, 0.95f, 48, {in}), {want},
                    "angle " + std::to_string(c.angle));
    }
    // An angle output of 0 keeps a quarter turn of -90 and a half turn of 180.
    Nets zero{CascadeNets()};
    for (float angle : {-90.0f, 180.0f}) {
        std::vector<FaceBox> out =
            PCN_3(pad, upside, quarter, oppositeQuarter, zero.n3, 0.95f, 48, {FaceBox(60, 40, 48, 48, angle, 1, 1)});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].angle, angle);
    }
}

TEST(FacesightPcn, WholeCascadeOnAProcessingImage) {
    useTestPassPhrase();
    TempDir dir, tmp;
    CascadeNets nets; // every window is a face, upright, no correction
    writeModelFolder(dir.path(), &nets, nullptr, defaultTinyPredictor());
    vexaCNN* d = vexaCreateFaceLandmarkDetector(nullptr, dir.path().c_str(), tmp.path().c_str());
    ASSERT_NE(d, nullptr);
    const cv::Mat img = texture(135, 240);
    std::vector<FaceBox> faces = vexaRunCascade(d, img);
    // Without this check an empty result would let the loop below pass without testing anything.
    ASSERT_FALSE(faces.empty());
    for (size_t k = 0; k < faces.size(); ++k) {
        EXPECT_EQ(faces[k].width, faces[k].height);
        EXPECT_EQ(faces[k].angle, 0.0f);
        // Results are relative to the unpadded image, so a box may start inside the border: as far
        // as 240 / 5 = 48 pixels left and 135 / 5 = 27 pixels above, and it may end 48 pixels past
        // the right edge.
        EXPECT_GE(faces[k].x, -48);
        EXPECT_GE(faces[k].y, -27);
        EXPECT_LE(faces[k].x + faces[k].width, 240 + 48);
        // Survivors of the final suppression overlap by at most 0.3.
        for (size_t j = 0; j < k; ++j)
            EXPECT_LE(IoU(faces[j], faces[k]), 0.3f);
    }
    vexaDeleteFaceLandmarkDetector(d);
}

TEST(FacesightPcn, GeometryHelpers) {
    // The mean is taken along the shorter arc by raising the smaller angle a full turn: 10 becomes
    // 370, and the mean with 350 is 360. The result is not wrapped back to 0. Likewise -170
    // becomes 190 and gives 180 with 170.
    EXPECT_FLOAT_EQ(vexaSmoothAngle(350, 10), 360);
    EXPECT_FLOAT_EQ(vexaSmoothAngle(10, 30), 20);
    EXPECT_FLOAT_EQ(vexaSmoothAngle(-170, 170), 180);
    // Maps a value linearly from the first range to the second: halfway through 0 to 10 is 150 in
    // 100 to 200. Values outside the first range are extrapolated, not clamped, so 20 gives 2.
    EXPECT_FLOAT_EQ(vexaShiftValue(5, 0, 10, 100, 200), 150);
    EXPECT_FLOAT_EQ(vexaShiftValue(20, 0, 10, 0, 1), 2);
    // The box grows about its centre and is then cut to run from 1 to the size minus 1. The second
    // spans -20 to 60 and keeps 1 to 60; the third ends at 639 and 479 instead of 660 and 500.
    struct {
        cv::Rect in;
        float factor;
        cv::Rect out;
    } rects[] = {{{100, 100, 100, 100}, 1.5f, {75, 75, 150, 150}},
                 {{0, 0, 40, 40}, 2.0f, {1, 1, 59, 59}},
                 {{600, 440, 60, 60}, 1.0f, {600, 440, 39, 39}}};
    for (const auto& c : rects)
        EXPECT_EQ(vexaGetRectInSize(c.in, cv::Size(640, 480), c.factor), c.out);
}

TEST(FacesightPcn, InterpLayerResamplesWithAlignedCorners) {
    // This comes before any network is read, because OpenCV must know a layer type by the time it
    // creates the layer.
    vexaInitializeCVDNN();
    // Enlarging, an unchanged size, a single output row, a single output column, and a tiny source
    // enlarged three times.
    struct {
        int h, w, oh, ow;
    } cases[] = {{3, 4, 5, 7}, {3, 4, 3, 4}, {4, 5, 1, 3}, {4, 5, 3, 1}, {2, 2, 6, 6}};
    for (const auto& c : cases) {
        const std::string proto =
            "name: \"interp\"\ninput: \"a\"\ninput_shape { dim: 1 dim: 2 dim: " + std::to_string(c.h) +
            " dim: " + std::to_string(c.w) + " }\ninput: \"b\"\ninput_shape { dim: 1 dim: 1 dim: " +
            std::to_string(c.oh) + " dim: " + std::to_string(c.ow) +
            " }\nlayer { name: \"up\" type: \"Interp\" bottom: \"a\" bottom: \"b\" top: \"up\" }\n";
        cv::dnn::Net net = cv::dnn::readNetFromCaffe(proto.data(), proto.size());
        const int inShape[] = {1, 2, c.h, c.w};
        const int sizeShape[] = {1, 1, c.oh, c.ow};
        // The second input supplies the target height and width; its zeros do not enter the
        // expected values.
        cv::Mat a(4, inShape, CV_32F), b(4, sizeShape, CV_32F, cv::Scalar(0));
        // Neighbouring samples differ in both directions, so reading a wrong row or column changes
        // the result.
        for (size_t k = 0; k < a.total(); ++k)
            a.ptr<float>()[k] = static_cast<float>((k * 37) % 11) - 3.5f;
        net.setInput(a, "a");
        net.setInput(b, "b");
        cv::Mat out = net.forward("up");
        // These checks must stop the test, as the loops below index the raw output by the expected
        // size.
        ASSERT_EQ(out.size[2], c.oh);
        ASSERT_EQ(out.size[3], c.ow);
        for (int p = 0; p < 2; ++p) {
            // The two channels lie one after the other in memory and are resampled separately.
            const float* in = a.ptr<float>() + p * c.h * c.w;
            const float* o = out.ptr<float>() + p * c.oh * c.ow;
            for (int r = 0; r < c.oh; ++r) {
                for (int col = 0; col < c.ow; ++col) {
                    // The first and last samples of input and output coincide. From 3 rows to 5
                    // the step is 2 / 4 = 0.5, so output row 1 is the mean of rows 0 and 1. A
                    // single output row reads position 0, which also avoids dividing by zero.
                    const double sy = c.oh > 1 ? r * double(c.h - 1) / (c.oh - 1) : 0.0;
                    const double sx = c.ow > 1 ? col * double(c.w - 1) / (c.ow - 1) : 0.0;
                    const int y0 = static_cast<int>(sy), x0 = static_cast<int>(sx);
                    // At the last sample the next index would lie outside the plane. It is held at
                    // the edge, where its weight is zero or, with a rounded position, negligible.
                    const int y1 = std::min(y0 + 1, c.h - 1), x1 = std::min(x0 + 1, c.w - 1);
                    const double fy = sy - y0, fx = sx - x0;
                    const double v = (in[y0 * c.w + x0] * (1 - fx) + in[y0 * c.w + x1] * fx) * (1 - fy) +
                                     (in[y1 * c.w + x0] * (1 - fx) + in[y1 * c.w + x1] * fx) * fy;
                    EXPECT_NEAR(o[r * c.ow + col], v, 1e-5) << c.oh << "x" << c.ow << " at " << r << "," << col;
                }
            }
        }
    }
}
