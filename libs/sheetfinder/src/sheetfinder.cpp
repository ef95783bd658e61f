// Corner search of libsheetfinder.
//
//   BGR frame -> grey -> Gaussian blur 5x5 -> Canny 15/50 (L1) -> dilate 5x5 x3 -> erode 5x5
//             -> outer contours, largest area first -> first contour whose Douglas-Peucker
//                polygon (epsilon 2 % of the perimeter) has four vertices
//             -> each corner moved onto the crossing of lines fitted to the Canny edge pixels
//                along its two sides
//
// The dilation closes the gaps that shadows and glare leave in a sheet's outline, so that
// the outline comes out as one contour; but it also pushes that contour 4 to 8 pixels out
// from the sheet's real edge, which the line fit takes back. Nothing here keeps state
// outside the handle, and every entry catches what OpenCV or the allocator may throw:
// callers are plain C.
#include "sheetfinder.h"
#include "sheetfinder_contours.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cannyL1.h"
#include "vexaDOC.h"

int32_t maxWidth = 0;
int32_t maxHeight = 0;

namespace {

using Contour = std::vector<cv::Point>;

constexpr double kCannyLow = 15.0;
constexpr double kCannyHigh = 50.0;
constexpr int kMorphSize = 5;
constexpr int kDilateIterations = 3;
constexpr double kApproxFactor = 0.02;

// Corner refinement: edge pixels are gathered within kBand pixels of each polygon side,
// leaving out kCornerShare of the side at either end, where the neighbouring sides' edges
// lie. A side needs edge pixels along kMinCoverage of its gathered length. A corner moves
// at most kMaxShift pixels, and only where its two sides cross at a clear angle.
constexpr int kBand = 10;
constexpr double kCornerShare = 0.15;
constexpr double kMinCoverage = 0.3;
constexpr double kMinSideLength = 20.0;
constexpr double kMaxShift = 16.0;
constexpr double kMinSine = 0.2;

struct Line
{
    cv::Point2d point;
    cv::Point2d direction; // unit length
};

// Fits a line to the edge pixels near the side from a to b. False when there are too few.
bool fitSide(const cv::Mat& edges, cv::Point a, cv::Point b, std::vector<cv::Point2f>& pixels, Line& line)
{
    const cv::Point2d from(a), d = cv::Point2d(b) - from;
    const double length = std::hypot(d.x, d.y);
    if (length < kMinSideLength)
        return false;
    const cv::Point2d t = d / length;
    const cv::Point2d n(-t.y, t.x);
    pixels.clear();
    const int first = static_cast<int>(std::ceil(kCornerShare * length));
    const int last = static_cast<int>(std::floor((1.0 - kCornerShare) * length));
    for (int s = first; s <= last; ++s) {
        const cv::Point2d base = from + t * static_cast<double>(s);
        for (int o = -kBand; o <= kBand; ++o) {
            const cv::Point2d q = base + n * static_cast<double>(o);
            const int x = cvRound(q.x), y = cvRound(q.y);
            if (x >= 0 && y >= 0 && x < edges.cols && y < edges.rows && edges.at<uchar>(y, x))
                pixels.emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
    }
    if (pixels.size() < 2 || static_cast<double>(pixels.size()) < kMinCoverage * (last - first + 1))
        return false;
    cv::Vec4f fit;
    cv::fitLine(pixels, fit, cv::DIST_HUBER, 0.0, 0.01, 0.01);
    line.direction = cv::Point2d(fit[0], fit[1]);
    line.point = cv::Point2d(fit[2], fit[3]);
    return true;
}

// Moves each corner that both of its sides vouch for onto their crossing; the others, and
// the order of the corners, stay as they are.
void refineCorners(const cv::Mat& edges, cv::Point (&quad)[4])
{
    Line lines[4];
    bool fitted[4];
    std::vector<cv::Point2f> pixels;
    for (int k = 0; k < 4; ++k)
        fitted[k] = fitSide(edges, quad[k], quad[(k + 1) % 4], pixels, lines[k]);

    cv::Point refined[4];
    for (int k = 0; k < 4; ++k) {
        refined[k] = quad[k];
        const int before = (k + 3) % 4; // the side that ends in corner k
        if (!fitted[before] || !fitted[k])
            continue;
        const Line& p = lines[before];
        const Line& q = lines[k];
        const double sine = p.direction.cross(q.direction);
        if (std::fabs(sine) < kMinSine)
            continue;
        const double along = (q.point - p.point).cross(q.direction) / sine;
        const cv::Point2d corner = p.point + p.direction * along;
        const cv::Point2d shift = corner - cv::Point2d(quad[k]);
        if (std::hypot(shift.x, shift.y) > kMaxShift)
            continue;
        const cv::Point rounded(cvRound(corner.x), cvRound(corner.y));
        if (rounded.x < 0 || rounded.y < 0 || rounded.x >= edges.cols || rounded.y >= edges.rows)
            continue;
        refined[k] = rounded;
    }
    for (int k = 0; k < 4; ++k)
        quad[k] = refined[k];
}

// OpenCV's contour area, taken as an absolute value; an empty contour has none.
double unorientedArea(const Contour& contour)
{
    return contour.empty() ? 0.0 : std::fabs(cv::contourArea(contour, false));
}

// Finds the first four-vertex polygon in area order. Returns false when there is none.
bool findQuad(const cv::Mat& bgr, cv::Point (&quad)[4])
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0.0, 0.0, cv::BORDER_REFLECT_101);

