// Corner search of libsheetfinder.
//
//   BGR frame -> grey -> shrunk to about 640 pixels across (area average) -> Gaussian blur 5x5
//     -> for each Canny threshold pair, strictest first, until a sheet is found:
//          edges -> one 3x3 dilation -> all contours -> four-cornered outlines (the contour's
//          Douglas-Peucker polygon, or its convex hull's) -> candidates
//     -> each candidate judged: size, convexity, corner angles, not running along the frame
//        edge, a lighter inside than outside all along each of its four sides, and an inside
//        that is mostly plain, lightly coloured paper
//     -> the largest candidate that passes
//     -> each side found again at full resolution (edge profiles across it, a robust line
//        fit), the corners moved onto the crossings of the fitted lines
//
// A textured desk gives Canny many edges and a strict threshold none of the page's weaker
// ones; trying several thresholds and judging each outline is what keeps desk grain, text
// blocks, monitors and windows out while still finding a sheet on a light desk. The work
// images live in the handle and are reused from call to call. Nothing here keeps state
// outside the handle, and every entry catches what OpenCV or the allocator may throw:
// callers are plain C.
#include "sheetfinder.h"
#include "sheetfinder_contours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Workspace.h"
#include "cannyL1.h"
#include "vexaDOC.h"

int32_t maxWidth = 0;
int32_t maxHeight = 0;


