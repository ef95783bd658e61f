// Head pose from 27 landmark points and a fixed 3D head model (perspective-n-point with a
// pinhole camera from the frame size), smoothed against the face's previous pose, and the
// projected 3D landmarks of vexaGetFaceLandmark3D.
#include <cstring>

#include <opencv2/calib3d.hpp>

#include "facesight_common.h"
#include "facesight_internal.h"

// Solves the head pose of a face slot and projects a fixed 3D head into the picture with it.
// vexaEstimateAngle3DByFaceLandmark has to run first for a slot: it solves the pose, steadies it
// against the slot's last one, then stores camera, distortion, rotation and translation, in that
// order, in poseMatrices and the angles in faceAngles3D. facesightLandmark3DImpl later reads both
// and passes its projections to vexaSetFaceLandmark3D, which fills the caller's record. The two
// small helpers replace or average rotation and translation together, so the pair stays
// consistent.
void vexaSetByPreviousMat(cv::Mat& a, const cv::Mat& b, cv::Mat& c, const cv::Mat& d) {
    a = b;
    c = d;
}

// Averaging rotation vectors component by component is reasonable for nearly equal rotations,
// which the caller's 0.06 limit ensures.
void vexaAverageMat(cv::Mat& a, const cv::Mat& b, cv::Mat& c, const cv::Mat& d) {
    a = (a + b) / 2;
    c = (c + d) / 2;
}

void vexaEstimateAngle3DByFaceLandmark(vexaCNN* d, int i, std::vector<cv::Point2f> points, cv::Size size) {
    if (points.size() < 68 || i < 0 || i >= static_cast<int>(d->poseMatrices.size()))
        return;
    std::vector<cv::Point2f> image;
    // Entry k of headModel27 is the 3D partner of landmark headModelIndices[k], so both lists must
    // keep the same order.
    for (int k = 0; k < 27; ++k)
        image.push_back(points[d->headModelIndices[k]]);
    // The focal length is taken as the frame width and the centre as the halved size: 640x480
    // gives f 640, cx 320, cy 240.
    const double f = static_cast<float>(size.width);
    const double cx = static_cast<float>(size.width / 2);
    const double cy = static_cast<float>(size.height / 2);
    cv::Mat K = (cv::Mat_<double>(3, 3) << f, 0, cx, 0, f, cy, 0, 0, 1);
    cv::Mat D = cv::Mat::zeros(4, 1, CV_64F);
    // The 1x1 matrices are placeholders; with the extrinsic guess off, solvePnP starts without
    // them and sizes both outputs itself.
    cv::Mat r = cv::Mat::zeros(1, 1, CV_64F), t = cv::Mat::zeros(1, 1, CV_64F);
    cv::solvePnP(d->headModel27, image, K, D, r, t, false, cv::SOLVEPNP_ITERATIVE);

    if (i < static_cast<int>(d->faces.size()) && i < static_cast<int>(d->previousFaces.size())) {
        const FaceBox& A = d->faces[i];
        const FaceBox& B = d->previousFaces[i];
        const int iw = std::max(0, std::min(A.x + A.width, B.x + B.width) - std::max(A.x, B.x));
        const int ih = std::max(0, std::min(A.y + A.height, B.y + B.height) - std::max(A.y, B.y));
        const int inter = iw * ih;
        const int uni = A.width * A.height + B.width * B.height - inter;
        // Two 100x100 boxes 10 pixels apart share 9000 of 11000, about 0.82, and count as the same
        // face; 25 pixels apart they give 0.6 and the new pose stays unsmoothed.
        const float iou = uni > 0 ? static_cast<float>(inter) / static_cast<float>(uni) : 0.0f;
        const std::vector<cv::Mat>& prev = d->poseMatrices[i];
        if (iou > 0.63f && prev.size() == 4) {
            const double n = cv::norm(r - prev[2], cv::NORM_L2);
            // The distance is between rotation vectors in radians: below 0.012 the old pose is
            // kept, which stops jitter, below 0.06 the two are averaged, and larger turns pass
            // through at once.
            if (n < 0.012)
                vexaSetByPreviousMat(r, prev[2], t, prev[3]);
            else if (n < 0.06)
                vexaAverageMat(r, prev[2], t, prev[3]);
        }
    }
    // prev refers to this very slot, so the slot may be replaced only after the smoothing has read
    // it.
    d->poseMatrices[i] = {K, D, r, t};

    cv::Mat R;
    cv::Rodrigues(r, R);
    cv::Mat P;
    // The projection is built without K, so the decomposition yields the angles of the rotation
    // itself, in degrees.
    cv::hconcat(R, t, P);
    cv::Mat k, rot, trans, rx, ry, rz, euler;
    cv::decomposeProjectionMatrix(P, k, rot, trans, rx, ry, rz, euler);
    // The first two angles are shifted and then negated: 5 degrees about x becomes -6.
    const float fresh[3] = {-static_cast<float>(euler.at<double>(0) + 1.0),
                            -static_cast<float>(euler.at<double>(1) + 1.1),
                            static_cast<float>(euler.at<double>(2))};
    if (d->faceAngles3D.size() <= static_cast<size_t>(i))
        d->faceAngles3D.resize(static_cast<size_t>(i) + 1, cv::Vec3f(180.0f, 180.0f, 180.0f));
    for (int a = 0; a < 3; ++a)
        d->faceAngles3D[i][a] = vexaStabilizeAngle(fresh[a], d->faceAngles3D[i][a]);
}

