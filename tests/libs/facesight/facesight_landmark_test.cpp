// Landmarks of one face: face crops, steadying, the 98-point network path against points
// computed here, the reduction to 68 points, the network's input preparation, tracking,
// and that the caller's frame is never written.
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

// The 98 points the test network gives: point k at (40 + 2k, 60 + k) in the 256 x 256 input.
std::vector<float> labOutput() {
    std::vector<float> v;
    for (int k = 0; k < 98; ++k) {
        v.push_back(40.0f + 2.0f * k);
        v.push_back(60.0f + static_cast<float>(k));
    }
    return v;
}

// Indices of the 98 points kept, in 68-point order (the full list of the reduction).
const int kKept[68] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32,
                       33, 34, 35, 36, 37, 42, 43, 44, 45, 46, 51, 52, 53, 54, 55, 56, 57,
                       58, 59, 60, 61, 63, 64, 65, 67, 68, 69, 71, 72, 73, 75, 76, 77, 78,
                       79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95};

cv::Mat textured(int rows, int cols, int seed) {
    cv::Mat m(rows, cols, CV_8UC3);
    cv::RNG rng(static_cast<uint64_t>(seed));
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(7, 7), 2.0);
    return m;
}

class FacesightLandmarks : public DetectorTest {
protected:
    void SetUp() override {
        const std::vector<float> lab = labOutput();
        const CascadeNets nets;
        ASSERT_NO_FATAL_FAILURE(makeDetector(&nets, &lab));
    }

    // Makes the given faces the current result, as a detection would.
    vexaFACEBOUNDINGBOX_* inject(const std::vector<FaceBox>& faces) {
        d->faces = faces;
        vexaSetFaceByPreviousResult(d);
        d->faceAngles3D.assign(faces.size(), cv::Vec3f(180, 180, 180));
        d->sceneMotion = 1.0f;
        for (auto& t : d->landmarkTimes)
            t = FacesightClock::now() - std::chrono::seconds(1);
        return vexaGetFaceBoundingbox(d);
    }
};

} // namespace

TEST_F(FacesightLandmarks, FaceCropsOfBothModels) {
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
    struct {
        bool lab;
        cv::Rect box;
        float angle;
        cv::Rect crop;
    } cases[] = {{false, {100, 100, 100, 100}, 0, {75, 84, 150, 150}},
                 {false, {100, 100, 100, 100}, 180, {75, 66, 150, 150}},
                 {false, {100, 100, 100, 100}, 90, {75, 75, 150, 150}},
                 {false, {100, 100, 100, 100}, -90, {75, 75, 150, 150}},
                 {true, {100, 100, 100, 100}, 37, {84, 84, 132, 132}},
                 {true, {-10, 50, 60, 60}, 0, {1, 41, 58, 78}},
                 {true, {600, 440, 60, 60}, 0, {591, 431, 48, 48}}};
    for (const auto& c : cases) {
        c.lab ? vexaSetModelLAB(d) : vexaSetModelDLIB(d);
        cv::Rect rect = c.box;
        cv::Mat face, patch;
        float scale = 0;
        vexaGetFaceImage(d, frame, rect, face, patch, scale, c.angle);
        EXPECT_EQ(rect, c.crop) << c.box << " angle " << c.angle;
        EXPECT_EQ(face.size(), c.crop.size());
        EXPECT_EQ(face.data, frame.ptr(c.crop.y, c.crop.x)); // a view, not a copy
        EXPECT_EQ(patch.size(), cv::Size(64, 64));
        EXPECT_FLOAT_EQ(scale, 64.0f / c.crop.width);
    }
}