    // The same edge map as cv::Canny(grey, edges, 15.0, 50.0, 3, false), in a third of the time.
    cv::Mat edges;
    sheetfinder::cannyL1(grey, edges, cvFloor(kCannyLow), cvFloor(kCannyHigh));

    // Pixels outside the image never count: the morphology default border value.
    cv::Mat closed;
    const cv::Mat dilateKernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kMorphSize, kMorphSize));
    cv::dilate(edges, closed, dilateKernel, cv::Point(-1, -1), kDilateIterations, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
    const cv::Mat erodeKernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kMorphSize, kMorphSize));
    cv::erode(closed, closed, erodeKernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());

    std::vector<Contour> contours;
    cv::findContours(closed, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty())
        return false;

    // The order of compareContourAreas, with each area computed once rather than per
    // comparison (a textured desk gives many small contours).
    std::vector<double> areas(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i)
        areas[i] = unorientedArea(contours[i]);
    std::vector<std::size_t> order(contours.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&areas](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });

    Contour polygon;
    for (std::size_t index : order) {
        const Contour& contour = contours[index];
        const double epsilon = kApproxFactor * cv::arcLength(contour, true);
        cv::approxPolyDP(contour, polygon, epsilon, true);
        if (polygon.size() == 4) {
            for (int i = 0; i < 4; ++i)
                quad[i] = polygon[static_cast<std::size_t>(i)];
            refineCorners(edges, quad);
            return true;
        }
    }
    return false;
}

} // namespace

bool compareContourAreas(const std::vector<cv::Point>& a, const std::vector<cv::Point>& b)
{
    try {
        return unorientedArea(a) > unorientedArea(b);
    } catch (...) {
        return false;
    }
}

vexaDOC* vexaCreateSheetfinderDetector(void)
{
    try {
        return new vexaDOC();
    } catch (...) {
        return nullptr;
    }
}

int32_t vexaSheetfinderDetect(vexaDOC* handle, const unsigned char* image, int32_t width, int32_t height)
{
    return vexaSheetfinderDetectStride(handle, image, width, height, 0);
}

int32_t vexaSheetfinderDetectStride(vexaDOC* handle, const unsigned char* image, int32_t width, int32_t height,
                                    int32_t bytesPerLine)
{
    if (!handle || !image || width < 1 || height < 1 || bytesPerLine < 0)
        return 1;
    const std::size_t packed = static_cast<std::size_t>(width) * 3u;
    const std::size_t step = bytesPerLine == 0 ? packed : static_cast<std::size_t>(bytesPerLine);
    if (step < packed)
        return 1;

    try {
        // Wraps the caller's rows without copying them; the Mat never writes through them.
        const cv::Mat bgr(height, width, CV_8UC3, const_cast<unsigned char*>(image), step);
        cv::Point quad[4];
        if (!findQuad(bgr, quad))
            return 1;
        handle->clearDoc();
        int32_t* points = handle->allocDoc();
        for (int i = 0; i < 4; ++i) {
            points[i] = quad[i].x;
            points[4 + i] = quad[i].y;
        }
    } catch (...) {
        // An OpenCV error or an allocation failure: the handle keeps what it had (or, when
        // the new array itself could not be allocated, no corners at all).
    }
    return 1;
}

const int32_t* vexaGetDoc4Points(vexaDOC* handle)
{
    return handle ? handle->points() : nullptr;
}

void vexaDeleteSheetfinderDetector(vexaDOC* handle)
{
    delete handle;
}
