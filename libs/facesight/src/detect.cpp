// The face detection pipeline of vexaFaceDetect: motion and interval gating, the cascade on
// a 240-pixel-wide processing image (or the HOG detector when the model folder holds no
// cascade networks), nested-face removal, matching and stabilisation against the previous
// result, the dynamic minimum face size, and the HOG face window of the landmark stage.
#include <algorithm>
#include <cmath>

#include <dlib/opencv.h>
#include <opencv2/imgproc.hpp>

#include "facesight_common.h"
#include "facesight_internal.h"

namespace {

// The HOG detector's smallest face is about 80 pixels; the fallback scales the frame so that
// a face of the cascade's minimum size (in processing pixels) reaches that size.
constexpr int kHogFaceSize = 80;
// Least HOG detection confidence of a fallback face. dlib's own threshold of 0 is meant for
// frames at their own size; on a frame enlarged for the minimum face size, lettering, badges
// and drawn faces reach 0.1 to 0.65, while real faces of at least the minimum size score
// 0.9 and more.
constexpr double kHogMinConfidence = 0.75;

// Rebuilds the arrays the getters read from d->faces, turning whole pixels into floats. It runs
// for a repeated result as well, so box pointers from an earlier call should not be kept:
// vexaFaceIndexOfBox accepts only addresses inside the current array.
void publish(vexaCNN* d) {
    d->faceCount = static_cast<int32_t>(d->faces.size());
    d->clearFaces();
    d->allocFaces(d->faceCount);
    for (int i = 0; i < d->faceCount; ++i) {
        const FaceBox& f = d->faces[i];
        d->boxes[i] = {static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.width),
                       static_cast<float>(f.height)};
        d->confidences[i] = f.score;
        d->angles[i] = f.angle;
    }
}

cv::Rect rectOf(const FaceBox& f) { return cv::Rect(f.x, f.y, f.width, f.height); }

int rectIntersection(const cv::Rect& a, const cv::Rect& b) {
    // Clamped at 0 before multiplying; for rectangles apart in both directions two negative sides
    // would otherwise give a positive area.
    const int iw = std::max(0, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
    const int ih = std::max(0, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
    return iw * ih;
}

} // namespace

int32_t vexaGetTimePeriod(FacesightClock::time_point since) {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(FacesightClock::now() - since).count());
}

// Returns the share of a 16x16 thumbnail that differs from the background model. The learning rate
// of 0.9 makes the model follow the newest frame closely, so a changed scene counts as motion only
// briefly. The call also updates the model, so it has to see every frame, including those that
// detection then skips.
float vexaPerfromMVD(vexaCNN* d, const cv::Mat& frame) {
    cv::Mat small, mask;
    cv::resize(frame, small, cv::Size(16, 16), 0, 0, cv::INTER_LINEAR);
    d->sceneMotionModel->apply(small, mask, 0.9);
    // The comparison yields 255 for each nonzero mask cell, so the sum over 255 is the number of
    // changed cells; multiplying by 0.0625 twice divides it by 256.
    const double count = cv::sum(mask > 0)[0] / 255.0;
    d->sceneMotion = static_cast<float>(count * 0.0625 * 0.0625);
    return d->sceneMotion;
}

// Answers a skipped frame with the last faces. Copying them to previousFaces makes both lists
// equal, as if the same faces had been detected twice.
int32_t vexaSetFaceByPreviousResult(vexaCNN* d) {
    d->previousFaces = d->faces;
    publish(d);
    return d->faceCount;
}

