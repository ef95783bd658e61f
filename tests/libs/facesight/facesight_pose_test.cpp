// Head pose: landmarks rendered here from known head rotations give the rotations back; the
// camera model, pose steadying and angle smoothing; the 3D landmark record.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>

#include "DetectorFixture.h"
#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

using namespace fixtures;

namespace {

// Right-handed rotation by a radians; the nine values fill the matrix row by row. At 90 degrees it
// takes +y (0, 1, 0) to +z (0, 0, 1). The signs in rotX, rotY and rotZ must agree, since the
// expected angles below depend on them.
cv::Matx33d rotX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}
// The minus sign sits in the bottom row here, unlike in rotX and rotZ: at 90 degrees +z goes to
// +x.
cv::Matx33d rotY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}
cv::Matx33d rotZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}
double rad(double deg) { return deg * CV_PI / 180.0; }

class FacesightPose : public DetectorTest {
protected:
    // Leaves at once if no detector could be made, so d is not used after a failure. With equal
    // current and previous boxes the overlap is full, and the pose distance alone decides the
    // steadying until a test changes previousFaces.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeDetector());
        d->faces = {FaceBox(200, 150, 200, 200, 0, 1, 0.9f)};
        vexaSetFaceByPreviousResult(d); // faces and previous faces equal
        d->faceAngles3D.assign(1, cv::Vec3f(180, 180, 180));
    }
    // 68 landmarks of which the 27 of the head model are its points seen by a pinhole camera
    // (focal length = frame width, centre = half the frame) after the head turned by
    // R = Rz(az) Ry(ay) Rx(ax) and moved 60 units away.
    std::vector<cv::Point2f> render(double ax, double ay, double az, cv::Size frame) {
        const cv::Matx33d R = rotZ(rad(az)) * rotY(rad(ay)) * rotX(rad(ax));
        // The halves are integer divisions before they become double: a frame 641 wide has its
        // centre at 320, not 320.5, as CameraFromTheFrameSize expects.
        const double f = frame.width, cx = frame.width / 2, cy = frame.height / 2;
        // Landmarks outside headModelIndices stay at (0, 0), so an estimate that used them would
        // miss the expected pose.
        std::vector<cv::Point2f> points(68, cv::Point2f(0, 0));
        for (int k = 0; k < 27; ++k) {
            const cv::Vec3d m(d->headModel27[k].x, d->headModel27[k].y, d->headModel27[k].z);
            // Rotation comes before the shift, so the head turns about the model's own origin. In
            // a 640 wide frame, a point at x = 6 and depth 60 after both steps lands at 640 * 6 /
            // 60 + 320 = 384.
            const cv::Vec3d p = R * m + cv::Vec3d(0, 0, 60);
            points[d->headModelIndices[k]] = cv::Point2f(static_cast<float>(f * p[0] / p[2] + cx),
                                                         static_cast<float>(f * p[1] / p[2] + cy));
        }
        return points;
    }

};

} // namespace

TEST_F(FacesightPose, RenderedRotationsComeBack) {
    struct {
        double ax, ay, az;
    } cases[] = {{0, 0, 0}, {10, -20, 5}, {-25, 15, -10}, {20, 30, 0}, {0, 0, 40}, {-15, -35, 20}, {30, 0, -30}};
    for (const auto& c : cases) {
        // The stored pose and angles are reset so that no case is blended with the one before it;
        // 180 is far from every angle expected here.
        d->poseMatrices[0].clear();
        d->faceAngles3D[0] = cv::Vec3f(180, 180, 180);
        vexaEstimateAngle3DByFaceLandmark(d, 0, render(c.ax, c.ay, c.az, cv::Size(640, 480)), cv::Size(640, 480));
        // The reported angles carry the fixed offsets -(x + 1) and -(y + 1.1).
        const cv::Vec3f a = d->faceAngles3D[0];
        // For the case {10, -20, 5} the expected angles are -11, 18.9 and 5, each within 3
        // degrees.
        EXPECT_NEAR(a[0], -(c.ax + 1.0), 3.0) << c.ax << " " << c.ay << " " << c.az;
        EXPECT_NEAR(a[1], -(c.ay + 1.1), 3.0) << c.ax << " " << c.ay << " " << c.az;
        EXPECT_NEAR(a[2], c.az, 3.0) << c.ax << " " << c.ay << " " << c.az;
    }
}