namespace {

using sheetfinder::Contour;
using sheetfinder::Quad;
using sheetfinder::Workspace;

// Work size: frames are shrunk by a whole factor to about this width or less.
constexpr int kWorkWidth = 640;
// Canny threshold pairs on the shrunk, blurred image, tried in this order.
constexpr int kThresholds[][2] = {{60, 150}, {30, 90}, {15, 45}};
constexpr double kApproxFactor = 0.02;

// Candidate tests (work-image pixels and grey levels).
constexpr double kMinAreaShare = 0.03;     // of the frame
constexpr double kMaxAreaShare = 0.97;
constexpr double kMinSide = 12.0;
constexpr double kMinAngle = 30.0;         // degrees, every corner
constexpr double kMaxAngle = 150.0;
constexpr double kBorderMargin = 6.0;      // a side this close to one frame edge runs along it
constexpr double kMinContrast = 8.0;       // inside lighter than outside, along each side
constexpr double kFarOutside[] = {10.0, 12.0, 14.0}; // beyond a printed rule, the paper again
constexpr double kSupportedShare = 0.75;   // of the points along a side
constexpr double kPaperShare = 0.25;       // of the inside that looks like the paper itself
constexpr double kMaxTint = 0.15;          // colourfulness (max - min) / max of the paper
constexpr int kInteriorGrid = 12;

// Side refinement at full resolution.
constexpr double kRefineEnds = 0.12;       // share of each side left out at either end
constexpr int kRefinePoints = 48;
constexpr double kMinEdgeStep = 4.0;       // grey levels per pixel

double cross(cv::Point2d a, cv::Point2d b)
{
    return a.x * b.y - a.y * b.x;
}

// Bilinear grey value of an 8-bit single-channel image, clamped at its border.
float sample(const cv::Mat& image, double x, double y)
{
    x = std::clamp(x, 0.0, image.cols - 1.0);
    y = std::clamp(y, 0.0, image.rows - 1.0);
    const int x0 = std::min(static_cast<int>(x), image.cols - 2 < 0 ? 0 : image.cols - 2);
    const int y0 = std::min(static_cast<int>(y), image.rows - 2 < 0 ? 0 : image.rows - 2);
    const int x1 = std::min(x0 + 1, image.cols - 1), y1 = std::min(y0 + 1, image.rows - 1);
    const double fx = x - x0, fy = y - y0;
    const uchar* r0 = image.ptr<uchar>(y0);
    const uchar* r1 = image.ptr<uchar>(y1);
    const double top = r0[x0] + fx * (r0[x1] - r0[x0]);
    const double bottom = r1[x0] + fx * (r1[x1] - r1[x0]);
    return static_cast<float>(top + fy * (bottom - top));
}

// BT.601 grey of one pixel of the caller's frame.
float greyAt(const cv::Mat& bgr, int x, int y)
{
    const uchar* p = bgr.ptr<uchar>(y) + 3 * x;
    return 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
}

float median(std::vector<float>& values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The shape tests: size, convexity, corner angles, and no side along the frame's edge.
bool plausibleShape(const Quad& q, cv::Size size)
{
    double area = 0.0;
    for (int i = 0; i < 4; ++i)
        area += cross(q[static_cast<std::size_t>(i)], q[static_cast<std::size_t>((i + 1) % 4)]);
    area = std::fabs(area) / 2.0;
    const double frame = static_cast<double>(size.area());
    if (area < kMinAreaShare * frame || area > kMaxAreaShare * frame)
        return false;

    int turns = 0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d a = q[static_cast<std::size_t>(i)];
        const cv::Point2d b = q[static_cast<std::size_t>((i + 1) % 4)];
        const cv::Point2d c = q[static_cast<std::size_t>((i + 2) % 4)];
        const cv::Point2d in = a - b, out = c - b;
        const double lin = std::hypot(in.x, in.y), lout = std::hypot(out.x, out.y);
        if (lin < kMinSide || lout < kMinSide)
            return false;
        const double angle = std::acos(std::clamp(in.dot(out) / (lin * lout), -1.0, 1.0)) * 180.0 / CV_PI;
        if (angle < kMinAngle || angle > kMaxAngle)
            return false;
        turns += cross(b - a, c - b) > 0.0 ? 1 : -1;

        // Both ends of a side near the same frame edge: the outline follows the frame, not a sheet.
        const double w = size.width - 1.0, h = size.height - 1.0;
        if ((a.x < kBorderMargin && b.x < kBorderMargin) || (a.y < kBorderMargin && b.y < kBorderMargin) ||
            (a.x > w - kBorderMargin && b.x > w - kBorderMargin) || (a.y > h - kBorderMargin && b.y > h - kBorderMargin))
            return false;
    }
    return turns == 4 || turns == -4;
}

// Outward unit normal of the side from a to b of an outline turning `orientation` (+1 or -1).
cv::Point2d outwardNormal(cv::Point2d a, cv::Point2d b, int orientation)
{
    const cv::Point2d d = b - a;
    const double length = std::hypot(d.x, d.y);
    const cv::Point2d n(d.y / length, -d.x / length);
    return orientation > 0 ? n : -n;
}

int orientationOf(const Quad& q)
{
    double area = 0.0;
    for (int i = 0; i < 4; ++i)
        area += cross(q[static_cast<std::size_t>(i)], q[static_cast<std::size_t>((i + 1) % 4)]);
    return area > 0.0 ? 1 : -1;
}

// The point at (u, v) of the outline taken as a bilinear patch: u runs from corner 0 to 1,
// v from side 0-1 to side 3-2.
cv::Point2d patchPoint(const Quad& q, double u, double v)
{
    const cv::Point2d top = q[0] + (q[1] - q[0]) * u;
    const cv::Point2d bottom = q[3] + (q[2] - q[3]) * u;
    return top + (bottom - top) * v;
}

// The contrast and content tests on the blurred work image (and the colour of the frame).
bool looksLikePaper(const Quad& q, const cv::Mat& blurred, const cv::Mat& bgr, double scale, Workspace& ws)
{
    const int orientation = orientationOf(q);
    // A sheet's edge is a step: the desk stays darker than the paper some way out. A ruled
    // frame printed on a page (a puzzle's grid, a table, a box of text) is a valley: a few
    // pixels beyond its rule the paper is as light as inside again.
    // Half way between the paper and the desk at the side where the two are darkest: under a
    // lighting gradient or a shadow the paper is nowhere darker than that, its print is.
    float paperFloor = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d a = q[static_cast<std::size_t>(i)];
        const cv::Point2d b = q[static_cast<std::size_t>((i + 1) % 4)];
        const cv::Point2d n = outwardNormal(a, b, orientation);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const int points = std::clamp(static_cast<int>(length / 4.0), 8, 48);
        int supported = 0;
        std::vector<float>& diffs = ws.values;
        std::vector<float>& middles = ws.outside;
        std::vector<float>& farDiffs = ws.farOutside;
        diffs.clear();
        middles.clear();
        farDiffs.clear();
        for (int k = 0; k < points; ++k) {
            const double t = 0.1 + 0.8 * (k + 0.5) / points;
            const cv::Point2d p = a + (b - a) * t;
            float in = 0.0f, out = 0.0f;
            for (double d : {3.0, 4.0, 5.0}) {
                in += sample(blurred, p.x - n.x * d, p.y - n.y * d);
                out += sample(blurred, p.x + n.x * d, p.y + n.y * d);
            }
            float far = 0.0f;
            for (double d : kFarOutside)
                far += sample(blurred, p.x + n.x * d, p.y + n.y * d);
            const float diff = (in - out) / 3.0f;
            const float farDiff = (in - far) / 3.0f;
            diffs.push_back(diff);
            farDiffs.push_back(farDiff);
            middles.push_back((in + out) / 6.0f);
            supported += diff >= kMinContrast && farDiff >= kMinContrast;
        }
        if (supported < kSupportedShare * points || median(diffs) < kMinContrast || median(farDiffs) < kMinContrast)
            return false;
        paperFloor = std::min(paperFloor, median(middles));
    }