// Reorders previous so that previous[i] is the old box belonging to current[i]. Pairs are taken
// greedily, the closest centres first, and each box is used once: if current[0] lies near
// previous[1] and current[1] near previous[0], the two old boxes change places. With either list
// empty nothing is moved.
int32_t vexaMatchFaceBox(const std::vector<FaceBox>& current, std::vector<FaceBox>& previous,
                         float maxDistance) {
    const size_t n = std::min(current.size(), previous.size());
    if (n == 0)
        return 1;
    auto centre = [](const FaceBox& f) {
        return cv::Point2f(static_cast<float>(f.x + f.width / 2), static_cast<float>(f.y + f.height / 2));
    };
    std::vector<std::vector<float>> dist(current.size(), std::vector<float>(previous.size()));
    for (size_t i = 0; i < current.size(); ++i) {
        for (size_t j = 0; j < previous.size(); ++j) {
            const cv::Point2f a = centre(current[i]), b = centre(previous[j]);
            const double dx = a.x - b.x, dy = a.y - b.y;
            dist[i][j] = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        }
    }
    std::vector<bool> curFree(current.size(), true), prevFree(previous.size(), true);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t pass = 0; pass < n; ++pass) {
        // The bound is kept in whole pixels. After a pair at distance 5.8 it is 5, so another at
        // 5.3 does not replace it, but one at 4.9 does.
        int bound = static_cast<int>(maxDistance);
        bool found = false;
        size_t bc = 0, bp = 0;
        for (size_t i = 0; i < current.size(); ++i) {
            if (!curFree[i])
                continue;
            for (size_t j = 0; j < previous.size(); ++j) {
                if (!prevFree[j])
                    continue;
                if (dist[i][j] < static_cast<float>(bound)) {
                    found = true;
                    bc = i;
                    bp = j;
                    bound = static_cast<int>(dist[i][j]);
                }
            }
        }
        if (found) {
            pairs.emplace_back(bc, bp);
            curFree[bc] = false;
            prevFree[bp] = false;
        }
    }
    // The moves read from a copy, since writing one slot may overwrite an old box that a later
    // pair still needs.
    const std::vector<FaceBox> before = previous;
    for (const auto& [c, b] : pairs) {
        // A current face may have an index past the end of the old list when more faces are found
        // than before; it gets no slot.
        if (c < previous.size())
            previous[c] = before[b];
    }
    return 1;
}

// Calms jitter by the overlap of the two boxes. In mode 0, with 80x80 boxes: a shift of 10 pixels
// gives 5600 / 7200 = 0.78 and keeps the old box, a shift of 20 gives 4800 / 8000 = 0.6 and
// returns the mean, and a shift of 40 gives 0.33 and takes the new box. Other modes hold on
// longer, with limits of 0.51 and 0.27.
cv::Rect vexaStabilizeRect(const cv::Rect& current, const cv::Rect& previous, int mode) {
    const int inter = rectIntersection(current, previous);
    const int uni = current.area() + previous.area() - inter;
    const float iou = uni > 0 ? static_cast<float>(inter) / static_cast<float>(uni) : 0.0f;
    const double high = mode == 0 ? 0.75 : 0.51;
    const double low = mode == 0 ? 0.5 : 0.27;
    const bool above = mode == 0 ? iou > 0.75f : static_cast<double>(iou) > high;
    const bool middle = mode == 0 ? iou > 0.5f : static_cast<double>(iou) > low;
    if (above)
        return previous;
    if (middle) {
        auto mean = [](int a, int b) { return static_cast<int>(static_cast<float>(a + b) * 0.5f); };
        return cv::Rect(mean(current.x, previous.x), mean(current.y, previous.y),
                        mean(current.width, previous.width), mean(current.height, previous.height));
    }
    return current;
}

// Works on the circle in degrees: below 5 apart the old angle stays, below 10 the middle is used,
// otherwise the new angle. For -176 and 178 the plain difference is 354, the real one 6, and the
// middle 178 + 3 = 181, which is brought back to -179.
float vexaStabilizeAngle(float a, float p) {
    const float d = std::fmod(std::fabs(a - p), 360.0f);
    float mid;
    if (d < 180.0f)
        mid = static_cast<float>(std::min(a, p) + static_cast<double>(d) * 0.5);
    else
        mid = static_cast<float>(std::max(a, p) + static_cast<double>(360.0f - d) * 0.5);
    const float e = d > 180.0f ? 360.0f - d : d;
    float r = e < 5.0f ? p : (e < 10.0f ? mid : a);
    if (r > 180.0f)
        r -= 360.0f;
    return r;
}

// Only the position, size and angle are steadied; scale and score come from the current face.
FaceBox vexaStabilizeFaceBox(const FaceBox& current, const FaceBox& previous) {
    const cv::Rect r = vexaStabilizeRect(rectOf(current), rectOf(previous), 0);
    return FaceBox(r.x, r.y, r.width, r.height, vexaStabilizeAngle(current.angle, previous.angle),
                   current.scale, current.score);
}

void vexaSwapFaceBox(FaceBox& a, FaceBox& b) {
    std::swap(a.x, b.x);
    std::swap(a.y, b.y);
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.angle, b.angle);
    std::swap(a.score, b.score);
}

