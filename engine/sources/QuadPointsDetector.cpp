#include "QuadPointsDetector.h"

#include <algorithm>
#include <cmath>

#include "VexaGstLog.h"
#include "sheetfinder.h"

namespace Medora {

namespace {

constexpr const char* kTag = "QuadPointsDetector";

// Twice the signed area of the turn a -> b -> c; positive is clockwise on screen (y down).
qint64 turn(const QPoint& a, const QPoint& b, const QPoint& c)
{
    return static_cast<qint64>(b.x() - a.x()) * (c.y() - b.y()) - static_cast<qint64>(b.y() - a.y()) * (c.x() - b.x());
}

// True when top-left, top-right, bottom-right, bottom-left walk clockwise around a convex outline.
bool isClockwiseConvex(const VexaGstQuad& q)
{
    const QPoint ring[4] = {q.topLeft, q.topRight, q.bottomRight, q.bottomLeft};
    for (int i = 0; i < 4; ++i) {
        if (turn(ring[i], ring[(i + 1) % 4], ring[(i + 2) % 4]) <= 0)
            return false;
    }
    return true;
}

} // namespace

VexaGstQuad QuadPointsDetector::orderCorners(const QPoint (&points)[4])
{
    QPoint p[4] = {points[0], points[1], points[2], points[3]};
    std::sort(p, p + 4, [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    if (p[0].y() > p[1].y())
        std::swap(p[0], p[1]);
    if (p[2].y() > p[3].y())
        std::swap(p[2], p[3]);
    VexaGstQuad quad;
    quad.topLeft = p[0];
    quad.topRight = p[2];
    quad.bottomLeft = p[1];
    quad.bottomRight = p[3];
    if (isClockwiseConvex(quad))
        return quad;

    // Clockwise by angle around the centre (atan2 grows clockwise on screen), from top-left.
    double cx = 0.0, cy = 0.0;
    for (const QPoint& point : p) {
        cx += point.x() / 4.0;
        cy += point.y() / 4.0;
    }
    const QPoint topLeft = quad.topLeft;
    std::sort(p, p + 4, [cx, cy](const QPoint& a, const QPoint& b) {
        return std::atan2(a.y() - cy, a.x() - cx) < std::atan2(b.y() - cy, b.x() - cx);
    });
    const int start = static_cast<int>(std::find(p, p + 4, topLeft) - p);
    quad.topLeft = p[start % 4];
    quad.topRight = p[(start + 1) % 4];
    quad.bottomRight = p[(start + 2) % 4];
    quad.bottomLeft = p[(start + 3) % 4];
    return quad;
}

bool QuadPointsDetector::detect(const unsigned char* data, int width, int height, VexaGstQuad& quad)
{
    return detect(data, width, height, 0, quad);
}

bool QuadPointsDetector::detect(const unsigned char* data, int width, int height, int bytesPerLine,
                                VexaGstQuad& quad)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // A fresh handle per detection: a null corner pointer then means that nothing was found.
    vexaDOC* handle = vexaCreateSheetfinderDetector();
    if (!handle) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to init detector");
        return false;
    }
    vexaSheetfinderDetectStride(handle, data, width, height, bytesPerLine);
    const int32_t* points = vexaGetDoc4Points(handle);
    if (!points) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "no quad detected");
        vexaDeleteSheetfinderDetector(handle);
        return false;
    }
    const QPoint corners[4] = {QPoint(points[0], points[4]), QPoint(points[1], points[5]),
                               QPoint(points[2], points[6]), QPoint(points[3], points[7])};
    vexaDeleteSheetfinderDetector(handle);
    quad = orderCorners(corners);
    return true;
}

} // namespace Medora