    // The inside: a fair share of it the paper itself (print, however dense, leaves gaps), and
    // as a whole only lightly coloured (print is grey or black; a picture is a minority).
    int paperLike = 0;
    std::vector<float>& tints = ws.chroma;
    tints.clear();
    for (int j = 0; j < kInteriorGrid; ++j)
        for (int i = 0; i < kInteriorGrid; ++i) {
            const cv::Point2d p = patchPoint(q, 0.1 + 0.8 * (i + 0.5) / kInteriorGrid, 0.1 + 0.8 * (j + 0.5) / kInteriorGrid);
            paperLike += sample(blurred, p.x, p.y) >= paperFloor;
            const int x = std::clamp(static_cast<int>((p.x + 0.5) * scale), 0, bgr.cols - 1);
            const int y = std::clamp(static_cast<int>((p.y + 0.5) * scale), 0, bgr.rows - 1);
            const uchar* px = bgr.ptr<uchar>(y) + 3 * x;
            const int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
            tints.push_back(hi > 0 ? static_cast<float>(hi - lo) / static_cast<float>(hi) : 0.0f);
        }
    if (paperLike < kPaperShare * kInteriorGrid * kInteriorGrid)
        return false;
    return median(tints) <= kMaxTint;
}

// Four-cornered outlines among the contours: each contour's own polygon, or else its convex
// hull's (a sheet whose outline a shadow or a finger has dented).
void collectCandidates(Workspace& ws, cv::Size size)
{
    const double minArea = kMinAreaShare * size.area();
    for (const Contour& contour : ws.contours) {
        const cv::Rect box = cv::boundingRect(contour);
        if (static_cast<double>(box.area()) < minArea)
            continue;
        cv::approxPolyDP(contour, ws.polygon, kApproxFactor * cv::arcLength(contour, true), true);
        if (ws.polygon.size() != 4 || !cv::isContourConvex(ws.polygon)) {
            cv::convexHull(contour, ws.hull);
            cv::approxPolyDP(ws.hull, ws.polygon, kApproxFactor * cv::arcLength(ws.hull, true), true);
            if (ws.polygon.size() != 4)
                continue;
        }
        Quad q;
        for (std::size_t i = 0; i < 4; ++i)
            q[i] = cv::Point2d(ws.polygon[i]);
        if (plausibleShape(q, size))
            ws.candidates.push_back(q);
    }
}

