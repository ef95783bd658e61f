/*
 * Finds people by running OpenCV's HOG detector on a grey, possibly shrunken copy of the frame and
 * scaling the boxes back to frame pixels. All callers share one detector, one confidence and a
 * user count under a single lock. Init builds the detector, detection needs it, and the last
 * uninit destroys it.
 */
#include "vexahumandetect.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// Frames are scaled down to this width before detection: the detector's cost grows with the
// area, and people in a camera picture stay far above its 64 x 128 window at this size.
constexpr int kDetectWidth = 640;

std::mutex g_lock;
int g_users = 0;
float g_confidence = 0.0F;
std::unique_ptr<cv::HOGDescriptor> g_hog;
} // namespace

extern "C" {

int vexaHumanDectInit(int mode, const char* folder, float confidence)
{
    (void)mode;
    (void)folder;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_hog) {
        g_hog = std::make_unique<cv::HOGDescriptor>();
        g_hog->setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
    }
    // Shared by all users, so the latest init wins: after 0.5 and then 0.8, everyone filters at
    // 0.8.
    g_confidence = confidence;
    ++g_users;
    return 0;
}

int vexaHumanDetect(const unsigned char* pixels, int width, int height, int* count, float** boxes, void** extra,
                    int bgr)
{
    if (count) {
        *count = 0;
    }
    if (boxes) {
        *boxes = nullptr;
    }
    if (extra) {
        *extra = nullptr;
    }
    if (!pixels || width <= 0 || height <= 0 || !count || !boxes) {
        return -1;
    }
    // Held through the whole detection, so an uninit on another thread cannot destroy the detector
    // in use.
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_hog || g_users == 0) {
        return -1;
    }
    // Wraps the caller's pixels without copying; the cast is only for the constructor, as the
    // frame is just read.
    const cv::Mat frame(height, width, CV_8UC3, const_cast<unsigned char*>(pixels));
    cv::Mat grey;
    cv::cvtColor(frame, grey, bgr ? cv::COLOR_BGR2GRAY : cv::COLOR_RGB2GRAY);
    double scale = 1.0;
    if (width > kDetectWidth) {
        // A 1920 x 1080 frame gives scale 3 and is searched at 640 x 360.
        scale = static_cast<double>(width) / kDetectWidth;
        cv::resize(grey, grey, cv::Size(kDetectWidth, static_cast<int>(height / scale)), 0, 0, cv::INTER_AREA);
    }
    std::vector<cv::Rect> found;
    std::vector<double> weights;
    g_hog->detectMultiScale(grey, found, weights, 0.0, cv::Size(8, 8), cv::Size(16, 16), 1.05, 2.0, false);
    std::vector<cv::Rect> kept;
    for (size_t i = 0; i < found.size(); ++i) {
        // A box without a weight is kept.
        if (i >= weights.size() || weights[i] >= g_confidence) {
            kept.push_back(found[i]);
        }
    }
    if (kept.empty()) {
        return 0;
    }
    // From malloc, because vexaFreeHumanDetectData releases it with free.
    auto* out = static_cast<float*>(std::malloc(kept.size() * 4 * sizeof(float)));
    if (!out) {
        return -1;
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const cv::Rect& r = kept[i];
        // Boxes can reach past the picture, so clamp them: at scale 3, x -8 becomes 0, and a right
        // edge of 660 gives 1980, cut to 1920.
        out[i * 4 + 0] = static_cast<float>(std::max(0.0, r.x * scale));
        out[i * 4 + 1] = static_cast<float>(std::max(0.0, r.y * scale));
        out[i * 4 + 2] = static_cast<float>(std::min<double>(width, (r.x + r.width) * scale));
        out[i * 4 + 3] = static_cast<float>(std::min<double>(height, (r.y + r.height) * scale));
    }
    *boxes = out;
    *count = static_cast<int>(kept.size());
    return 0;
}

void vexaFreeHumanDetectData(float* boxes, void* extra)
{
    std::free(boxes);
    std::free(extra);
}

void vexaHumanDectUnInit(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A surplus uninit is ignored, so the count never drops below zero.
    if (g_users > 0 && --g_users == 0) {
        g_hog.reset();
    }
}

} // extern "C"