int32_t vexaSetFaceLandmark3D(vexaFACEPOINT3D_* record, const std::vector<cv::Point2f>& corners,
                              const float angles[3], const std::vector<cv::Point3f>& points3D,
                              const std::vector<cv::Point2f>& points2D, const std::vector<cv::Point2f>& extra,
                              const std::vector<cv::Point2f>& origin) {
    // A refused call leaves the caller's record untouched, because the fields are gathered in a
    // local copy first.
    if (corners.size() != 8 || !record)
        return 0;
    vexaFACEPOINT3D_ r;
    std::memset(&r, 0, sizeof r);
    r.cornerCount = 8;
    for (int k = 0; k < 8; ++k) {
        r.corners[k][0] = corners[k].x;
        r.corners[k][1] = corners[k].y;
    }
    for (size_t k = 0; k < points3D.size() && k < 68; ++k) {
        r.points3D[k][0] = points3D[k].x;
        r.points3D[k][1] = points3D[k].y;
        r.points3D[k][2] = points3D[k].z;
        // 2D points are copied alongside 3D ones, so those beyond the end of points3D are dropped.
        if (k < points2D.size()) {
            r.points2D[k][0] = points2D[k].x;
            r.points2D[k][1] = points2D[k].y;
        }
    }
    for (size_t k = 0; k < extra.size() && k < 10; ++k) {
        r.extraPoints[k][0] = extra[k].x;
        r.extraPoints[k][1] = extra[k].y;
    }
    if (!origin.empty()) {
        r.origin2D[0] = origin[0].x;
        r.origin2D[1] = origin[0].y;
    }
    for (int a = 0; a < 3; ++a)
        r.headAngles[a] = angles[a];
    std::memcpy(record, &r, sizeof r);
    return 1;
}

int32_t facesightLandmark3DImpl(vexaCNN* d, int i, vexaFACEPOINT3D_* record) {
    // A slot whose pose was never solved holds an empty list, which the size test catches before
    // m[0] to m[3] are used.
    if (i >= static_cast<int>(d->poseMatrices.size()) || d->poseMatrices[i].size() != 4) {
        facesightLog("vexaGetFaceLandmark3D: face %d has no head pose yet", i);
        return 0;
    }
    const std::vector<cv::Mat>& m = d->poseMatrices[i];
    float angles[3] = {180.0f, 180.0f, 180.0f};
    if (i < static_cast<int>(d->faceAngles3D.size())) {
        for (int a = 0; a < 3; ++a)
            angles[a] = d->faceAngles3D[i][a];
    }
    std::vector<cv::Point2f> corners, origin, points;
    cv::projectPoints(d->poseBoxCorners, m[2], m[3], m[0], m[1], corners, cv::noArray(), 0);
    // Projecting the model's zero point gives the picture position of the head's own origin.
    cv::projectPoints(std::vector<cv::Point3f>{cv::Point3f(0, 0, 0)}, m[2], m[3], m[0], m[1], origin,
                      cv::noArray(), 0);
    cv::projectPoints(d->faceModel68, m[2], m[3], m[0], m[1], points, cv::noArray(), 0);
    return vexaSetFaceLandmark3D(record, corners, angles, d->faceModel68, points, {}, origin);
}
