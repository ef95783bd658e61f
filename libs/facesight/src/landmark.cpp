// 68 landmark points per face (facesightDetect): republishing while the scene or the face
// is still, Lucas-Kanade tracking between full detections, and full detections by the
// HOG window and dlib's shape predictor or by the 98-point network, mapped back to the
// frame and steadied against the face's previous points.
#include <algorithm>
#include <cmath>

#include <dlib/opencv.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "facesight_common.h"
#include "facesight_internal.h"

namespace {

// Publishes one face in the caller's array as 68 x values followed by 68 y values. A missing array
// or an index outside the current faces is skipped silently, and points beyond the end of a short
// list are written as -99.
void writeBlock(vexaCNN* d, int i, const std::vector<cv::Point2f>& points) {
    if (!d->landmarks || i < 0 || i >= d->faceCount)
        return;
    float* block = d->landmarks + static_cast<size_t>(i) * FACESIGHT_LANDMARK_FLOATS;
    for (size_t k = 0; k < 68; ++k) {
        const cv::Point2f p = k < points.size() ? points[k] : cv::Point2f(-99.0f, -99.0f);
        block[k] = p.x;
        block[68 + k] = p.y;
    }
}

// Cuts a rectangle given by its corners to the image. A negative corner moves to 1, not 0, and the
// far corner stops at the last pixel: x1 = -5 and x2 = 130 in a width of 100 give x = 1 and width
// 98.
cv::Rect clampCorners(int x1, int y1, int x2, int y2, int width, int height) {
    if (x1 < 0)
        x1 = 1;
    if (y1 < 0)
        y1 = 1;
    if (x2 >= width)
        x2 = width - 1;
    if (y2 >= height)
        y2 = height - 1;
    return cv::Rect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

// An empty list does not count as placeholders; without the first test all_of would answer true
// for it.
bool isPlaceholderList(const std::vector<cv::Point2f>& points) {
    return !points.empty() && std::all_of(points.begin(), points.end(),
                                          [](const cv::Point2f& p) { return p == cv::Point2f(-99.0f, -99.0f); });
}

// Finds the points inside the upright face image, in that image's coordinates. The two failures
// differ: placeholders mean that no window has been found so far for this slot, an empty list
// means that the window or the predictor gave nothing usable.
std::vector<cv::Point2f> dlibPath(vexaCNN* d, const cv::Mat& face, int i, float motion) {
    std::vector<cv::Rect> windows = vexaGetWindowByHOG(d, face);
    cv::Rect window;
    if (windows.empty()) {
        if (d->previousHogWindows[i].width == 0)
            return facesightPlaceholders();
        window = d->previousHogWindows[i];
    } else {
        window = windows.front();
        // Moves the window up by 3.9 percent of its height: y = 50 with height 100 becomes 46.
        window.y = static_cast<int>(window.y - 0.039 * window.height);
        // A motion below 0.003 means that none of the 256 compared pixels changed, so the earlier
        // window is kept and small jumps of the detector do not shake the points.
        if (motion < 0.003f && d->previousHogWindows[i].width != 0)
            window = d->previousHogWindows[i];
    }
    // Stored before clamping, so a later reuse starts from the full window and is clamped afresh.
    d->previousHogWindows[i] = window;

    const int cx = window.x + window.width / 2, cy = window.y + window.height / 2;
    const int hw = window.width / 2, hh = window.height / 2;
    window = clampCorners(cx - hw, cy - hh, cx + hw, cy + hh, face.cols, face.rows);
    if (window.width <= 0 || window.height <= 0)
        return {};
    cv::Mat small;
    cv::resize(face(window), small, cv::Size(64, 64), 0, 0, cv::INTER_LINEAR);
    // The view refers to the pixels of small without copying them, so small has to outlive it.
    dlib::cv_image<dlib::bgr_pixel> view(cvIplImage(small));
    d->shapeResult = d->shapePredictor(view, dlib::rectangle(0, 0, 64, 64));
    std::vector<cv::Point2f> q;
    if (d->shapeResult.num_parts() == 0)
        return q;
    // Undoes the resize to 64 pixels: for a window 128 wide k is 0.5, so a part at x = 32 lies 64
    // pixels right of the window's edge.
    const float k = 64.0f / static_cast<float>(window.width);
    for (unsigned long p = 0; p < d->shapeResult.num_parts(); ++p) {
        const dlib::point& pt = d->shapeResult.part(p);
        q.emplace_back(static_cast<float>(pt.x()) / k + window.x, static_cast<float>(pt.y()) / k + window.y);
    }
    return q;
}

} // namespace

// With y pointing down, a positive angle turns clockwise on screen: (1, 0) about the origin by 90
// degrees gives (0, 1), which is below it.
cv::Point2f vexaRotatePointByTheta(cv::Point2f p, cv::Point2f c, double theta) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    return cv::Point2f(static_cast<float>(c.x + std::cos(theta) * dx - std::sin(theta) * dy),
                       static_cast<float>(c.y + std::sin(theta) * dx + std::cos(theta) * dy));
}

