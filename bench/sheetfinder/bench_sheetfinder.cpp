// libsheetfinder against a plain OpenCV contour pipeline (grey, Gaussian blur, Canny 50/150,
// one dilation, the largest convex four-cornered contour) on the same generated 1920x1080
// document-camera photos (desk texture, sheet contrast, lighting, shadow, perspective, blur,
// noise and JPEG drawn from a seed), in the same run:
//   - success: the sheet found with every corner within 1 % of the frame diagonal; wrong:
//     something else reported as the sheet;
//   - milliseconds per frame in a tight loop (inputs ready before timing, a warm-up pass
//     left out, the two sides alternated round by round; median and the 10th and 90th
//     percentiles), on one OpenCV thread and on OpenCV's default threads;
//   - page faults per frame (minor faults: memory the call had to be given anew).
// The library runs as a caller keeping its handle would, and as the keystone detector does
// (a fresh handle per frame).
//
//   bench_sheetfinder [--rounds N] [--photos N]
//
// Targets: success at least the plain pipeline's, time at most 0.5 x the plain pipeline's.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "DeskScenes.h"
#include "sheetfinder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Quad = lumitest::Outline;
using lumitest::outlineError;

// The textbook document finder.
bool plainPipeline(const cv::Mat& bgr, Quad& quad)
{
    cv::Mat grey, edges;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0.0);
    cv::Canny(grey, edges, 50.0, 150.0);
    cv::dilate(edges, edges, cv::Mat());
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::sort(contours.begin(), contours.end(), [](const std::vector<cv::Point>& a, const std::vector<cv::Point>& b) {
        return std::fabs(cv::contourArea(a)) > std::fabs(cv::contourArea(b));
    });
    std::vector<cv::Point> polygon;
    for (const auto& contour : contours) {
        cv::approxPolyDP(contour, polygon, 0.02 * cv::arcLength(contour, true), true);
        if (polygon.size() == 4 && cv::isContourConvex(polygon)) {
            for (std::size_t k = 0; k < 4; ++k)
                quad[k] = cv::Point2d(polygon[k]);
            return true;
        }
    }
    return false;
}

bool readCorners(vexaDOC* handle, Quad& quad)
{
    const int32_t* points = vexaGetDoc4Points(handle);
    if (!points)
        return false;
    for (int i = 0; i < 4; ++i)
        quad[static_cast<std::size_t>(i)] = cv::Point2d(points[i], points[4 + i]);
    return true;
}

// A caller that keeps its handle. A miss leaves the last frame's corners in it, so a miss is
// told by corners that did not change (the photos differ).
struct KeptHandle
{
    vexaDOC* handle = vexaCreateSheetfinderDetector();
    Quad last{};
    ~KeptHandle() { vexaDeleteSheetfinderDetector(handle); }
    bool operator()(const cv::Mat& bgr, Quad& quad)
    {
        vexaSheetfinderDetect(handle, bgr.data, bgr.cols, bgr.rows);
        if (!readCorners(handle, quad) || quad == last)
            return false;
        last = quad;
        return true;
    }
};

bool freshHandle(const cv::Mat& bgr, Quad& quad)
{
    vexaDOC* handle = vexaCreateSheetfinderDetector();
    vexaSheetfinderDetect(handle, bgr.data, bgr.cols, bgr.rows);
    const bool found = readCorners(handle, quad);
    vexaDeleteSheetfinderDetector(handle);
    return found;
}

struct Side
{
    Side(const char* n, std::function<bool(const cv::Mat&, Quad&)> d)
        : name(n)
        , detect(std::move(d))
    {
    }
    const char* name;
    std::function<bool(const cv::Mat&, Quad&)> detect;
    std::vector<double> ms;
    long faults = 0;
    long calls = 0;
    int found = 0;
    int wrong = 0;
};

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One pass over the photos: the time of each call and, when asked, what it found.
void pass(Side& side, const std::vector<lumitest::DeskPhoto>& photos, bool record)
{
    for (const lumitest::DeskPhoto& photo : photos) {
        Quad quad;
        const long faults = minorFaults();
        const auto start = Clock::now();
        side.detect(photo.bgr, quad);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!record)
            continue;
        side.ms.push_back(ms);
        side.faults += minorFaults() - faults;
        ++side.calls;
    }
}

void score(Side& side, const std::vector<lumitest::DeskPhoto>& photos)
{
    for (const lumitest::DeskPhoto& photo : photos) {
        Quad quad;
        if (!side.detect(photo.bgr, quad))
            continue;
        if (outlineError(quad, photo.corners) <= 0.01 * std::hypot(photo.bgr.cols, photo.bgr.rows))
            ++side.found;
        else
            ++side.wrong;
    }
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

void report(const Side& s, std::size_t frames)
{
    std::printf("  %-26s %7.2f %7.2f %7.2f   %3d/%zu  %3d   %8.1f\n", s.name, percentile(s.ms, 0.5),
                percentile(s.ms, 0.1), percentile(s.ms, 0.9), s.found, frames, s.wrong,
                s.calls ? static_cast<double>(s.faults) / static_cast<double>(s.calls) : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int count = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--photos"))
            count = std::max(1, std::atoi(argv[i + 1]));
    }

    std::vector<lumitest::DeskPhoto> photos;
    lumitest::keepFreedMemory(true);
    for (int seed = 1; seed <= count; ++seed)
        photos.push_back(lumitest::makeDeskPhoto(static_cast<uint32_t>(1000 + seed), cv::Size(1920, 1080)));
    // Timing and page faults with the C library's usual memory behaviour.
    lumitest::keepFreedMemory(false);
    const int defaultThreads = cv::getNumThreads();

    bool met = true;
    for (int threads : {1, defaultThreads}) {
        cv::setNumThreads(threads);
        KeptHandle kept;
        Side library{"libsheetfinder (kept)", std::ref(kept)};
        Side fresh{"libsheetfinder (fresh)", freshHandle};
        Side plain{"plain OpenCV pipeline", plainPipeline};
        Side* sides[] = {&library, &fresh, &plain};
        for (Side* s : sides) {
            score(*s, photos);
            pass(*s, photos, false); // warm-up
        }
        for (int round = 0; round < rounds; ++round) {
            // Alternate which side goes first.
            if (round % 2 == 0) {
                for (Side* s : sides)
                    pass(*s, photos, true);
            } else {
                for (int k = 2; k >= 0; --k)
                    pass(*sides[k], photos, true);
            }
        }
        std::printf("%zu generated 1920x1080 photos x %d rounds, %d OpenCV thread(s)\n", photos.size(), rounds, threads);
        std::printf("  %-26s %7s %7s %7s   %7s %5s   %8s\n", "ms per frame", "median", "p10", "p90", "found", "wrong",
                    "faults");
        for (Side* s : sides)
            report(*s, photos.size());
        const double ratio = percentile(library.ms, 0.5) / percentile(plain.ms, 0.5);
        const bool fast = ratio <= 0.5, found = library.found >= plain.found && library.wrong == 0;
        std::printf("  library / plain time %.2f (target <= 0.5: %s); success %s the plain pipeline's, %d wrong (%s)\n\n",
                    ratio, fast ? "met" : "MISSED", library.found >= plain.found ? "at least" : "below", library.wrong,
                    found ? "met" : "MISSED");
        met = met && fast && found;
    }
    return met ? 0 : 1;
}
