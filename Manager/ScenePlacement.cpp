/*
 * Turns scene child placements, held as fractions of the output, into limited zooms, pixel
 * rectangles, text sizes and restored positions. A placement stores the box before zoom, and zoom
 * and quarter turns act about that box's centre, so the limit and the mixer rectangle both first
 * derive the zoomed corner from it. Rotate values 1 and 3 are the quarter turns; other values
 * count as unturned. Results depend on the arguments alone.
 */
#include "ScenePlacement.h"

#include <algorithm>
#include <cmath>

namespace placement {

bool isValidPlacement(float x, float y, float width, float height, float zoom)
{
    for (float value : {x, y, width, height, zoom}) {
        // A NaN x or y would pass the range test and the sign test below, since comparisons with
        // NaN are false.
        if (!std::isfinite(value) || std::abs(value) > 100.0f) {
            return false;
        }
    }
    return width > 0.0f && height > 0.0f && zoom > 0.0f;
}

void adjustLimitSize(float& x, float& y, float width, float height, float& zoom, int rotate, QSize output)
{
    const bool turned = rotate == 1 || rotate == 3;
    const float W = float(output.width());
    const float H = float(output.height());
    if (width <= 0.0f || height <= 0.0f || W <= 0.0f || H <= 0.0f) {
        return;
    }
    // The turned box is height * H * zoom pixels wide and width * W * zoom pixels high.
    const float a = turned ? H / W : 1.0f;
    const float b = turned ? W / H : 1.0f;
    // With both sides too large, the smaller zoom satisfies both limits. On 1920x1080 a turned
    // full-size child has a = 0.5625 and b = 1.78, so zoom 1 drops to 0.5625 and the turned box is
    // 1080 pixels high.
    if (zoom * width > a && zoom * height > b) {
        zoom = std::min(a / width, b / height);
    } else if (zoom * width > a) {
        zoom = a / width;
    } else if (zoom * height > b) {
        zoom = b / height;
    }
    const float zw = zoom * width;
    const float zh = zoom * height;
    float nx = (x + width / 2) - zw / 2;
    float ny = (y + height / 2) - zh / 2;
    // Distance between the zoomed box and the turned box, as fractions of the output.
    float dx = 0.0f;
    float dy = 0.0f;
    // nx and ny describe the unturned box, so its limits move by half the difference between the
    // sides; a negative value tightens the limit.
    if (turned) {
        const float A = W * width * zoom;
        const float B = H * height * zoom;
        dx = (A - B) / 2 / W;
        dy = (B - A) / 2 / H;
    }
    if (nx < -dx) {
        nx = -dx;
    }
    if (ny < -dy) {
        ny = -dy;
    }
    if (nx + zw > 1 + dx) {
        nx = 1 + dx - zw;
    }
    if (ny + zh > 1 + dy) {
        ny = 1 + dy - zh;
    }
    // Converts the zoomed corner back to the unzoomed one the caller stores.
    x = nx - width / 2 + zw / 2;
    y = ny - height / 2 + zh / 2;
}

QRect overlayRect(float x, float y, float width, float height, float zoom, int rotate, QSize output)
{
    float X = x;
    float Y = y;
    if (zoom != 1.0f) {
        X = float(double(x) + double(width) * 0.5 - double(zoom) * double(width) * 0.5);
        Y = float(double(y) + double(height) * 0.5 - double(zoom) * double(height) * 0.5);
    }
    const float W = float(output.width());
    const float H = float(output.height());
    int posX = int(X * W);
    int posY = int(Y * H);
    int w = int(W * width * zoom);
    int h = int(height * H * zoom);
    // On 1920x1080 a full-size child at zoom 0.5 gives (480, 270, 960, 540), and turned (690, 60,
    // 540, 960).
    if (rotate == 1 || rotate == 3) {
        posX = posX + w / 2 - h / 2;
        posY = posY - w / 2 + h / 2;
        std::swap(w, h);
    }
    return QRect(posX, posY, w, h);
}

int noDeviceTextSize(float width, float zoom, QSize output)
{
    return int(double(zoom) * (double(width) * ((double(output.width()) / 1920.0) * 15.0) * 4.0));
}

int noDeviceInitialTextSize(QSize output)
{
    return int(float(output.width()) / 1920.0f * 15.0f);
}

float snapLeftEdge(float x, float width)
{
    // The edges are added in single precision, as the record holds them.
    const double d = double(x + width) - 1.0;
    // Tested first, so the right edge wins when both are near: x 0.02 with width 0.96 gives 0.04,
    // not 0.
    if (std::abs(d) < 0.05) {
        return float(double(x) - d);
    }
    if (std::abs(x) < 0.05f) {
        return 0.0f;
    }
    return x;
}

bool layoutCell(int layout, int childNumber, QRectF* cell)
{
    struct Cell {
        int layout;
        int number;
        QRectF rect;
    };
    static const Cell cells[] = {
        {0, 1, QRectF(0, 0, 1, 1)},          {1, 1, QRectF(0, 0, 1, 1)},
        {1, 2, QRectF(0.75, 0.75, 0.25, 0.25)}, {2, 1, QRectF(0, 0, 1, 1)},
        {2, 3, QRectF(0, 0.75, 0.25, 0.25)},    {3, 1, QRectF(0, 0, 1, 1)},
        {3, 2, QRectF(0.75, 0.75, 0.25, 0.25)}, {3, 4, QRectF(0.75, 0, 0.25, 0.25)},
    };
    for (const Cell& c : cells) {
        if (c.layout == layout && c.number == childNumber) {
            *cell = c.rect;
            return true;
        }
    }
    // The caller's cell is left unchanged here.
    return false;
}

QRectF restoredPlacement(const QRectF& cell, bool live, QSize source, QSize output)
{
    const float cellX = float(cell.x());
    const float cellW = float(cell.width());
    const float height = float(cell.height());
    float width = height;
    // A live source of no size (or an output of none) keeps the cell's width rather than an
    // infinite or undefined one.
    if (live && source.width() > 0 && source.height() > 0 && output.width() > 0 && output.height() > 0) {
        // A 640x480 source in a full cell on 1920x1080 gets width 0.75 and x 0.125; a source wider
        // than the cell overhangs it equally on both sides.
        width = (float(source.width()) / float(source.height())) / (float(output.width()) / float(output.height()))
                * height;
    }
    const float x = cellX + (cellW - width) * 0.5f;
    return QRectF(double(x), cell.y(), double(width), double(height));
}

} // namespace placement