cv::Point2f vexaRotatePointByAngle(cv::Point2f p, cv::Point2f c, double degrees) {
    return vexaRotatePointByTheta(p, c, degrees * CV_PI / 180.0);
}

// Takes points from the upright, resized face image back to the frame, using the values filled in
// by vexaPreProcessFaceImageForLandmakrDetecion. It turns by the opposite angle about the image
// centre, divides by the scales and adds the crop's origin. With angle 0, sx = 2 and an origin at
// x = 10, a point at x = 64 lands at 42.
std::vector<cv::Point2f> vexaMapBackToFrame(const std::vector<cv::Point2f>& q, float angle, float sx,
                                            float sy, cv::Point2f c, cv::Point2f o) {
    const double theta = -static_cast<double>(angle) * CV_PI / 180.0;
    const double cs = std::cos(theta), sn = std::sin(theta);
    std::vector<cv::Point2f> out;
    out.reserve(q.size());
    for (const cv::Point2f& p : q) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        const float x = static_cast<float>(c.x + cs * dx - sn * dy);
        const float y = static_cast<float>(c.y + sn * dx + cs * dy);
        out.emplace_back(x / sx + o.x, y / sy + o.y);
    }
    return out;
}

// Enlarges the box about its centre and crops it. rect returns the enlarged, clamped area, which
// callers need for scales and origins. face is a view into the frame's pixels, so writing to it
// would change the frame.
void vexaGetFaceImage(vexaCNN* d, const cv::Mat& frame, cv::Rect& rect, cv::Mat& face, float angle) {
    int x = rect.x, y = rect.y;
    const int w = rect.width, h = rect.height;
    float factor = 1.32f;
    if (d->currentModel == d->modelDLIB) {
        // The dlib crop is shifted vertically according to the face's turn. u runs from 1 at 0
        // degrees through 0 at 90 to -1 at 180, then back through 0 at 270. A box 200 wide
        // therefore moves 18 pixels down when upright, 18 up when upside down and not at all when
        // lying sideways.
        const float a = angle < 0 ? angle + 360.0f : angle;
        float u;
        if (a < 180.0f)
            u = 1.0f - a / 90.0f;
        else if (a < 270.0f)
            u = a / 90.0f - 3.0f;
        else
            u = (a - 270.0f) / 90.0f;
        y = static_cast<int>(static_cast<float>(y) + static_cast<float>(0.09 * w) * u);
        factor = 1.5f;
    }
    const int sw = static_cast<int>(static_cast<float>(w) * factor);
    const int sh = static_cast<int>(static_cast<float>(h) * factor);
    const int cx = x + w / 2, cy = y + h / 2;
    rect = clampCorners(cx - sw / 2, cy - sh / 2, cx + sw / 2, cy + sh / 2, frame.cols, frame.rows);
    face = frame(rect);
}

// Adds the small grey patch that facesightTrack follows between full detections. scale is patch
// pixels per frame pixel, taken from the enlarged width and not from the box passed in.
void vexaGetFaceImage(vexaCNN* d, const cv::Mat& frame, cv::Rect& rect, cv::Mat& face, cv::Mat& patch,
                      float& scale, float angle) {
    vexaGetFaceImage(d, frame, rect, face, angle);
    cv::Mat grey;
    cv::cvtColor(face, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, patch, d->facePatchSize, 0, 0, cv::INTER_LINEAR);
    scale = static_cast<float>(d->facePatchSize.width) / static_cast<float>(rect.width);
}