TEST_F(FacesightPose, CameraFromTheFrameSize) {
    struct {
        cv::Size frame;
        double f, cx, cy;
    } cases[] = {{{640, 480}, 640, 320, 240}, {{641, 481}, 641, 320, 240}, {{1280, 720}, 1280, 640, 360}};
    for (const auto& c : cases) {
        vexaEstimateAngle3DByFaceLandmark(d, 0, render(0, 0, 0, c.frame), c.frame);
        // The four entries are, in order, camera matrix, distortion, rotation vector and
        // translation. The size is asserted because the lines below index them. The stored pose is
        // kept between cases, which does no harm: every frame shows the same frontal pose.
        ASSERT_EQ(d->poseMatrices[0].size(), 4u);
        const cv::Mat K = d->poseMatrices[0][0];
        EXPECT_EQ(K.at<double>(0, 0), c.f);
        EXPECT_EQ(K.at<double>(1, 1), c.f);
        EXPECT_EQ(K.at<double>(0, 2), c.cx);
        EXPECT_EQ(K.at<double>(1, 2), c.cy);
        EXPECT_EQ(cv::countNonZero(d->poseMatrices[0][1]), 0);
        // The translation puts the head 60 units in front of the camera.
        EXPECT_NEAR(d->poseMatrices[0][3].at<double>(2), 60.0, 0.5);
    }
}

TEST_F(FacesightPose, SmallPoseChangesAreSuppressed) {
    const std::vector<cv::Point2f> points = render(5, 10, 0, cv::Size(640, 480));
    vexaEstimateAngle3DByFaceLandmark(d, 0, points, cv::Size(640, 480));
    // Cloned because cv::Mat copies share their data, and the later calls could write over the
    // fresh pose kept for comparison.
    const cv::Mat r0 = d->poseMatrices[0][2].clone();
    const cv::Mat t0 = d->poseMatrices[0][3].clone();
    struct {
        // Distance in radians between the stored and the fresh rotation vector, laid along the
        // first component.
        double apart;
        FaceBox previous;
        double weightOfStored; // share of the stored pose in the result
    } cases[] = {{0.01, FaceBox(200, 150, 200, 200, 0, 1, 1), 1.0},
                 {0.03, FaceBox(200, 150, 200, 200, 0, 1, 1), 0.5},
                 {0.1, FaceBox(200, 150, 200, 200, 0, 1, 1), 0.0},
                 {0.01, FaceBox(250, 150, 200, 200, 0, 1, 1), 0.0}}; // overlap 0.6 <= 0.63
    // Each round plants a stored pose next to the fresh one and estimates again from the same
    // points, so the result shows how the two were mixed. In the last case the boxes share 150 *
    // 200 of a union of 50000, which gives the overlap of 0.6.
    for (const auto& c : cases) {
        const cv::Mat stored = r0 + (cv::Mat_<double>(3, 1) << c.apart, 0, 0);
        // The translation is moved by (1, 2, 3) to show that it takes the same weight as the
        // rotation: at 0.03 apart, the result is r0 plus 0.015 and t0 plus (0.5, 1, 1.5).
        const cv::Mat storedT = t0 + (cv::Mat_<double>(3, 1) << 1, 2, 3);
        d->poseMatrices[0] = {d->poseMatrices[0][0], d->poseMatrices[0][1], stored, storedT};
        d->previousFaces[0] = c.previous;
        vexaEstimateAngle3DByFaceLandmark(d, 0, points, cv::Size(640, 480));
        const cv::Mat wantR = r0 * (1 - c.weightOfStored) + stored * c.weightOfStored;
        const cv::Mat wantT = t0 * (1 - c.weightOfStored) + storedT * c.weightOfStored;
        EXPECT_LT(cv::norm(d->poseMatrices[0][2] - wantR), 1e-6) << c.apart;
        EXPECT_LT(cv::norm(d->poseMatrices[0][3] - wantT), 1e-6) << c.apart;
    }
}

