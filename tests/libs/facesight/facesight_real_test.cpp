// Real faces: a photograph (OpenCV's messi5.jpg from opencv-doc) with Debian's 68-point shape
// predictor, enciphered here into a model folder without cascade networks, so that the HOG
// detector finds the faces. Then a sequence panning and zooming across the picture: the
// landmarks follow the face by tracking, without a full detection on each frame.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

using namespace fixtures;

namespace {

const char* kPicture = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

class FacesightReal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        useTestPassPhrase();
        models = new TempDir;
        tmp = new TempDir;
        ASSERT_FALSE(debianPredictorBytes().empty()) << "libdlib-data is not installed";
        writeModelFolder(models->path(), nullptr, nullptr, debianPredictorBytes());
    }
    static void TearDownTestSuite() {
        delete models;
        delete tmp;
    }
    void SetUp() override {
        picture = cv::imread(kPicture, cv::IMREAD_COLOR);
        ASSERT_FALSE(picture.empty()) << kPicture << " missing (opencv-doc)";
        d = vexaCreateFaceLandmarkDetector(nullptr, models->path().c_str(), tmp->path().c_str());
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->cascadeReady);
    }
    void TearDown() override { vexaDeleteFaceLandmarkDetector(d); }

    // A frame of the sequence: the part of the picture around the player's face seen through
    // a window that pans by (dx, dy) picture pixels and shrinks by zoom per step, scaled to
    // out. The face (about 36 pixels wide in the picture) is then about 75 pixels wide.
    static cv::Rect2d window(int step, double dx, double dy, double zoom) {
        const double w = 300.0 * (1.0 - zoom * step);
        return {100.0 + dx * step, 20.0 + dy * step, w, w / 1.6};
    }
    cv::Mat frame(int step, cv::Size out, double dx = 1, double dy = 0.5, double zoom = 0.005) const {
        const cv::Rect2d r = window(step, dx, dy, zoom);
        const cv::Mat affine = (cv::Mat_<double>(2, 3) << out.width / r.width, 0, -r.x * out.width / r.width, 0,
                                out.height / r.height, -r.y * out.height / r.height);
        cv::Mat f;
        cv::warpAffine(picture, f, affine, out, cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
        return f;
    }
    // Where a picture point lands in frame step, and back.
    static cv::Point2d toFrame(int step, cv::Point2d p, cv::Size out, double dx = 1, double dy = 0.5,
                               double zoom = 0.005) {
        const cv::Rect2d r = window(step, dx, dy, zoom);
        return {(p.x - r.x) * out.width / r.width, (p.y - r.y) * out.height / r.height};
    }
    static cv::Point2d toPicture(int step, cv::Point2d p, cv::Size out, double dx = 1, double dy = 0.5,
                                 double zoom = 0.005) {
        const cv::Rect2d r = window(step, dx, dy, zoom);
        return {p.x * r.width / out.width + r.x, p.y * r.height / out.height + r.y};
    }

    static TempDir* models;
    static TempDir* tmp;
    cv::Mat picture;
    vexaCNN* d = nullptr;
};
TempDir* FacesightReal::models = nullptr;
TempDir* FacesightReal::tmp = nullptr;

void expectFaceLayout(const float* block, const vexaFACEBOUNDINGBOX_& box) {
    auto x = [&](int k) { return block[k]; };
    auto y = [&](int k) { return block[68 + k]; };
    auto meanY = [&](int from, int to) {
        double s = 0;
        for (int k = from; k <= to; ++k)
            s += y(k);
        return s / (to - from + 1);
    };
    auto meanX = [&](int from, int to) {
        double s = 0;
        for (int k = from; k <= to; ++k)
            s += x(k);
        return s / (to - from + 1);
    };
    const double margin = 0.35 * box.width;
    for (int k = 0; k < 68; ++k) {
        EXPECT_GT(x(k), box.x - margin) << k;
        EXPECT_LT(x(k), box.x + box.width + margin) << k;
        EXPECT_GT(y(k), box.y - margin) << k;
        EXPECT_LT(y(k), box.y + box.height + margin) << k;
    }
    // Brows above eyes above the nose tip above the mouth above the chin.
    EXPECT_LT(meanY(17, 26), meanY(36, 47));
    EXPECT_LT(meanY(36, 47), y(30));
    EXPECT_LT(y(30), meanY(48, 67));
    EXPECT_LT(meanY(48, 67), y(8));
    // The jaw runs from one side to the other; eyes and mouth corners in the same order.
    EXPECT_LT(x(0), x(8));
    EXPECT_LT(x(8), x(16));
    EXPECT_LT(meanX(36, 41), meanX(42, 47));
    EXPECT_LT(x(48), x(54));
}

} // namespace