// Turns the crop upright and resizes it to the network's input, replacing face. The crop must have
// the size of rect, from which the rotation centre and both scales are computed. centre is
// expressed in the resized image and origin in the frame, as vexaMapBackToFrame expects.
void vexaPreProcessFaceImageForLandmakrDetecion(cv::Mat& face, float angle, const cv::Rect& rect,
                                                const cv::Size& size, float& sx, float& sy,
                                                cv::Point2f& centre, cv::Point2f& origin) {
    const cv::Point2f c0(rect.width * 0.5f, rect.height * 0.5f);
    const cv::Mat m = cv::getRotationMatrix2D(c0, -angle, 1.0);
    cv::Mat rotated;
    cv::warpAffine(face, rotated, m, face.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat upright;
    cv::getRectSubPix(rotated, face.size(), c0, upright);
    cv::resize(upright, face, size, 0, 0, cv::INTER_LINEAR);
    sx = static_cast<float>(size.width) / static_cast<float>(rect.width);
    sy = static_cast<float>(size.height) / static_cast<float>(rect.height);
    centre = cv::Point2f(size.width * 0.5f, size.height * 0.5f);
    origin = cv::Point2f(static_cast<float>(rect.x), static_cast<float>(rect.y));
}

// Share of changed pixels in a 16 x 16 copy of the face, as judged by the slot's motion model. One
// changed pixel gives 1 / 256, about 0.0039, and two give 0.0078. Each call also feeds the image
// into the model with learning rate 0.9, so calling it twice for one frame would change the next
// answer.
float vexaPerfromDILBMVD(vexaCNN* d, const cv::Mat& image, int i) {
    cv::Mat small, mask;
    cv::resize(image, small, cv::Size(16, 16), 0, 0, cv::INTER_LINEAR);
    d->faceMotionModels[i]->apply(small, mask, 0.9);
    // The comparison marks changed pixels with 255, so the sum divided by 255 is their number.
    return static_cast<float>(cv::sum(mask > 0)[0] / 255.0 * 0.0625 * 0.0625);
}

// Steadies the new points P against the earlier points Q. A small move is dropped, a medium one is
// halved and a large one is taken as it is, so jitter vanishes while real movement is followed.
// Lists of different length leave P untouched.
void vexaStabilizeFaceLandmark(vexaCNN* d, float width, std::vector<cv::Point2f>& P,
                               const std::vector<cv::Point2f>& Q) {
    if (P.size() != Q.size())
        return;
    const bool lab = d->currentModel == d->modelLAB;
    // The limits grow with the face. With the dlib model and a width of 200, t is 2.4: a point
    // that moved less than 2.4 pixels stays, and one below 4.8 goes halfway.
    const float t = static_cast<float>((lab ? 0.006 : 0.012) * static_cast<double>(width));
    for (size_t k = 0; k < P.size(); ++k) {
        float l1 = t, l2 = 2 * t;
        // Points 0 to 26, the jaw and brows, get doubled limits with the dlib model: 4.8 and 9.6
        // in the same example.
        if (!lab && k <= 26) {
            l1 = 2 * t;
            l2 = 4 * t;
        }
        const float dx = Q[k].x - P[k].x, dy = Q[k].y - P[k].y;
        const float dist = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
        if (dist < l1)
            P[k] = Q[k];
        else if (dist < l2)
            P[k] = P[k] + (Q[k] - P[k]) * 0.5f;
    }
}

// Follows points from one grey patch to the next, taking and returning frame coordinates. The
// result has the length and order of the input, so callers can compare the two by index.
std::vector<cv::Point2f> vexaLucasKanade(const std::vector<cv::Point2f>& points, const cv::Mat& previousPatch,
                                         const cv::Mat& currentPatch, cv::Point2f previousOrigin,
                                         cv::Point2f currentOrigin, float previousScale, float currentScale,
                                         int mode) {
    if (points.empty())
        return {};
    std::vector<cv::Point2f> in;
    in.reserve(points.size());
    for (const cv::Point2f& p : points)
        in.push_back((p - previousOrigin) * previousScale);
    std::vector<cv::Point2f> out;
    std::vector<uchar> status;
    std::vector<float> err;
    if (mode == 0)
        cv::calcOpticalFlowPyrLK(previousPatch, currentPatch, in, out, status, err, cv::Size(21, 21), 3,
                                 cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01), 0,
                                 1e-4);
    else
        cv::calcOpticalFlowPyrLK(previousPatch, currentPatch, in, out, status, err, cv::Size(128, 128), 1,
                                 cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03), 0,
                                 1e-7);
    for (cv::Point2f& n : out)
        n = n / currentScale + currentOrigin;
    return out;
}