TEST_F(FacesightLandmarks, SteadyingAgainstThePreviousPoints) {
    // Crop width 300: the DLIB model's unit is 3.6 pixels (jaw and brows 7.2 / 14.4, the rest
    // 3.6 / 7.2); the LAB model's 1.8 for every point.
    struct {
        bool lab;
        int point;
        float moved;
        float after; // where the point ends, measured from its previous position
    } cases[] = {{false, 3, 5, 0},  {false, 3, 10, 5}, {false, 3, 15, 15}, {false, 30, 5, 2.5f},
                 {false, 30, 8, 8}, {false, 60, 3, 0}, {true, 3, 1, 0},    {true, 40, 3, 1.5f},
                 {true, 40, 4, 4},  {true, 10, 1.7f, 0}};
    for (const auto& c : cases) {
        c.lab ? vexaSetModelLAB(d) : vexaSetModelDLIB(d);
        std::vector<cv::Point2f> previous(68, cv::Point2f(100, 100));
        std::vector<cv::Point2f> fresh = previous;
        fresh[c.point] += cv::Point2f(c.moved * 0.6f, c.moved * 0.8f);
        vexaStabilizeFaceLandmark(d, 300.0f, fresh, previous);
        EXPECT_NEAR(cv::norm(fresh[c.point] - previous[c.point]), c.after, 1e-4)
            << (c.lab ? "LAB" : "DLIB") << " point " << c.point << " moved " << c.moved;
    }
    std::vector<cv::Point2f> shorter(10, cv::Point2f(1, 1)), previous(68, cv::Point2f(1.5f, 1));
    vexaStabilizeFaceLandmark(d, 300.0f, shorter, previous);
    EXPECT_EQ(shorter[0], cv::Point2f(1, 1));
}

TEST_F(FacesightLandmarks, ReductionTo68PointsAndNetworkInput) {
    std::vector<cv::Point2f> in;
    for (int k = 0; k < 98; ++k)
        in.emplace_back(static_cast<float>(k), static_cast<float>(k));
    const std::vector<cv::Point2f> out = vexaConvert98ptTo68pt(in);
    ASSERT_EQ(out.size(), 68u);
    for (int k = 0; k < 68; ++k)
        EXPECT_EQ(out[k], cv::Point2f(static_cast<float>(kKept[k]), static_cast<float>(kKept[k]))) << k;
    EXPECT_EQ(out[17].x, 33);
    EXPECT_EQ(out[27].x, 51);
    EXPECT_EQ(out[38].x, 63);
    EXPECT_EQ(out[41].x, 67);
    EXPECT_EQ(out[44].x, 71);
    EXPECT_EQ(out[47].x, 75);

    // A uniform picture standardises to zeros; a larger one is cut, a smaller one filled.
    cv::Mat M;
    cv::Mat grey(256, 256, CV_8UC3, cv::Scalar(80, 80, 80));
    vexaPreProcessFaceLAB(M, grey);
    EXPECT_EQ(grey.type(), CV_32FC1);
    EXPECT_EQ(cv::countNonZero(grey != 0), 0);
    EXPECT_EQ(cv::countNonZero(M != cv::Mat::eye(2, 3, CV_64F)), 0);

    cv::Mat big(300, 300, CV_8UC3, cv::Scalar(0, 0, 0));
    big(cv::Rect(0, 0, 128, 300)).setTo(cv::Scalar(200, 200, 200));
    vexaPreProcessFaceLAB(M, big);
    ASSERT_EQ(big.size(), cv::Size(256, 256));
    // Half bright (left) and half dark: standardised to +1 and -1.
    EXPECT_NEAR(big.at<float>(10, 10), 1.0f, 1e-5);
    EXPECT_NEAR(big.at<float>(250, 250), -1.0f, 1e-5);

    cv::Mat small(128, 128, CV_8UC3, cv::Scalar(255, 255, 255));
    vexaPreProcessFaceLAB(M, small);
    // A quarter at 255, the rest filled with 127: two values, mean 159, deviation 55.43.
    const double mean = (255.0 + 3 * 127.0) / 4, sd = std::sqrt((std::pow(255 - mean, 2) + 3 * std::pow(127 - mean, 2)) / 4);
    EXPECT_NEAR(small.at<float>(0, 0), (255 - mean) / sd, 1e-4);
    EXPECT_NEAR(small.at<float>(200, 200), (127 - mean) / sd, 1e-4);

    std::vector<cv::Point2f> pts = {{10, 20}, {-3, 7.5f}};
    cv::Mat rot = (cv::Mat_<float>(2, 3) << 0.f, 2.f, 5.f, -2.f, 0.f, 7.f);
    const std::vector<cv::Point2f> back = vexaInvAffinePose(rot, pts);
    // Forward map: (x, y) -> (2y + 5, -2x + 7); its inverse applied to the points.
    for (size_t k = 0; k < pts.size(); ++k) {
        EXPECT_NEAR(2 * back[k].y + 5, pts[k].x, 1e-5);
        EXPECT_NEAR(-2 * back[k].x + 7, pts[k].y, 1e-5);
    }
    EXPECT_TRUE(facesightDetectByLABopencv(nullptr, grey).empty());
    EXPECT_TRUE(facesightDetectByLABopencv(d, cv::Mat()).empty());
}