// Takes faces in processing pixels and leaves them in frame pixels, with s being processing width
// over frame width. It must run before d->faces is replaced, because that list is its previous
// result.
bool vexaPostProcessFaceDetection(vexaCNN* d, std::vector<FaceBox>& faces, float s,
                                  const cv::Size& procSize) {
    // Faces nested in a bigger face.
    for (size_t i = 0; i < faces.size();) {
        const FaceBox& f = faces[i];
        const int cx = f.x + f.width / 2, cy = f.y + f.height / 2;
        bool nested = false;
        for (size_t j = 0; j < faces.size() && !nested; ++j) {
            const FaceBox& g = faces[j];
            // The bigger box is widened by a tenth on each side. One at 100 with width 100 covers
            // 90 to 210, so a smaller face centred at 205 in both directions is dropped. The area
            // must be strictly larger, which keeps a face from removing itself and lets two equal
            // boxes both stay.
            const double left = g.x - 0.1 * g.width, right = g.x + g.width + 0.1 * g.width;
            const double top = g.y - 0.1 * g.height, bottom = g.y + g.height + 0.1 * g.height;
            const bool inside = cx >= left && cx <= right && cy >= top && cy <= bottom;
            nested = inside && g.width * g.height > f.width * f.height;
        }
        if (nested)
            faces.erase(faces.begin() + static_cast<long>(i));
        else
            ++i;
    }
    // Biggest first, so that the cut to maxFaces below drops the smallest faces.
    std::stable_sort(faces.begin(), faces.end(), [](const FaceBox& a, const FaceBox& b) {
        return static_cast<float>(a.width * a.height) > static_cast<float>(b.width * b.height);
    });
    d->faceCount = std::min(static_cast<int32_t>(faces.size()), d->maxFaces);
    faces.resize(static_cast<size_t>(d->faceCount));

    // The stored faces are in frame pixels; a copy is scaled so that distances and overlaps
    // compare like with like, and d->faces itself stays untouched.
    std::vector<FaceBox> previous = d->faces;
    for (FaceBox& p : previous) {
        p.x = static_cast<int>(static_cast<float>(p.x) * s);
        p.y = static_cast<int>(static_cast<float>(p.y) * s);
        p.width = static_cast<int>(static_cast<float>(p.width) * s);
        p.height = static_cast<int>(static_cast<float>(p.height) * s);
    }
    vexaMatchFaceBox(faces, previous, static_cast<float>(procSize.width));
    const size_t n = std::min(faces.size(), previous.size());
    for (size_t i = 0; i < n; ++i) {
        const cv::Rect r = vexaStabilizeRect(rectOf(faces[i]), rectOf(previous[i]), 0);
        faces[i].x = r.x;
        faces[i].y = r.y;
        faces[i].width = r.width;
        faces[i].height = r.height;
        faces[i].angle = vexaStabilizeAngle(faces[i].angle, previous[i].angle);
    }
    for (FaceBox& f : faces) {
        f.x = static_cast<int>(static_cast<float>(f.x) / s);
        f.y = static_cast<int>(static_cast<float>(f.y) / s);
        f.width = static_cast<int>(static_cast<float>(f.width) / s);
        f.height = static_cast<int>(static_cast<float>(f.height) / s);
    }
    return true;
}

// Expects faces in frame pixels, as vexaPostProcessFaceDetection leaves them, with limit as the
// starting width for the search of the smallest. During the hold time any face raises the minimum;
// afterwards only a full set of maxFaces does, so while there is room for more faces the search
// returns regularly to small ones.
void vexaSetDynamicalMinFaceSize(vexaCNN* d, const std::vector<FaceBox>& faces, int limit, float s) {
    const int32_t t = vexaGetTimePeriod(d->minFaceSizeTime);
    const bool raise = (t < d->minFaceSizeHold && !faces.empty()) ||
                       (t >= d->minFaceSizeHold && static_cast<int>(faces.size()) == d->maxFaces);
    if (raise) {
        int m = limit;
        for (const FaceBox& f : faces)
            m = std::min(m, f.width);
        // The new minimum is 81 percent of the narrowest face in processing pixels, which leaves
        // it room to shrink. With s = 0.1875 a 400-pixel face gives 75 * 0.81 = 60.75, so 60; a
        // tenth of detectWidth is the lower limit.
        const double raised = static_cast<double>(static_cast<float>(m) * s) * 0.81;
        d->minFaceSize = std::max(d->detectWidth / 10, static_cast<int>(raised));
    } else {
        d->minFaceSize = d->detectWidth / 10;
        // Restarts the hold time; the raising branch leaves the clock running, so a raised minimum
        // cannot last forever unless the set of faces stays full.
        d->minFaceSizeTime = FacesightClock::now();
    }
}