// Makes slot i hold the stored points that belong to face i now, since the order of the faces can
// change between detections. The points whose bounding rectangle overlaps the box best win; with
// no overlap at all the slot gets placeholders and a count of 68.
void vexaCheckPreviousFaceLandmark(vexaCNN* d, int i) {
    int winner = -1;
    if (d->faceCount > 0) {
        const FaceBox& F = d->faces[i];
        float best = 0.0f;
        for (int j = 0; j < d->faceCount && j < static_cast<int>(d->faceLandmarks.size()); ++j) {
            const cv::Rect R = d->faceLandmarks[j].empty() ? cv::Rect() : cv::boundingRect(d->faceLandmarks[j]);
            const int iw = std::max(0, std::min(R.x + R.width, F.x + F.width) - std::max(R.x, F.x));
            const int ih = std::max(0, std::min(R.y + R.height, F.y + F.height) - std::max(R.y, F.y));
            const int inter = iw * ih;
            const int uni = R.area() + F.width * F.height - inter;
            const float iou = uni > 0 ? static_cast<float>(inter) / static_cast<float>(uni) : 0.0f;
            // Starting from 0 with a strict comparison means that a face without overlap cannot
            // win, and that the lower slot wins a tie.
            if (iou > best) {
                best = iou;
                winner = j;
            }
        }
    }
    if (winner >= 0) {
        // Swapping instead of copying keeps the other face's points available for its own turn.
        // Points and count have to move together.
        std::swap(d->faceLandmarks[i], d->faceLandmarks[winner]);
        std::swap(d->landmarkCounts[i], d->landmarkCounts[winner]);
    } else {
        d->faceLandmarks[i] = facesightPlaceholders();
        d->landmarkCounts[i] = 68;
    }
}

// The matching comes first because it may exchange both the points written and the count returned.
int32_t vexaSetFaceLandmarkByPreviousResult(vexaCNN* d, int i) {
    vexaCheckPreviousFaceLandmark(d, i);
    writeBlock(d, i, d->faceLandmarks[i]);
    return d->landmarkCounts[i];
}

// Runs the full detection for one face and returns its points in frame coordinates, or an empty
// list when the crop or the detector gives nothing. It stores the patch data for later tracking,
// but leaves storing the resulting points to facesightDetectImpl.
std::vector<cv::Point2f> vexaLandmarkDetectionProcess(vexaCNN* d, const vexaFACEBOUNDINGBOX_& box, int i,
                                                      const cv::Mat& frame) {
    cv::Rect rect(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                  static_cast<int>(box.height));
    const float a = d->angles ? d->angles[i] : 0.0f;
    cv::Mat face, patch;
    float scale = 0.0f;
    vexaGetFaceImage(d, frame, rect, face, patch, scale, a);
    if (rect.width <= 0 || rect.height <= 0)
        return {};
    // Patch, scale and origin describe the same crop and are replaced together; facesightTrack
    // would convert its points wrongly with a mixture.
    d->previousFacePatches[i] = patch;
    d->previousPatchScales[i] = scale;
    d->previousPatchOrigins[i] = cv::Point2f(static_cast<float>(rect.x), static_cast<float>(rect.y));
    float sx = 0, sy = 0;
    cv::Point2f c, o;
    // The preprocessing writes into its image, and face still shares the frame's pixels, hence the
    // copy.
    cv::Mat upright = face.clone();
    vexaPreProcessFaceImageForLandmakrDetecion(upright, a, rect, d->modelInputSize, sx, sy, c, o);
    const float m = vexaPerfromDILBMVD(d, upright, i);
    // Done before the stored points are judged, so that the test below looks at this face and not
    // at a neighbour that used the slot.
    if (!d->faceLandmarks[i].empty())
        vexaCheckPreviousFaceLandmark(d, i);

    // A still face reuses its stored points, but placeholders are no points: a face that
    // holds still from its first request on would otherwise never get its landmarks.
    const bool stored = d->landmarkCounts[i] != 0 && !isPlaceholderList(d->faceLandmarks[i]);
    std::vector<cv::Point2f> result;
    // 0.006 lies between one and two changed pixels of 256, so a single one still counts as still.
    // An empty slot also takes this branch and is filled with a matching face's points or with
    // placeholders; the next full pass then finds it filled and can run a detector.
    if ((m <= 0.006f && stored) || d->faceLandmarks[i].empty()) {
        vexaCheckPreviousFaceLandmark(d, i);
        result = d->faceLandmarks[i];
    } else if (d->currentModel == d->modelDLIB) {
        std::vector<cv::Point2f> q = dlibPath(d, upright, i, m);
        // Placeholders skip the mapping, since moved values would no longer be recognised as -99.
        result = isPlaceholderList(q) ? q : vexaMapBackToFrame(q, a, sx, sy, c, o);
    } else {
        std::vector<cv::Point2f> q98 = facesightDetectByLABopencv(d, upright);
        if (q98.size() >= 96)
            result = vexaMapBackToFrame(vexaConvert98ptTo68pt(q98), a, sx, sy, c, o);
    }
    // Compared with the points stored before this pass, which facesightDetectImpl replaces
    // afterwards.
    if (!result.empty())
        vexaStabilizeFaceLandmark(d, static_cast<float>(rect.width), result, d->faceLandmarks[i]);
    return result;
}

