/*
 * Stateless geometry for a four-cornered page in a picture of w by h pixels. One part sizes and
 * centres the output rectangle; another judges whether a detected quadrilateral is plausible and
 * whether it moved since the last one. Corner adaptation instead works on coordinates relative to
 * the picture, centred on 0.5. Functions returning false for unusable input leave their output
 * arguments unwritten.
 */
#include "KeystoneGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace keystone {

namespace {
double length(const QPoint& a, const QPoint& b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}
} // namespace

bool outputRect(const Quad& quad, int w, int h, int mode, int widthPercent, int heightPercent, int zoom, QRect& rect,
                double* scale)
{
    if (w <= 0 || h <= 0) {
        return false;
    }
    const double left = length(quad.topLeft, quad.bottomLeft);
    const double right = length(quad.topRight, quad.bottomRight);
    const double top = length(quad.topLeft, quad.topRight);
    const double bottom = length(quad.bottomLeft, quad.bottomRight);
    const double hAvg = (left + right) / 2.0;
    const double wAvg = (top + bottom) / 2.0;
    const double z = zoom / 100.0;
    double W = 0.0;
    double H = 0.0;
    // A page of A4's proportions (21 x 29.7) with its long side along one axis of the picture:
    // `picture` is the picture's extent and `side` the quadrilateral's average side along that
    // axis. False when that side is under a pixel.
    const auto page = [z](double picture, double side, double& longSide, double& shortSide) {
        if (side < 1.0) {
            return false;
        }
        // Both cases make the long side fill the picture before zoom. With a picture of 1080, a
        // side of 540 gives s = 2 and 540 * 2 = 1080; a side of 2160 gives s = 0.5, so f stays 1
        // and the picture's 1080 is used. The short side is then about 763.6.
        const double s = picture / side;
        const double f = std::max(1.0, s);
        const double long0 = s < 1.0 ? picture : side;
        const double short0 = long0 * 21.0 / 29.7;
        shortSide = short0 * f * z;
        longSide = long0 * f * z;
        return true;
    };
    if (mode == kDocumentVertical) {
        if (!page(h, hAvg, H, W)) {
            return false;
        }
    } else if (mode == kDocumentHorizontal) {
        if (!page(w, wAvg, W, H)) {
            return false;
        }
    } else if (mode == kCustom) {
        // Clamping keeps the size above zero and, before zoom, within the picture.
        const int pw = std::clamp(widthPercent, 1, 100);
        const int ph = std::clamp(heightPercent, 1, 100);
        W = pw * 0.01 * w * z;
        H = ph * 0.01 * h * z;
    } else {
        if (hAvg < 1.0 || wAvg < 1.0) {
            return false;
        }
        // The smaller factor keeps both sides inside the picture: averages of 800 x 600 in 1920 x
        // 1080 give min(1.8, 2.4) = 1.8, so 1440 x 1080 before zoom.
        const double k = std::min(h / hAvg, w / wAvg);
        W = wAvg * k * z;
        H = hAvg * k * z;
        // Written in this mode only, and without the zoom.
        if (scale) {
            *scale = k;
        }
    }
    // A zoom above 100 can make the offsets negative: a height of 2160 in a picture of 1080 gives
    // y = -540, so the overhang is equal on both sides.
    const int x = int((w - W) * 0.5);
    const int y = int((h - H) * 0.5);
    rect = QRect(x, y, int(W), int(H));
    return true;
}

// Only a crossing within both segments counts; (0, 0) stands for none.
QPointF intersection(const QPointF& a1, const QPointF& a2, const QPointF& b1, const QPointF& b2)
{
    QPointF point;
    if (QLineF(a1, a2).intersect(QLineF(b1, b2), &point) == QLineF::BoundedIntersection) {
        return point;
    }
    return QPointF(0, 0);
}

bool detectionUsable(const Quad& quad, int w, int h, double* diagonalSum)
{
    if (w <= 0 || h <= 0) {
        return false;
    }
    for (const QPoint& p : {quad.topLeft, quad.topRight, quad.bottomLeft, quad.bottomRight}) {
        // At 1920 x 1080 each corner must lie within x 288 to 1632 and y 54 to 1026.
        if (p.x() < 0.15 * w || p.x() > 0.85 * w || p.y() < 0.05 * h || p.y() > 0.95 * h) {
            return false;
        }
    }
    // The diagonals of a convex quadrilateral cross, while swapped or folded corners fail here.
    // The margin check above must come first: it keeps real crossings away from the origin, which
    // means no crossing.
    const QPointF cross = intersection(quad.topLeft, quad.bottomRight, quad.topRight, quad.bottomLeft);
    if (std::abs(cross.x()) < 1e-12 && std::abs(cross.y()) < 1e-12) {
        return false;
    }
    // At 1920 x 1080 the shortest side or diagonal allowed is 96 pixels.
    const double minLen = 0.05 * std::max(w, h);
    const double d1 = length(quad.topLeft, quad.bottomRight);
    const double d2 = length(quad.topRight, quad.bottomLeft);
    for (double side : {length(quad.topLeft, quad.topRight), length(quad.bottomLeft, quad.bottomRight), d1, d2,
                        length(quad.topLeft, quad.bottomLeft), length(quad.topRight, quad.bottomRight)}) {
        if (side < minLen) {
            return false;
        }
    }
    if (diagonalSum) {
        *diagonalSum = d1 + d2;
    }
    return d1 + d2 > 0.0;
}

bool documentMoved(const Quad& now, const Quad& last, int w, int h)
{
    const QPoint a[4] = {now.topLeft, now.topRight, now.bottomLeft, now.bottomRight};
    const QPoint b[4] = {last.topLeft, last.topRight, last.bottomLeft, last.bottomRight};
    // The width sets the tolerance for both axes: 1920 gives 16 pixels, compared with the sum of
    // the x and y shifts of a corner.
    const double cornerTolerance = w * 0.05 / 6.0;
    double ax = 0, ay = 0, bx = 0, by = 0;
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a[i].x() - b[i].x()) + std::abs(a[i].y() - b[i].y()) > cornerTolerance) {
            return true;
        }
        ax += a[i].x();
        ay += a[i].y();
        bx += b[i].x();
        by += b[i].y();
    }
    // Reached when no corner exceeded its tolerance. The centres, rounded to whole pixels, may
    // differ by 5% of each extent, 96 and 54 at 1920 x 1080.
    const int acx = int(std::floor(ax / 4.0 + 0.5));
    const int acy = int(std::floor(ay / 4.0 + 0.5));
    const int bcx = int(std::floor(bx / 4.0 + 0.5));
    const int bcy = int(std::floor(by / 4.0 + 0.5));
    return std::abs(acx - bcx) > w * 0.05 || std::abs(acy - bcy) > h * 0.05;
}

void adaptCorners(QPointF corners[4], double storedRatio, double ratio, bool widthSameSide)
{
    if (storedRatio <= 0.0 || ratio <= 0.0 || std::abs(storedRatio - ratio) <= 1e-7) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (widthSameSide) {
            corners[i].setY((corners[i].y() - 0.5) * ratio / storedRatio + 0.5);
        } else {
            corners[i].setX((corners[i].x() - 0.5) * storedRatio / ratio + 0.5);
        }
    }
}

// Exact comparison of all four corners, without the tolerance of documentMoved.
bool sameQuad(const Quad& a, const Quad& b)
{
    return a.topLeft == b.topLeft && a.topRight == b.topRight && a.bottomLeft == b.bottomLeft
           && a.bottomRight == b.bottomRight;
}

} // namespace keystone
