// Milliseconds per 1920x1080 frame for one libsheetfinder detection (create, detect, read
// the corners, delete: what the keystone quad detector does), against a plain OpenCV
// pipeline (grey, blur, Canny, findContours, approxPolyDP) on the same synthetic document
// photos in the same run. Both run on one thread unless --threads N is given.
//
//   bench_sheetfinder [--rounds N] [--threads N]
//
// Target: under 10 ms per frame on one core, and no slower than the plain pipeline.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "SyntheticSheet.h"
#include "sheetfinder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Quad = std::array<cv::Point2d, 4>;

// The textbook document finder, with the same thresholds as the library.
bool plainPipeline(const cv::Mat& bgr, Quad& quad)
{
    cv::Mat grey, edges;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0.0);
    cv::Canny(grey, edges, 15.0, 50.0, 3, false);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<double> areas(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i)
        areas[i] = std::fabs(cv::contourArea(contours[i]));
    std::vector<std::size_t> order(contours.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
    std::vector<cv::Point> polygon;
    for (std::size_t i : order) {
        cv::approxPolyDP(contours[i], polygon, 0.02 * cv::arcLength(contours[i], true), true);
        if (polygon.size() == 4) {
            for (std::size_t k = 0; k < 4; ++k)
                quad[k] = cv::Point2d(polygon[k]);
            return true;
        }
    }
    return false;
}

bool libraryDetection(const cv::Mat& bgr, Quad& quad)
{
    vexaDOC* handle = vexaCreateSheetfinderDetector();
    if (!handle)
        return false;
    vexaSheetfinderDetect(handle, bgr.data, bgr.cols, bgr.rows);
    const int32_t* points = vexaGetDoc4Points(handle);
    if (points) {
        for (int i = 0; i < 4; ++i)
            quad[static_cast<std::size_t>(i)] = cv::Point2d(points[i], points[4 + i]);
    }
    vexaDeleteSheetfinderDetector(handle);
    return points != nullptr;
}

double worstCornerError(const Quad& found, const Quad& drawn)
{
    std::array<int, 4> perm = {0, 1, 2, 3};
    double best = 1e300;
    do {
        double worst = 0.0;
        for (std::size_t i = 0; i < 4; ++i)
            worst = std::max(worst, cv::norm(found[i] - drawn[static_cast<std::size_t>(perm[i])]));
        best = std::min(best, worst);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

struct Result
{
    std::vector<double> ms;
    int found = 0;
    double worstError = 0.0;
};

// One pass over the photos: the time of each detection, and what it found.
template <typename Detect>
void pass(Detect detect, const std::vector<lumitest::SheetPhoto>& photos, Result& result)
{
    result.found = 0;
    result.worstError = 0.0;
    for (const lumitest::SheetPhoto& photo : photos) {
        Quad quad;
        const auto start = Clock::now();
        const bool ok = detect(photo.bgr, quad);
        result.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (ok) {
            ++result.found;
            result.worstError = std::max(result.worstError, worstCornerError(quad, photo.corners));
        }
    }
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

void report(const char* name, const Result& r, std::size_t frames)
{
    const double mean = std::accumulate(r.ms.begin(), r.ms.end(), 0.0) / static_cast<double>(r.ms.size());
    std::printf("%-22s %8.2f %8.2f %8.2f   %2d/%zu   %6.2f px\n", name, percentile(r.ms, 0.5), mean,
                percentile(r.ms, 0.9), r.found, frames, r.worstError);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 20;
    int threads = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--threads"))
            threads = std::max(1, std::atoi(argv[i + 1]));
    }
    cv::setNumThreads(threads);

    std::vector<lumitest::SheetPhoto> photos;
    uint32_t seed = 11;
    for (double turn : {-40.0, -20.0, 0.0, 20.0, 40.0}) {
        for (double tilt : {0.0, 0.25}) {
            lumitest::SheetScene scene;
            scene.rotationDeg = turn;
            scene.tilt = tilt;
            scene.seed = seed++;
            photos.push_back(lumitest::makeSheetPhoto(scene));
        }
    }

    // Warm both up (first-touch allocations, lazy initialisation), then interleave the rounds
    // so that both see the same machine state.
    Result warm;
    pass(libraryDetection, photos, warm);
    pass(plainPipeline, photos, warm);
    Result library, plain;
    for (int round = 0; round < rounds; ++round) {
        pass(libraryDetection, photos, library);
        pass(plainPipeline, photos, plain);
    }

    std::printf("%zu synthetic 1920x1080 document photos x %d rounds, %d OpenCV thread(s)\n\n", photos.size(), rounds,
                threads);
    std::printf("%-22s %8s %8s %8s   %5s   %9s\n", "ms per frame", "median", "mean", "p90", "found",
                "worst err");
    report("libsheetfinder", library, photos.size());
    report("plain OpenCV pipeline", plain, photos.size());
    const double ours = percentile(library.ms, 0.5);
    const double theirs = percentile(plain.ms, 0.5);
    std::printf("\nlibsheetfinder / plain: %.2f   target under 10 ms: %s   no slower than plain: %s\n",
                ours / theirs, ours < 10.0 ? "met" : "MISSED", ours <= theirs ? "met" : "MISSED");
    return 0;
}