TEST_F(FacesightLandmarks, NetworkPathMapsPointsBackToTheFrame) {
    ASSERT_EQ(vexaSetModelLAB(d), 1);
    const std::vector<float> v = labOutput();
    struct {
        cv::Rect box;
        float angle;
    } cases[] = {{{200, 150, 120, 120}, 0}, {{200, 150, 120, 120}, 30}, {{180, 120, 100, 100}, 90},
                 {{220, 140, 150, 150}, 180}, {{150, 100, 90, 90}, -45}};
    for (const auto& c : cases) {
        vexaDeleteFaceLandmarkDetector(d);
        d = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
        ASSERT_EQ(vexaSetModelLAB(d), 1);
        vexaFACEBOUNDINGBOX_* boxes = inject({FaceBox(c.box.x, c.box.y, c.box.width, c.box.height, c.angle, 1, 0.9f)});
        // Two different frames, so that the face counts as moving.
        cv::Mat frames[2] = {textured(480, 640, 1), textured(480, 640, 2)};
        cv::Mat copies[2] = {frames[0].clone(), frames[1].clone()};
        // First request: no stored points yet, so 68 placeholders with the count 68.
        ASSERT_EQ(facesightDetect(d, frames[0].data, 640, 480, 0, boxes, true), 68);
        const float* block = vexaGetFaceLandmark(d, boxes);
        ASSERT_NE(block, nullptr);
        for (int k = 0; k < 136; ++k)
            ASSERT_EQ(block[k], -99.0f);
        d->landmarkTimes[0] = FacesightClock::now() - std::chrono::seconds(1);
        ASSERT_EQ(facesightDetect(d, frames[1].data, 640, 480, 0, boxes, true), 68);
        block = vexaGetFaceLandmark(d, boxes);

        // The crop is the box grown 1.32 times about its centre; the upright 256 x 256 picture
        // of it is turned by the face angle about the crop's centre.
        const int cw = static_cast<int>(c.box.width * 1.32f), ch = static_cast<int>(c.box.height * 1.32f);
        const int cx = c.box.x + c.box.width / 2, cy = c.box.y + c.box.height / 2;
        const cv::Rect crop(cx - cw / 2, cy - ch / 2, cw / 2 * 2, ch / 2 * 2);
        const double t = c.angle * CV_PI / 180.0;
        for (int k = 0; k < 68; ++k) {
            const double qx = v[2 * kKept[k]] - 128.0, qy = v[2 * kKept[k] + 1] - 128.0;
            // Turning the upright picture back by the face angle (clockwise on screen for a
            // positive angle, as the crop was turned the other way).
            const double rx = std::cos(-t) * qx - std::sin(-t) * qy + 128.0;
            const double ry = std::sin(-t) * qx + std::cos(-t) * qy + 128.0;
            const double fx = rx * crop.width / 256.0 + crop.x, fy = ry * crop.height / 256.0 + crop.y;
            EXPECT_NEAR(block[k], fx, 1e-3) << "angle " << c.angle << " point " << k;
            EXPECT_NEAR(block[68 + k], fy, 1e-3) << "angle " << c.angle << " point " << k;
        }
        EXPECT_EQ(vexaGetDetectedFaceLandmarkNumber(d, boxes), 68);
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(cv::countNonZero(cv::Mat(frames[f] != copies[f]).reshape(1)), 0);

        // A still scene republishes the stored points without a new detection.
        const auto stamp = d->landmarkTimes[0];
        d->sceneMotion = 0.001f;
        std::vector<float> kept(block, block + 136);
        ASSERT_EQ(facesightDetect(d, frames[0].data, 640, 480, 0, boxes, true), 68);
        EXPECT_EQ(std::vector<float>(block, block + 136), kept);
        EXPECT_EQ(d->landmarkTimes[0], stamp);

        vexaFACEPOINT3D_ record;
        ASSERT_EQ(vexaGetFaceLandmark3D(d, boxes, &record), 1);
        EXPECT_EQ(record.cornerCount, 8);
    }
}

