/*
 * Computes picture framing from zoom slots, person boxes and face points, using plain functions
 * that share no state. Slot offsets pass through presetTransformation into a picture rectangle,
 * and snapEdges adjusts that rectangle and the offsets together. Person boxes are merged by
 * framingBox, whose result targetTransformation turns into a rectangle of the same kind;
 * changeFactor and factorsAreSteady measure how far and how evenly such rectangles differ. Results
 * are mostly cut to whole pixels or percents by truncation.
 */
#include "EptzFraming.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "VexaGstGraphTypes.h"

namespace eptz {

int slotNumber(bool eptzOn, int sceneIndex, int selectedIndex)
{
    if (eptzOn || sceneIndex < 0) {
        return selectedIndex;
    }
    // With EPTZ off, scene 3 uses slot 258. Selected presets end at 254, so the two ranges cannot
    // collide.
    return 255 + sceneIndex;
}

bool slotIsValid(bool eptzOn, int sceneIndex, int selectedIndex)
{
    if (eptzOn || sceneIndex < 0) {
        return selectedIndex >= 0 && selectedIndex < 255;
    }
    return sceneIndex < kMaxScenes;
}

Transformation presetTransformation(int x, int y, int zoom, int width, int height)
{
    // Half of the extra size is taken off each offset to keep the zoom centred. For 1920 x 1080 at
    // zoom 150 and offsets 0, the result is 2880 x 1620 at (-480, -270).
    Transformation t;
    t.width = int(double(zoom * width) / 100.0);
    t.height = int(double(zoom * height) / 100.0);
    t.x = int(x - double((zoom - 100) * width) * 0.5 / 100.0);
    t.y = int(y - double((zoom - 100) * height) * 0.5 / 100.0);
    return t;
}

void limitOffsets(int width, int height, int& x, int& y)
{
    // A width of 1920 allows offsets from -1728 to 1728.
    const float maxX = float(9 * width) / 10.0f;
    const float maxY = float(9 * height) / 10.0f;
    if (float(x) < -maxX) {
        x = int(-maxX);
    } else if (float(x) > maxX) {
        x = int(maxX);
    }
    if (float(y) < -maxY) {
        y = int(-maxY);
    } else if (float(y) > maxY) {
        y = int(maxY);
    }
}

void snapEdges(Transformation& t, int& x, int& y, int zoom, int width, int height, double ratio)
{
    // The zoom is a divisor below, so zero must not get past this point.
    if (zoom <= 0) {
        return;
    }
    // dx and dy are the offsets that put the left and top edges at 0, and scaledW and scaledH
    // recover the frame size. At zoom 150 and width 1920, dx is 480; with ratio 0.02 the tolerance
    // is 57.6, so offset 450 (t.x = -30) snaps to 480 and t.x to 0.
    const double dx = double(zoom - 100) * width * 0.5 / 100.0;
    const double dy = double(zoom - 100) * height * 0.5 / 100.0;
    const double scaledW = t.width / (zoom / 100.0);
    const double scaledH = t.height / (zoom / 100.0);
    if (std::abs(double(t.x)) <= ratio * t.width) {
        t.x = 0;
        x = int(dx);
    }
    if (std::abs(double(t.y)) <= ratio * t.height) {
        t.y = 0;
        y = int(dy);
    }
    // This test sees the result of the left-edge snap, so the right edge wins when both are close.
    // In the same example it sets t.x to -960 and x to -480.
    if (std::abs(t.x + t.width - scaledW) <= ratio * t.width) {
        t.x = int(scaledW - t.width);
        x = int(dx - (t.width - scaledW));
    }
    if (std::abs(t.y + t.height - scaledH) <= ratio * t.height) {
        t.y = int(scaledH - t.height);
        y = int(dy - (t.height - scaledH));
    }
}

QRect framingBox(const QList<QRect>& persons)
{
    // With no persons these start values give a box of negative width, which targetTransformation
    // rejects unless its count is negative.
    int left = 999999999;
    int top = 999999999;
    int right = 0;
    int bottom = 0;
    for (const QRect& box : persons) {
        left = std::min(left, box.x());
        right = std::max(right, box.x() + box.width());
        // A box 220 wide has a head unit of about 100. At y = 100 and height 600 it is framed from
        // about 50 to 300, leaving out the lower body. The bottom is counted from the clamped top,
        // so clamping at 0 does not shrink the box.
        const double d = box.width() / 2.2;
        double boxTop = 0.0;
        double boxBottom = 0.0;
        if (box.height() <= 2.5 * d) {
            boxTop = std::max(0.0, box.y() - (box.height() - d) * 0.5);
            boxBottom = boxTop + box.height();
        } else {
            boxTop = std::max(0.0, box.y() - d * 0.5);
            boxBottom = boxTop + 2.5 * d;
        }
        if (boxBottom > bottom) {
            bottom = int(boxBottom);
        }
        if (top > boxTop) {
            top = int(boxTop);
        }
    }
    // QRect counts both corner points as inside, hence the 1 taken off to make the width right -
    // left.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool targetTransformation(QSize size, const QRect& box, int count, Transformation& target)
{
    const int W = size.width();
    const int H = size.height();
    if (W <= 0 || H <= 0) {
        return false;
    }
    if (count < 0) {
        target = Transformation{0, 0, W, H};
        return true;
    }
    const int left = std::max(0, box.left());
    const int top = std::max(0, box.top());
    const int w = box.right() - left + 1;
    const int h = box.bottom() - top + 1;
    if (w <= 0 || h <= 0) {
        return false;
    }
    // The tighter direction sets the zoom percentage. In a 1920 x 1080 frame, a 480 x 540 box at
    // (800, 300) allows 400 and 200, so s is 200 and the picture lands at (-1120, -600), with the
    // box centre at (960, 540).
    const int s = int(std::min(float(W) * 100.0f / float(w), float(H) * 100.0f / float(h)));
    Transformation t;
    t.width = s * W / 100;
    t.height = s * H / 100;
    t.x = W / 2 - w * s / 200 - left * s / 100;
    t.y = H / 2 - h * s / 200 - top * s / 100;
    // Covering the frame takes priority over centring: the same box at left 0 would give t.x =
    // 480, which becomes 0.
    if (t.x > 0) {
        t.x = 0;
    } else if (t.x + t.width < W) {
        t.x = W - t.width;
    }
    if (t.y > 0) {
        t.y = 0;
    } else if (t.y + t.height < H) {
        t.y = H - t.height;
    }
    target = t;
    return true;
}

double changeFactor(QSize size, const QRectF& a, const QRectF& b)
{
    const double areaB = b.width() * b.height();
    const double diagonal = std::sqrt(double(size.width()) * size.width() + double(size.height()) * size.height());
    if (areaB <= 0.0 || diagonal <= 0.0) {
        return 0.0; // nothing to compare with: no change is made
    }
    const double areaA = a.width() * a.height();
    const QPointF ca(a.x() + a.width() / 2.0, a.y() + a.height() / 2.0);
    const QPointF cb(b.x() + b.width() / 2.0, b.y() + b.height() / 2.0);
    const double distance = std::hypot(ca.x() - cb.x(), ca.y() - cb.y());
    // The area of b is the divisor, so argument order matters: a twice as large as b adds 1.0,
    // half as large only 0.5.
    return std::abs(1.0 - areaA / areaB) + distance / diagonal;
}

bool changeIsLarge(QSize size, const QRectF& a, const QRectF& b)
{
    return changeFactor(size, a, b) > 0.15;
}

bool factorsAreSteady(double f0, double f1, double f2, double f3)
{
    // Factors 0.3, 0.3, 0.4, 0.4 deviate by about 0.058 and pass; 0.2, 0.2, 0.4, 0.4 give about
    // 0.115 and fail.
    const double m = (f0 + f1 + f2 + f3) * 0.25;
    const double sum = (f0 - m) * (f0 - m) + (f1 - m) * (f1 - m) + (f2 - m) * (f2 - m) + (f3 - m) * (f3 - m);
    return std::sqrt(sum / 3.0) <= 0.08;
}

namespace {
int distance(const QPoint& a, const QPoint& b)
{
    const int dx = a.x() - b.x();
    const int dy = a.y() - b.y();
    return int(std::sqrt(double(dx * dx + dy * dy)));
}
} // namespace

int mouthWidth(const VexaGstFaceLandmark& face)
{
    return distance(face.points[60], face.points[64]);
}

int mouthOpenPercent(const VexaGstFaceLandmark& face)
{
    const int width = mouthWidth(face);
    // -1 avoids a division by zero and stays distinct from 0, a closed mouth. Width 40 and opening
    // 10 give 25.
    if (width == 0) {
        return -1;
    }
    return distance(face.points[62], face.points[66]) * 100 / width;
}

QString folderStem(const QString& name)
{
    static const char* patterns[] = {"VID_[a-zA-Z0-9]{4}", "PID_[a-zA-Z0-9]{4}", "VEN_[a-zA-Z0-9]{4}",
                                     "DEV_[a-zA-Z0-9]{4}", "SUBSYS_[a-zA-Z0-9]{8}"};
    QString stem;
    // Fields are joined in pattern order, whatever their order in the name, and a missing one adds
    // nothing. "PID_3C4D&VID_1A2B" ends as "VID1A2BPID3C4D".
    for (const char* pattern : patterns) {
        const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
        stem += re.match(name).captured(0);
    }
    for (const QChar c : {QChar('&'), QChar('\\'), QChar('"'), QChar('{'), QChar('}'), QChar('-'), QChar('_'),
                          QChar('?'), QChar('#')}) {
        stem.remove(c);
    }
    return stem;
}

QString presetPictureFileName(const QString& deviceId)
{
    QString stem = folderStem(deviceId);
    if (stem.isEmpty()) {
        // Hex digits suit a file name, whereas Base64 text can contain "/".
        stem = QString::fromLatin1(QCryptographicHash::hash(deviceId.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return stem + QStringLiteral(".png");
}

} // namespace eptz