// Tries to carry stored points into the new frame without running a detector. False asks the
// caller for a full detection; on those paths the stored points and patches are left as they were.
bool facesightTrack(vexaCNN* d, const cv::Mat& frame, int i) {
    if (d->faceCount < 1)
        return false;
    const FaceBox& F = d->faces[i];
    // Looks for the stored face whose point 33, at the base of the nose, lies inside the box, and
    // prefers the one nearest the box's top left corner. Lists too short to have that point are
    // passed over.
    int j = -1;
    float bound = static_cast<float>(frame.cols);
    for (int s = 0; s < d->faceCount; ++s) {
        if (d->faceLandmarks[s].size() <= 33)
            continue;
        const cv::Point2f n = d->faceLandmarks[s][33];
        if (n.x < F.x || n.x > F.x + F.width || n.y < F.y || n.y > F.y + F.height)
            continue;
        const double dx = n.x - F.x, dy = n.y - F.y;
        const float dist = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        if (dist < bound) {
            bound = dist;
            j = s;
        }
    }
    if (j < 0)
        return false;
    cv::Rect rect(F.x, F.y, F.width, F.height);
    cv::Mat face, patch;
    float scale = 0.0f;
    vexaGetFaceImage(d, frame, rect, face, patch, scale, d->angles ? d->angles[i] : 0.0f);
    // Before the first full detection the stored patch is empty, so its size differs and tracking
    // is refused.
    if (rect.width <= 0 || rect.height <= 0 || d->previousFacePatches[i].size() != patch.size())
        return false;
    const cv::Point2f origin(static_cast<float>(rect.x), static_cast<float>(rect.y));
    std::vector<cv::Point2f> P =
        vexaLucasKanade(d->faceLandmarks[j], d->previousFacePatches[i], patch, d->previousPatchOrigins[i], origin,
                        d->previousPatchScales[i], scale, 0);
    // Adds up how far all points moved and gives up when the total exceeds the frame width. For 68
    // points in a frame 640 wide, that is an average of about 9.4 pixels.
    float sum = 0.0f;
    for (size_t k = 0; k < P.size(); ++k)
        sum += static_cast<float>(cv::norm(P[k] - d->faceLandmarks[j][k]));
    if (sum / static_cast<float>(frame.cols) > 1.0f)
        return false;
    vexaStabilizeFaceLandmark(d, static_cast<float>(rect.width), P, d->faceLandmarks[j]);
    vexaEstimateAngle3DByFaceLandmark(d, i, P, cv::Size(frame.cols, frame.rows));
    d->faceLandmarks[i] = P;
    // The next tracking step starts from this frame, so the patch data advances together with the
    // points.
    d->previousFacePatches[i] = patch;
    d->previousPatchScales[i] = scale;
    d->previousPatchOrigins[i] = origin;
    return true;
}

// Chooses the cheapest way that will do: republish in a still scene, track while the last full
// detection is recent, otherwise detect. Each way that succeeds ends with the caller's block
// written; an OpenCV error is logged and reported as 0 points.
int32_t facesightDetectImpl(vexaCNN* d, const unsigned char* data, int32_t width, int32_t height,
                            int32_t stride, int i, bool bgr) {
    try {
        cv::Mat frame = facesightWrapFrame(data, width, height, stride, bgr);
        if (d->sceneMotion < 0.005f)
            return vexaSetFaceLandmarkByPreviousResult(d, i);
        // Tracking does not renew landmarkTimes, so a full detection falls due after
        // landmarkInterval even if every step in between succeeded.
        if (vexaGetTimePeriod(d->landmarkTimes[i]) < d->landmarkInterval && facesightTrack(d, frame, i))
            return vexaSetFaceLandmarkByPreviousResult(d, i);
        std::vector<cv::Point2f> points = vexaLandmarkDetectionProcess(d, d->boxes[i], i, frame);
        // Counted before the placeholders are put in: an empty result returns 0 although the block
        // is filled with -99.
        d->landmarkCounts[i] = static_cast<int32_t>(points.size());
        if (points.empty())
            points = facesightPlaceholders();
        vexaEstimateAngle3DByFaceLandmark(d, i, points, cv::Size(width, height));
        d->faceLandmarks[i] = points;
        writeBlock(d, i, points);
        d->landmarkTimes[i] = FacesightClock::now();
        return d->landmarkCounts[i];
    } catch (const cv::Exception& e) {
        facesightLog("facesightDetect: %s", e.what());
        return 0;
    }
}