TEST_F(FacesightLandmarks, FourChannelFramesAreReadNotWritten) {
    ASSERT_EQ(vexaSetModelLAB(d), 1);
    vexaFACEBOUNDINGBOX_* boxes = inject({FaceBox(100, 80, 120, 120, 0, 1, 0.9f)});
    cv::Mat bgr = textured(300, 400, 3), rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    // Rows padded to 1700 bytes.
    std::vector<unsigned char> buffer(1700 * 300, 7);
    for (int r = 0; r < 300; ++r)
        std::memcpy(buffer.data() + r * 1700, rgba.ptr(r), 1600);
    const std::vector<unsigned char> copy = buffer;
    EXPECT_EQ(facesightDetect(d, buffer.data(), 400, 300, 1700, boxes, false), 68);
    EXPECT_EQ(facesightDetect(d, buffer.data(), 400, 300, 1700, boxes, false), 68);
    EXPECT_EQ(buffer, copy);
}

TEST_F(FacesightLandmarks, TrackingFollowsAPanWithoutANewDetection) {
    vexaFACEBOUNDINGBOX_* boxes = inject({FaceBox(200, 150, 160, 160, 0, 1, 0.9f)});
    const cv::Mat scene = textured(600, 800, 4);
    const cv::Mat first = scene(cv::Rect(40, 40, 640, 480)).clone();
    // Stored points on the face and its patch, as a full detection leaves them.
    std::vector<cv::Point2f> points;
    for (const cv::Point2f& p : frontalLayout01())
        points.emplace_back(200 + 160 * p.x, 150 + 160 * p.y);
    cv::Rect rect(200, 150, 160, 160);
    cv::Mat face, patch;
    float scale = 0;
    vexaGetFaceImage(d, first, rect, face, patch, scale, 0);
    d->faceLandmarks[0] = points;
    d->landmarkCounts[0] = 68;
    d->previousFacePatches[0] = patch;
    d->previousPatchScales[0] = scale;
    d->previousPatchOrigins[0] = cv::Point2f(static_cast<float>(rect.x), static_cast<float>(rect.y));
    d->landmarkInterval = 1000000;
    const auto stamp = FacesightClock::now();
    d->landmarkTimes[0] = stamp;

    // The view pans 6 pixels right and 3 down: the content moves 6 left and 3 up (6.7
    // pixels). Against the crop width 240 the steadying halves that for the jaw and brows
    // (points 0 to 26) and keeps it for the others.
    const cv::Mat second = scene(cv::Rect(46, 43, 640, 480)).clone();
    ASSERT_EQ(facesightDetect(d, second.data, 640, 480, 0, boxes, true), 68);
    EXPECT_EQ(d->landmarkTimes[0], stamp); // tracked, not detected
    const float* block = vexaGetFaceLandmark(d, boxes);
    double err[2] = {0, 0};
    for (int k = 0; k < 68; ++k) {
        const float share = k <= 26 ? 0.5f : 1.0f;
        err[k <= 26 ? 0 : 1] += std::hypot(block[k] - (points[k].x - 6 * share), block[68 + k] - (points[k].y - 3 * share));
    }
    EXPECT_LT(err[0] / 27, 1.0);
    EXPECT_LT(err[1] / 41, 1.0);

    // A jump far beyond the face: the summed motion exceeds the frame width, so tracking
    // gives up and stores nothing.
    const std::vector<cv::Point2f> before = d->faceLandmarks[0];
    std::vector<cv::Point2f> far = before;
    for (auto& p : far)
        p.x += 10;
    d->faceLandmarks[0] = far;
    EXPECT_FALSE(facesightTrack(d, textured(480, 640, 9), 0));
    EXPECT_EQ(d->faceLandmarks[0], far);
}
