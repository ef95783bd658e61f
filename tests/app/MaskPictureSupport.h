// The face sticker in a picture, for the tests that put the bundled catalogue's mask on the
// astronaut's face and look for it in the virtual camera's picture.
#pragma once

#include <QImage>
#include <QRectF>

namespace lumi::test {

// Pixels of the mask's purple (160, 32, 240), every second row and column, inside or outside a box.
inline int maskPurple(const QImage& image, const QRectF& box, bool inside)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (box.contains(x, y) != inside) {
                continue;
            }
            const QRgb c = image.pixel(x, y);
            count += qBlue(c) > 170 && qRed(c) > 100 && qRed(c) < 220 && qGreen(c) < 90 ? 1 : 0;
        }
    }
    return count;
}

// The face's box with 15 percent more on each side, where the mask may reach.
inline QRectF aroundFace(const QRectF& face)
{
    return face.adjusted(-face.width() * 0.15, -face.height() * 0.15, face.width() * 0.15, face.height() * 0.15);
}

} // namespace lumi::test
