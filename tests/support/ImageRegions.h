// Measures over a region of pictures, for tests that compare what a stage or the program made
// with the picture it started from.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdlib>

namespace lumi::test {

// Mean absolute difference of the colour channels of two pictures of one size over a region
// (in pixels, cut to the first picture), 0 to 255; not a number for an empty region, which
// fails every comparison.
inline double meanDifference(const QImage& a, const QImage& b, const QRect& region)
{
    const QRect r = region.intersected(a.rect());
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * r.width() * r.height());
}

} // namespace lumi::test