std::vector<cv::Rect> vexaScanHOGWindows(dlib::frontal_face_detector& hog, const cv::Mat& image,
                                         double adjust) {
    // The dlib view only points at the pixels, so this Mat has to outlive it. The view also
    // expects three 8-bit channels in BGR order.
    cv::Mat bgr = image.isContinuous() ? image : image.clone();
    dlib::cv_image<dlib::bgr_pixel> view(cvIplImage(bgr));
    std::vector<dlib::rectangle> found = hog(view, adjust);
    std::vector<cv::Rect> out;
    for (const auto& r : found)
        out.emplace_back(static_cast<int>(r.left()), static_cast<int>(r.top()),
                         static_cast<int>(r.right() - r.left()), static_cast<int>(r.bottom() - r.top()));
    return out;
}

// Picks the detection that starts furthest left, not the biggest or the surest; on a tie the first
// one wins. An empty result means that nothing was found.
std::vector<cv::Rect> vexaGetWindowByHOG(vexaCNN* d, const cv::Mat& image) {
    cv::Mat bgr = image.isContinuous() ? image : image.clone();
    dlib::cv_image<dlib::bgr_pixel> view(cvIplImage(bgr));
    std::vector<dlib::rectangle> found = d->hogDetector(view, 0.0);
    if (found.empty())
        return {};
    long bound = image.cols;
    const dlib::rectangle* best = nullptr;
    for (const auto& r : found) {
        if (r.left() < bound) {
            bound = r.left();
            best = &r;
        }
    }
    // Reached when each detection starts at or beyond the right edge: the answer is then one
    // rectangle of no size at that edge, unlike the empty list for no detection.
    if (!best)
        return {cv::Rect(image.cols, 0, 0, 0)};
    const long l = best->left(), r = best->right(), t = best->top(), b = best->bottom();
    return {cv::Rect(static_cast<int>(std::min(l, r)), static_cast<int>(std::min(t, b)),
                     static_cast<int>(std::labs(r - l)), static_cast<int>(std::labs(b - t)))};
}