double quadArea(const Quad& q)
{
    double area = 0.0;
    for (int i = 0; i < 4; ++i)
        area += cross(q[static_cast<std::size_t>(i)], q[static_cast<std::size_t>((i + 1) % 4)]);
    return std::fabs(area) / 2.0;
}

struct Line
{
    cv::Point2d point;
    cv::Point2d direction; // unit length
};

// Finds one side again at full resolution: across the side, at points along its middle,
// the place where the grey profile falls fastest going outward; a robust line through them.
bool refineSide(const cv::Mat& bgr, cv::Point2d a, cv::Point2d b, int orientation, double reach, Workspace& ws,
                Line& line)
{
    const cv::Point2d d = b - a;
    const double length = std::hypot(d.x, d.y);
    if (length < 8.0)
        return false;
    const cv::Point2d t = d / length;
    const cv::Point2d n = outwardNormal(a, b, orientation);
    const int span = static_cast<int>(std::ceil(reach));
    std::vector<cv::Point2f>& points = ws.edgePoints;
    points.clear();
    std::array<float, 128> profile{};
    const int count = 2 * span + 1;
    if (count + 2 > static_cast<int>(profile.size()))
        return false;
    for (int k = 0; k < kRefinePoints; ++k) {
        const double s = kRefineEnds + (1.0 - 2.0 * kRefineEnds) * (k + 0.5) / kRefinePoints;
        const cv::Point2d base = a + d * s;
        bool inside = true;
        // Profile from inside to outside, each value the mean of three pixels along the side.
        for (int o = -span - 1; o <= span + 1 && inside; ++o) {
            float sum = 0.0f;
            for (int along = -1; along <= 1; ++along) {
                const cv::Point2d p = base + n * static_cast<double>(o) + t * static_cast<double>(along);
                const int x = cvRound(p.x), y = cvRound(p.y);
                if (x < 0 || y < 0 || x >= bgr.cols || y >= bgr.rows) {
                    inside = false;
                    break;
                }
                sum += greyAt(bgr, x, y);
            }
            profile[static_cast<std::size_t>(o + span + 1)] = sum / 3.0f;
        }
        if (!inside)
            continue;
        int best = -1;
        float bestStep = 0.0f;
        for (int i = 1; i <= count; ++i) {
            const float step = (profile[static_cast<std::size_t>(i - 1)] - profile[static_cast<std::size_t>(i + 1)]) * 0.5f;
            if (step > bestStep) {
                bestStep = step;
                best = i;
            }
        }
        if (best < 0 || bestStep < kMinEdgeStep)
            continue;
        double offset = best - span - 1;
        if (best > 1 && best < count) {
            const float l = (profile[static_cast<std::size_t>(best - 2)] - profile[static_cast<std::size_t>(best)]) * 0.5f;
            const float r = (profile[static_cast<std::size_t>(best)] - profile[static_cast<std::size_t>(best + 2)]) * 0.5f;
            const double curvature = l - 2.0 * bestStep + r;
            if (curvature < 0.0)
                offset += std::clamp(0.5 * (l - r) / curvature, -0.5, 0.5);
        }
        const cv::Point2d edge = base + n * offset;
        points.emplace_back(static_cast<float>(edge.x), static_cast<float>(edge.y));
    }
    if (points.size() < kRefinePoints / 3)
        return false;
    cv::Vec4f fit;
    cv::fitLine(points, fit, cv::DIST_HUBER, 0.0, 0.01, 0.01);
    line.direction = cv::Point2d(fit[0], fit[1]);
    line.point = cv::Point2d(fit[2], fit[3]);
    return true;
}