// Differences are taken around the circle. In these cases up to 4 degrees keeps the stored angle,
// 5 to 8 gives the mean, and 12 or more takes the fresh one. So -178 against 175 is 7 apart and
// gives 178.5, while 185 against 180 averages to 182.5, written as -177.5.
TEST_F(FacesightPose, AnglesAreSmoothedAgainstTheStoredOnes) {
    struct {
        float fresh, stored, out;
    } cases[] = {{178, 180, 180},  {172, 180, 176}, {20, 180, 20},   {-178, 175, 178.5f},
                 {350, 5, -10},    {3, 0, 0},       {7, 0, 3.5f},    {12, 0, 12},
                 {-170, 170, -170}, {184, 180, 180}, {185, 180, -177.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(vexaStabilizeAngle(c.fresh, c.stored), c.out) << c.fresh << " against " << c.stored;
}

TEST_F(FacesightPose, RecordOfProjectedModelPoints) {
    vexaEstimateAngle3DByFaceLandmark(d, 0, render(-10, 20, 5, cv::Size(640, 480)), cv::Size(640, 480));
    // Publish one landmark set so that the record's face is a face of the result.
    vexaFACEBOUNDINGBOX_* boxes = vexaGetFaceBoundingbox(d);
    vexaFACEPOINT3D_ record;
    // A non-zero fill makes fields that the call leaves unwritten show up in the checks below.
    std::memset(&record, 0x33, sizeof record);
    ASSERT_EQ(vexaGetFaceLandmark3D(d, boxes, &record), 1);
    EXPECT_EQ(record.cornerCount, 8);
    for (int k = 0; k < 68; ++k) {
        EXPECT_EQ(record.points3D[k][0], d->faceModel68[k].x);
        EXPECT_EQ(record.points3D[k][1], d->faceModel68[k].y);
        EXPECT_EQ(record.points3D[k][2], d->faceModel68[k].z);
    }
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(record.headAngles[a], d->faceAngles3D[0][a]);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(record.extraPoints[k][0], 0.0f);
    // Projections computed here with the stored pose: pinhole, no distortion.
    cv::Mat R;
    // The stored rotation is a vector; Rodrigues turns it into the 3x3 matrix that project needs.
    cv::Rodrigues(d->poseMatrices[0][2], R);
    const cv::Mat t = d->poseMatrices[0][3];
    // The constants 640, 320 and 240 are the focal length and centre for the 640x480 frame
    // estimated above and must change with it.
    auto project = [&](const cv::Point3f& m) {
        cv::Mat p = R * (cv::Mat_<double>(3, 1) << m.x, m.y, m.z) + t;
        return cv::Point2d(640 * p.at<double>(0) / p.at<double>(2) + 320, 640 * p.at<double>(1) / p.at<double>(2) + 240);
    };
    for (int k = 0; k < 68; ++k) {
        const cv::Point2d p = project(d->faceModel68[k]);
        EXPECT_NEAR(record.points2D[k][0], p.x, 1e-2) << k;
        EXPECT_NEAR(record.points2D[k][1], p.y, 1e-2) << k;
    }
    for (int k = 0; k < 8; ++k) {
        const cv::Point2d p = project(d->poseBoxCorners[k]);
        EXPECT_NEAR(record.corners[k][0], p.x, 1e-2) << k;
        EXPECT_NEAR(record.corners[k][1], p.y, 1e-2) << k;
    }
    // The model origin is unaffected by rotation, so this checks the translation alone.
    const cv::Point2d o = project(cv::Point3f(0, 0, 0));
    EXPECT_NEAR(record.origin2D[0], o.x, 1e-2);
    EXPECT_NEAR(record.origin2D[1], o.y, 1e-2);

    // With seven points and empty lists the call must return 0 and leave cornerCount at its fill
    // pattern.
    std::vector<cv::Point2f> seven(7);
    const float angles[3] = {1, 2, 3};
    std::memset(&record, 0x33, sizeof record);
    EXPECT_EQ(vexaSetFaceLandmark3D(&record, seven, angles, {}, {}, {}, {}), 0);
    EXPECT_EQ(record.cornerCount, 0x33333333);
}