std::vector<FaceBox> vexaDetectByHOG(vexaCNN* d, const cv::Mat& frame) {
    const double minFrac = static_cast<double>(std::max(d->minFaceSize, 1)) / d->detectWidth;
    // With minFaceSize 24 and detectWidth 240 the smallest face is a tenth of the frame; on a
    // 640-pixel frame that is 64 pixels, so the frame is enlarged by 80 / 64 = 1.25.
    const double scale = kHogFaceSize / (minFrac * frame.cols);
    cv::Mat work;
    if (std::fabs(scale - 1.0) < 1e-3)
        work = frame;
    else
        cv::resize(frame, work, cv::Size(), scale, scale, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::Mat bgr = work.isContinuous() ? work : work.clone();
    dlib::cv_image<dlib::bgr_pixel> view(cvIplImage(bgr));
    std::vector<dlib::rect_detection> found;
    d->hogDetector(view, found, kHogMinConfidence);
    std::vector<FaceBox> out;
    for (const auto& det : found) {
        const dlib::rectangle& r = det.rect;
        // The logistic function brings the open-ended confidence into 0..1; the lowest accepted
        // value of 0.75 becomes about 0.68.
        const float score = static_cast<float>(1.0 / (1.0 + std::exp(-det.detection_confidence)));
        // dlib rectangles include both edges, so 10 to 89 is 80 pixels wide. Dividing by scale
        // returns to frame pixels, and the width serves for both sides.
        const int side = static_cast<int>(std::lround((r.right() - r.left() + 1) / scale));
        out.emplace_back(static_cast<int>(std::lround(r.left() / scale)),
                         static_cast<int>(std::lround(r.top() / scale)), side, side, 0.0f, 1.0f, score);
    }
    std::stable_sort(out.begin(), out.end(), compareFaceByScore);
    return out;
}

cv::Rect vexaSmoothRect(const cv::Rect& a, const cv::Rect& b, int flag) {
    if (flag != 0)
        return b;
    auto mean = [](int p, int q) { return static_cast<int>(static_cast<float>(p + q) / 2.0f); };
    return cv::Rect(mean(a.x, b.x), mean(a.y, b.y), mean(a.width, b.width), mean(a.height, b.height));
}

std::vector<cv::Point2f> vexaToPoints(const std::vector<float>& v) {
    std::vector<cv::Point2f> out;
    // Written as k + 1 < size so that an odd last value is dropped and an empty vector does not
    // wrap around, as size() - 1 would.
    for (size_t k = 0; k + 1 < v.size(); k += 2)
        out.emplace_back(v[k], v[k + 1]);
    return out;
}

std::vector<cv::Point2f> vexaFloatToIntegerPoints(const std::vector<float>& v) {
    std::vector<cv::Point2f> out;
    // Halves are rounded away from zero, 2.5 to 3 and -2.5 to -3; the points remain floats.
    for (size_t k = 0; k + 1 < v.size(); k += 2)
        out.emplace_back(std::round(v[k]), std::round(v[k + 1]));
    return out;
}

int32_t facesightFaceDetectImpl(vexaCNN* d, const unsigned char* data, int32_t width,
                                int32_t height, int32_t stride, bool bgr) {
    try {
        const float s = width == d->detectWidth ? 1.0f
                                                : static_cast<float>(d->detectWidth) / static_cast<float>(width);
        const cv::Size procSize(static_cast<int>(static_cast<float>(width) * s),
                                static_cast<int>(static_cast<float>(height) * s));
        cv::Mat frame = facesightWrapFrame(data, width, height, stride, bgr);
        // At least 3 of the 256 cells must change: 2 / 256 = 0.0078 is below the limit, 3 / 256 =
        // 0.0117 is above it. A still scene repeats the last result however old it is.
        if (vexaPerfromMVD(d, frame) < 0.01f)
            return vexaSetFaceByPreviousResult(d);
        cv::Mat proc;
        if (s != 1.0f) {
            // A very flat frame can shrink to nothing: 1920x4 at s = 0.125 has a height of 0.5,
            // cut to 0, which cv::resize would reject.
            if (procSize.width <= 0 || procSize.height <= 0)
                return vexaSetFaceByPreviousResult(d);
            cv::resize(frame, proc, procSize, 0, 0, cv::INTER_LINEAR);
        } else {
            proc = frame;
        }
        const int32_t t = vexaGetTimePeriod(d->lastDetectTime);
        // Known faces and an empty result wait for different intervals; vexaSetPerformance changes
        // only the first.
        if ((d->faceCount > 0 && t < d->detectInterval) || (d->faceCount <= 0 && t < d->emptyDetectInterval))
            return vexaSetFaceByPreviousResult(d);

        std::vector<FaceBox> found;
        if (d->cascadeReady) {
            found = vexaRunCascade(d, proc);
        } else {
            // The HOG search runs on the full frame because it does its own scaling. Its boxes are
            // then brought to processing pixels, the unit the cascade branch and the
            // post-processing share.
            found = vexaDetectByHOG(d, frame);
            for (FaceBox& f : found) {
                f.x = static_cast<int>(static_cast<float>(f.x) * s);
                f.y = static_cast<int>(static_cast<float>(f.y) * s);
                f.width = f.height = static_cast<int>(static_cast<float>(f.width) * s);
            }
        }
        vexaPostProcessFaceDetection(d, found, s, procSize);
        vexaSetDynamicalMinFaceSize(d, found, width, s);
        // Saved before d->faces is overwritten, otherwise the previous result would be lost.
        d->previousFaces = d->faces;
        d->faces = found;
        publish(d);
        // Every entry is reset, since a face index may now stand for another face than before;
        // frames that repeat the old result keep their angles.
        d->faceAngles3D.assign(static_cast<size_t>(d->faceCount), cv::Vec3f(180.0f, 180.0f, 180.0f));
        // Taken after the work, so the interval counts from the end of a detection and its own
        // duration does not use it up.
        d->lastDetectTime = FacesightClock::now();
        return d->faceCount;
    } catch (const cv::Exception& e) {
        facesightLog("vexaFaceDetect: %s", e.what());
        return 0;
    }
}