TEST_F(FacesightReal, FacesOfAPhotographWithTheirLandmarks) {
    const cv::Size size(640, 400);
    // A dark frame, then the picture: the scene changes, so a detection is due.
    const cv::Mat f0(size, CV_8UC3, cv::Scalar(0, 0, 0)), f1 = frame(1, size);
    // The first call within the detection interval of creation republishes the empty result.
    EXPECT_EQ(vexaFaceDetect(d, f0.data, size.width, size.height, 0, true), 0);
    d->lastDetectTime -= std::chrono::seconds(1);
    const int faces = vexaFaceDetect(d, f1.data, size.width, size.height, 0, true);
    ASSERT_GE(faces, 1);
    ASSERT_LE(faces, 3);
    vexaFACEBOUNDINGBOX_* boxes = vexaGetFaceBoundingbox(d);
    // The largest face first: the player's, around (226, 94) ... (262, 130) of the picture.
    const cv::Point2d centre = toFrame(1, {244, 112}, size);
    EXPECT_NEAR(boxes[0].x + boxes[0].width / 2, centre.x, boxes[0].width / 2);
    EXPECT_NEAR(boxes[0].y + boxes[0].height / 2, centre.y, boxes[0].height / 2);
    EXPECT_GT(vexaGetFaceConfidence(d, 0), 0.5f);
    EXPECT_EQ(vexaGetFaceAngle(d, 0), 0.0f);

    // First request: placeholders; the next, on a moved frame, detects the points.
    const cv::Mat f2 = frame(2, size);
    EXPECT_EQ(facesightDetect(d, f1.data, size.width, size.height, 0, boxes, true), 68);
    d->sceneMotion = 1.0f;
    d->landmarkTimes[0] -= std::chrono::seconds(1);
    ASSERT_EQ(facesightDetect(d, f2.data, size.width, size.height, 0, boxes, true), 68);
    const float* block = vexaGetFaceLandmark(d, boxes);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block[0], -99.0f);
    expectFaceLayout(block, boxes[0]);

    vexaFACEPOINT3D_ record;
    ASSERT_EQ(vexaGetFaceLandmark3D(d, boxes, &record), 1);
    EXPECT_EQ(record.cornerCount, 8);
    // A roughly frontal face.
    EXPECT_LT(std::fabs(record.headAngles[1]), 45.0f);
}

TEST_F(FacesightReal, TrackingFollowsThePanAndZoom) {
    const cv::Size size(640, 400);
    d->lastDetectTime -= std::chrono::seconds(1);
    cv::Mat f(size, CV_8UC3, cv::Scalar(0, 0, 0));
    vexaFaceDetect(d, f.data, size.width, size.height, 0, true);
    f = frame(1, size);
    d->lastDetectTime -= std::chrono::seconds(1);
    ASSERT_GE(vexaFaceDetect(d, f.data, size.width, size.height, 0, true), 1);
    vexaFACEBOUNDINGBOX_* boxes = vexaGetFaceBoundingbox(d);
    ASSERT_EQ(facesightDetect(d, f.data, size.width, size.height, 0, boxes, true), 68);
    f = frame(2, size);
    d->sceneMotion = 1.0f;
    d->landmarkTimes[0] -= std::chrono::seconds(1);
    vexaFaceDetect(d, f.data, size.width, size.height, 0, true); // within the interval: republished
    boxes = vexaGetFaceBoundingbox(d);
    ASSERT_EQ(facesightDetect(d, f.data, size.width, size.height, 0, boxes, true), 68);
    std::vector<float> start(vexaGetFaceLandmark(d, boxes), vexaGetFaceLandmark(d, boxes) + 136);
    ASSERT_NE(start[30], -99.0f);

    // From here on, nothing is due: faces are republished and landmarks tracked.
    d->detectInterval = d->emptyDetectInterval = 1000000;
    d->landmarkInterval = 1000000;
    const auto stamp = FacesightClock::now();
    d->landmarkTimes[0] = stamp;
    const cv::Point2d nose0(start[30], start[68 + 30]);
    // The nose tip in picture coordinates, to follow it through the sequence.
    const cv::Point2d nosePicture = toPicture(2, nose0, size);
    for (int step = 3; step <= 10; ++step) {
        f = frame(step, size);
        vexaFaceDetect(d, f.data, size.width, size.height, 0, true);
        // A slow pan barely changes the 16 x 16 motion thumbnail; count the scene as moving so
        // that the landmarks are tracked rather than republished.
        d->sceneMotion = 1.0f;
        boxes = vexaGetFaceBoundingbox(d);
        ASSERT_EQ(facesightDetect(d, f.data, size.width, size.height, 0, boxes, true), 68) << step;
        const float* block = vexaGetFaceLandmark(d, boxes);
        const cv::Point2d want = toFrame(step, nosePicture, size);
        // The steadying holds slow motion back by a pixel or two: within 6 pixels of a face
        // about 75 pixels wide.
        EXPECT_NEAR(block[30], want.x, 6.0) << step;
        EXPECT_NEAR(block[68 + 30], want.y, 6.0) << step;
    }
    EXPECT_EQ(d->landmarkTimes[0], stamp); // no full landmark detection on the way
}