// The candidate's corners in frame pixels, each moved onto the crossing of its two refined
// sides where both were found; the order stays that of the outline.
void refineCorners(const cv::Mat& bgr, const Quad& coarse, double scale, Workspace& ws, Quad& out)
{
    Quad q;
    for (std::size_t i = 0; i < 4; ++i)
        q[i] = cv::Point2d((coarse[i].x + 0.5) * scale - 0.5, (coarse[i].y + 0.5) * scale - 0.5);
    const int orientation = orientationOf(q);
    const double reach = 2.0 * scale + 4.0;
    Line lines[4];
    bool fitted[4];
    for (int k = 0; k < 4; ++k)
        fitted[k] = refineSide(bgr, q[static_cast<std::size_t>(k)], q[static_cast<std::size_t>((k + 1) % 4)],
                               orientation, reach, ws, lines[k]);
    for (int k = 0; k < 4; ++k) {
        out[static_cast<std::size_t>(k)] = q[static_cast<std::size_t>(k)];
        const int before = (k + 3) % 4;
        if (!fitted[before] || !fitted[k])
            continue;
        const double sine = cross(lines[before].direction, lines[k].direction);
        if (std::fabs(sine) < 0.2)
            continue;
        const double along = cross(lines[k].point - lines[before].point, lines[k].direction) / sine;
        const cv::Point2d corner = lines[before].point + lines[before].direction * along;
        const cv::Point2d shift = corner - q[static_cast<std::size_t>(k)];
        if (std::hypot(shift.x, shift.y) > 2.0 * reach)
            continue;
        if (corner.x < -0.5 || corner.y < -0.5 || corner.x > bgr.cols - 0.5 || corner.y > bgr.rows - 0.5)
            continue;
        out[static_cast<std::size_t>(k)] = corner;
    }
}

bool findQuad(const cv::Mat& bgr, Workspace& ws, Quad& found)
{
    const int scale = std::max(1, (std::max(bgr.cols, bgr.rows) + kWorkWidth - 1) / kWorkWidth);
    cv::cvtColor(bgr, ws.grey, cv::COLOR_BGR2GRAY);
    const cv::Mat* work = &ws.grey;
    if (scale > 1) {
        cv::resize(ws.grey, ws.small, cv::Size(bgr.cols / scale, bgr.rows / scale), 0.0, 0.0, cv::INTER_AREA);
        work = &ws.small;
    }
    cv::GaussianBlur(*work, ws.blurred, cv::Size(5, 5), 0.0, 0.0, cv::BORDER_REFLECT_101);
    const cv::Size size = ws.blurred.size();
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));

    for (const auto& threshold : kThresholds) {
        sheetfinder::cannyL1(ws.blurred, ws.edges, threshold[0], threshold[1]);
        cv::dilate(ws.edges, ws.dilated, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());
        cv::findContours(ws.dilated, ws.contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        ws.candidates.clear();
        collectCandidates(ws, size);
        std::sort(ws.candidates.begin(), ws.candidates.end(),
                  [](const Quad& a, const Quad& b) { return quadArea(a) > quadArea(b); });
        for (const Quad& candidate : ws.candidates) {
            if (looksLikePaper(candidate, ws.blurred, bgr, scale, ws)) {
                refineCorners(bgr, candidate, scale, ws, found);
                return true;
            }
        }
    }
    return false;
}

// OpenCV's contour area, taken as an absolute value; an empty contour has none.
double unorientedArea(const Contour& contour)
{
    return contour.empty() ? 0.0 : std::fabs(cv::contourArea(contour, false));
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
    if (!handle || !image || width < SHEETFINDER_MIN_SIDE || height < SHEETFINDER_MIN_SIDE || bytesPerLine < 0)
        return 1;
    const std::size_t packed = static_cast<std::size_t>(width) * 3u;
    const std::size_t step = bytesPerLine == 0 ? packed : static_cast<std::size_t>(bytesPerLine);
    if (step < packed)
        return 1;

    try {
        // Wraps the caller's rows without copying them; the Mat never writes through them.
        const cv::Mat bgr(height, width, CV_8UC3, const_cast<unsigned char*>(image), step);
        Quad quad;
        if (!findQuad(bgr, handle->workspace(), quad))
            return 1;
        handle->clearDoc();
        int32_t* points = handle->allocDoc();
        for (int i = 0; i < 4; ++i) {
            points[i] = cvRound(quad[static_cast<std::size_t>(i)].x);
            points[4 + i] = cvRound(quad[static_cast<std::size_t>(i)].y);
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
