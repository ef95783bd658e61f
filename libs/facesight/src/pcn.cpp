// The three-stage progressive calibration cascade: stage 1 scans an image pyramid and sorts
// candidates into upright and upside down, stage 2 sorts them into quarter turns, stage 3
// regresses the remaining angle; non-maximum suppression between the stages.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "facesight_internal.h"

namespace {

// Box correction of a window at (cx, cy) of size w: products in single precision, sums in
// double, conversions truncating toward zero.
struct Corrected {
    // Top left corner and side length of a square.
    int x, y, w;
};

// sn scales the side, while xn and yn shift the centre in units of the new side. With cx = 100, w
// = 40, sn = 1.5 and xn = 0.25 the side becomes 60, the shift 15 and x = 100 - 30 + 15 + 20 = 105.
Corrected correct(float cx, float cy, float w, float sn, float xn, float yn) {
    const float snw = sn * w;
    const float xw = sn * xn * w;
    const float yw = sn * yn * w;
    const float half = 0.5f * w;
    Corrected c;
    c.w = static_cast<int>(snw);
    c.x = static_cast<int>(static_cast<double>(cx) - 0.5 * static_cast<double>(snw) +
                           static_cast<double>(xw) + static_cast<double>(half));
    c.y = static_cast<int>(static_cast<double>(cy) - 0.5 * static_cast<double>(snw) +
                           static_cast<double>(yw) + static_cast<double>(half));
    return c;
}

// Tests the first and the last pixel of the square. The next stage cuts these boxes out of an
// image of the same size, and OpenCV throws for a rectangle that reaches outside.
bool accepted(const Corrected& c, const cv::Mat& img) {
    return xyValid(c.x, c.y, img) && xyValid(c.x + c.w - 1, c.y + c.w - 1, img);
}

// The angles compared here were set from the constants 0, 90, -90 and 180, so a tiny tolerance is
// enough.
bool angleIs(float angle, float value) { return std::fabs(angle - value) < 1e-7f; }

// The outputs come back in the order of names, which is why the stages can address them by fixed
// index.
std::vector<cv::Mat> runNet(cv::dnn::Net& net, const cv::Mat& input,
                            const std::vector<cv::String>& names) {
    cv::Mat blob = cv::dnn::blobFromImage(input, 1.0, cv::Size(), cv::Scalar(), false, false, CV_32F);
    net.setInput(blob, "", 1.0, cv::Scalar());
    std::vector<cv::Mat> outs;
    net.forward(outs, names);
    return outs;
}

// Value of a 4-dimensional output at channel c, row i, column j.
float at4(const cv::Mat& m, int c, int i, int j) {
    const int h = m.size[2], w = m.size[3];
    return m.ptr<float>()[(static_cast<size_t>(c) * h + i) * w + j];
}

} // namespace

bool xyValid(int x, int y, const cv::Mat& img) { return x >= 0 && x < img.cols && y >= 0 && y < img.rows; }

cv::Mat preprocessImg(const cv::Mat& img) {
    cv::Mat f;
    // Converted to float first, because an 8-bit subtraction would cut negative results to 0.
    img.convertTo(f, CV_32FC3);
    return f - cv::Scalar(104, 117, 123);
}

cv::Mat preprocessImg(const cv::Mat& img, int dim) {
    cv::Mat r;
    cv::resize(img, r, cv::Size(dim, dim), 0, 0, cv::INTER_LINEAR);
    return preprocessImg(r);
}

// scale is a divisor: 2 halves the image. If a side would shrink to nothing, an empty image is
// returned instead of letting cv::resize throw, and the loop in PCN_1 ends on it.
cv::Mat resizeImg(const cv::Mat& img, float scale) {
    cv::Mat r;
    const int w = static_cast<int>(static_cast<float>(img.cols) / scale);
    const int h = static_cast<int>(static_cast<float>(img.rows) / scale);
    if (w <= 0 || h <= 0)
        return cv::Mat(std::max(h, 0), std::max(w, 0), img.type());
    cv::resize(img, r, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    return r;
}

// Adds a black border of a fifth of the size, at most 100 pixels per side: 300 rows get 60 above
// and below, 640 get 100. Both sides are equal, so other functions recover the offset as half the
// size difference.
cv::Mat padImg(const cv::Mat& img) {
    const int row = std::min(static_cast<int>(img.rows * 0.2), 100);
    const int col = std::min(static_cast<int>(img.cols * 0.2), 100);
    cv::Mat out;
    cv::copyMakeBorder(img, out, row, row, col, col, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    return out;
}

bool compareFaceByScore(const FaceBox& a, const FaceBox& b) { return a.score > b.score; }

float IoU(const FaceBox& a, const FaceBox& b) {
    const int iw = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int ih = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Tested before multiplying, since two negative extents would give a positive area for boxes
    // that do not touch.
    const int inter = (iw < 0 || ih < 0) ? 0 : iw * ih;
    const int uni = a.width * a.height + b.width * b.height - inter;
    if (uni <= 0)
        return 0.0f;
    return static_cast<float>(inter) / static_cast<float>(uni);
}

float vexaIoU(const FaceBox& a, const FaceBox& b) { return IoU(a, b); }

float vexaRectIoU(const cv::Rect& a, const cv::Rect& b) {
    return IoU(FaceBox(a.x, a.y, a.width, a.height, 0, 0, 0), FaceBox(b.x, b.y, b.width, b.height, 0, 0, 0));
}

// Keeps the best box of each overlapping group. The caller's list is sorted in place by falling
// score, with equal scores keeping their order. A box already dropped does not suppress others.
// With local set, boxes compete only within the same pyramid scale.
std::vector<FaceBox> NMS(std::vector<FaceBox>& boxes, bool local, float threshold) {
    if (boxes.empty())
        return {};
    std::stable_sort(boxes.begin(), boxes.end(), compareFaceByScore);
    std::vector<bool> flagged(boxes.size(), false);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (flagged[i])
            continue;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (local && std::fabs(boxes[i].scale - boxes[j].scale) > 1e-7f)
                continue;
            if (IoU(boxes[i], boxes[j]) > threshold)
                flagged[j] = true;
        }
    }
    std::vector<FaceBox> out;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!flagged[i])
            out.push_back(boxes[i]);
    }
    return out;
}

// Moves boxes from the padded image to the caller's and drops those without area. A box in the
// border gets a negative position: x = 40 with a border of 60 becomes -20.
std::vector<FaceBox> TransformBoxes(const cv::Mat& img, const cv::Mat& imgPad,
                                    const std::vector<FaceBox>& boxes) {
    const int row = (imgPad.rows - img.rows) / 2;
    const int col = (imgPad.cols - img.cols) / 2;
    std::vector<FaceBox> out;
    for (const FaceBox& b : boxes) {
        if (b.width > 0 && b.height > 0)
            out.emplace_back(b.x - col, b.y - row, b.width, b.width, b.angle, b.scale, b.score);
    }
    return out;
}

// Slides a 24-pixel window over ever smaller copies of the image. It scans the image without its
// border but returns boxes in the padded image's coordinates, which the later stages use.
std::vector<FaceBox> PCN_1(const cv::Mat& img, const cv::Mat& imgPad, cv::dnn::Net& net, float thres,
                           int minFaceSize) {
    std::vector<FaceBox> result;
    const int row = (imgPad.rows - img.rows) / 2;
    const int col = (imgPad.cols - img.cols) / 2;
    const int netSize = 24;
    const int stride = 8;
    // The first scale makes the window cover about 1.4 times the smallest face: minFaceSize 30
    // gives 42 / 24 = 1.75, so 24 network pixels span 42 image pixels.
    float s = static_cast<float>(static_cast<int>(minFaceSize * 1.4)) / static_cast<float>(netSize);
    cv::Mat level = resizeImg(img, s);
    while (std::min(level.rows, level.cols) >= netSize) {
        std::vector<cv::Mat> outs = runNet(net, preprocessImg(level), {"cls_prob", "rotate_cls_prob", "bbox_reg_1"});
        const cv::Mat& cls = outs[0];
        const cv::Mat& rot = outs[1];
        const cv::Mat& reg = outs[2];
        const float w = netSize * s;
        const int rows = cls.size[2], cols = cls.size[3];
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j) {
                const float score = at4(cls, 1, i, j);
                if (score < thres)
                    continue;
                const float sn = at4(reg, 0, i, j), xn = at4(reg, 1, i, j), yn = at4(reg, 2, i, j);
                // Each output cell stands for a step of 8 pixels at this level: column 10 at scale
                // 1.75 starts at x = 140.
                const float cx = j * s * stride;
                const float cy = i * s * stride;
                Corrected c = correct(cx, cy, w, sn, xn, yn);
                // The border is added before the bounds test, so a face partly outside the picture
                // is still accepted.
                c.x += col;
                c.y += row;
                if (accepted(c, imgPad)) {
                    const float angle = at4(rot, 1, i, j) > 0.5f ? 0.0f : 180.0f;
                    result.emplace_back(c.x, c.y, c.w, c.w, angle, s, score);
                }
            }
        }
        level = resizeImg(level, 1.414f);
        // Leaves before the division below would meet zero rows.
        if (level.rows <= 0)
            break;
        // Taken from the real row count, because each resize truncates and repeated multiplication
        // by 1.414 would drift away from the true ratio.
        s = static_cast<float>(img.rows) / static_cast<float>(level.rows);
    }
    return result;
}

// Scores the candidates again and sorts them into quarter turns. img180 is img flipped top to
// bottom, so x stays and y becomes R - y - height: with R = 600, a box at y = 100 of height 50 is
// cut at 450. The candidates must lie inside img, which PCN_1 has checked.
std::vector<FaceBox> PCN_2(const cv::Mat& img, const cv::Mat& img180, cv::dnn::Net& net, float thres,
                           int dim, std::vector<FaceBox> faces) {
    if (faces.empty())
        return faces;
    const int R = img.rows;
    std::vector<cv::Mat> inputs;
    for (const FaceBox& f : faces) {
        cv::Rect crop = std::fabs(f.angle) >= 1e-7f ? cv::Rect(f.x, R - f.y - f.height, f.width, f.height)
                                                    : cv::Rect(f.x, f.y, f.width, f.height);
        const cv::Mat& src = std::fabs(f.angle) >= 1e-7f ? img180 : img;
        inputs.push_back(preprocessImg(src(crop), dim));
    }
    std::vector<FaceBox> result;
    for (size_t k = 0; k < faces.size(); ++k) {
        const FaceBox& f = faces[k];
        std::vector<cv::Mat> outs = runNet(net, inputs[k], {"cls_prob", "rotate_cls_prob", "bbox_reg_2"});
        const float score = outs[0].ptr<float>()[1];
        if (score < thres)
            continue;
        const float* r = outs[1].ptr<float>();
        // Index of the largest of the three turn scores; the lower index wins a tie.
        int cls = 0;
        for (int c = 1; c < 3; ++c) {
            if (r[c] > r[cls])
                cls = c;
        }
        const float* reg = outs[2].ptr<float>();
        const bool upright = std::fabs(f.angle) < 1e-7f;
        const float top = upright ? static_cast<float>(f.y) : static_cast<float>(R - f.y - f.width);
        Corrected c = correct(static_cast<float>(f.x), top, static_cast<float>(f.width), reg[0], reg[1], reg[2]);
        if (!accepted(c, img))
            continue;
        if (upright) {
            const float angle = cls == 0 ? 90.0f : (cls == 1 ? 0.0f : -90.0f);
            result.emplace_back(c.x, c.y, c.w, c.w, angle, f.scale, score);
        } else {
            // The flip keeps left and right, so both sideways classes mean the same as above and
            // just the middle one changes from 0 to 180.
            const float angle = cls == 0 ? 90.0f : (cls == 1 ? 180.0f : -90.0f);
            // The correction was made in the flipped image, so y is flipped back.
            result.emplace_back(c.x, R - c.y - c.w, c.w, c.w, angle, f.scale, score);
        }
    }
    return result;
}

// Scores each candidate in the view where it stands roughly upright and adds the remaining angle.
// img90 is img transposed, so x and y trade places; imgNeg90 is that image flipped top to bottom,
// so its y is K - x - width. With K = 800, a box at x = 100 of width 50 is cut at y = 650.
// Corrections are made in the view and then mapped back.
std::vector<FaceBox> PCN_3(const cv::Mat& img, const cv::Mat& img180, const cv::Mat& img90,
                           const cv::Mat& imgNeg90, cv::dnn::Net& net, float thres, int dim,
                           std::vector<FaceBox> faces) {
    if (faces.empty())
        return faces;
    const int R = img.rows;
    const int K = img.cols;
    std::vector<cv::Mat> inputs;
    for (const FaceBox& f : faces) {
        cv::Mat crop;
        if (angleIs(f.angle, 0.0f))
            crop = img(cv::Rect(f.x, f.y, f.width, f.height));
        else if (angleIs(f.angle, 90.0f))
            crop = img90(cv::Rect(f.y, f.x, f.height, f.width));
        else if (angleIs(f.angle, -90.0f))
            crop = imgNeg90(cv::Rect(f.y, K - f.x - f.width, f.width, f.height));
        else
            crop = img180(cv::Rect(f.x, R - f.y - f.height, f.width, f.height));
        inputs.push_back(preprocessImg(crop, dim));
    }
    std::vector<FaceBox> result;
    for (size_t k = 0; k < faces.size(); ++k) {
        const FaceBox& f = faces[k];
        std::vector<cv::Mat> outs = runNet(net, inputs[k], {"cls_prob", "rotate_reg_3", "bbox_reg_3"});
        const float score = outs[0].ptr<float>()[1];
        if (score < thres)
            continue;
        // The network's value counts in units of 45 degrees: 0.2 is a turn of 9 degrees.
        const float a = outs[1].ptr<float>()[0] * 45.0f;
        const float* reg = outs[2].ptr<float>();
        const float w = static_cast<float>(f.width);
        if (angleIs(f.angle, 0.0f)) {
            Corrected c = correct(f.x, f.y, w, reg[0], reg[1], reg[2]);
            if (accepted(c, img))
                result.emplace_back(c.x, c.y, c.w, c.w, a, f.scale, score);
        } else if (angleIs(f.angle, 90.0f)) {
            // The transposed view is a mirror image, in which turns run the other way, so a is
            // subtracted: 9 degrees gives 81. The same holds for the flipped view below, with 180
            // - a. The -90 view is mirrored twice, hence a is added there.
            Corrected c = correct(f.y, f.x, w, reg[0], reg[1], reg[2]);
            // Tested against the view itself, whose width and height are exchanged.
            if (accepted(c, img90))
                result.emplace_back(c.y, c.x, c.w, c.w, 90.0f - a, f.scale, score);
        } else if (angleIs(f.angle, -90.0f)) {
            Corrected c = correct(f.y, static_cast<float>(K - f.x - f.width), w, reg[0], reg[1], reg[2]);
            if (accepted(c, imgNeg90))
                result.emplace_back(K - c.y - c.w, c.x, c.w, c.w, a - 90.0f, f.scale, score);
        } else {
            Corrected c = correct(f.x, static_cast<float>(R - f.y - f.width), w, reg[0], reg[1], reg[2]);
            if (accepted(c, img180))
                result.emplace_back(c.x, R - c.y - c.w, c.w, c.w, 180.0f - a, f.scale, score);
        }
    }
    return result;
}

// Runs the stages on the image and returns boxes in its own coordinates. Stages 2 and 3 need the
// padded image and its three turned views, which must all come from the same padding, or the
// mapping between them breaks.
std::vector<FaceBox> vexaRunCascade(vexaCNN* d, const cv::Mat& img) {
    cv::Mat padded = padImg(img);
    cv::Mat upsideDown, quarter, oppositeQuarter;
    cv::flip(padded, upsideDown, 0);
    cv::transpose(padded, quarter);
    cv::flip(quarter, oppositeQuarter, 0);
    std::vector<FaceBox> boxes = PCN_1(img, padded, d->pcnNet1, 0.37f, d->minFaceSize);
    // The first two passes merge boxes within one scale and only when nearly identical, leaving
    // rivals for the stricter stages; the last compares all scales at a much lower overlap.
    boxes = NMS(boxes, true, 0.8f);
    boxes = PCN_2(padded, upsideDown, d->pcnNet2, 0.43f, 24, boxes);
    boxes = NMS(boxes, true, 0.8f);
    boxes = PCN_3(padded, upsideDown, quarter, oppositeQuarter, d->pcnNet3, 0.95f, 48, boxes);
    boxes = NMS(boxes, false, 0.3f);
    return TransformBoxes(img, padded, boxes);
}

// Resizes a rectangle about its centre and cuts it to size. A square at (10, 10) with side 40 and
// factor 2 in a 100 x 100 image would run from -10 to 70; the near corner moves to 1, leaving a
// side of 69.
cv::Rect vexaGetRectInSize(const cv::Rect& rect, const cv::Size& size, float factor) {
    const int cx = rect.x + rect.width / 2;
    const int cy = rect.y + rect.height / 2;
    const int nw = static_cast<int>(rect.width * factor);
    const int nh = static_cast<int>(rect.height * factor);
    int x1 = cx - nw / 2, y1 = cy - nh / 2, x2 = cx + nw / 2, y2 = cy + nh / 2;
    if (x1 < 0)
        x1 = 1;
    if (y1 < 0)
        y1 = 1;
    if (x2 >= size.width)
        x2 = size.width - 1;
    if (y2 >= size.height)
        y2 = size.height - 1;
    return cv::Rect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

// Middle of two angles in degrees along the shorter arc: 20 and 40 give 30, while 10 and 350 give
// 350 + 10 = 360 and not 180. The result is not brought back into a fixed range.
float vexaSmoothAngle(float a, float b) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    const float d = std::fmod(hi - lo, 360.0f);
    if (d < 180.0f)
        return lo + d / 2.0f;
    return hi + (360.0f - d) / 2.0f;
}

// Maps v linearly from one range to the other without clamping: from 0..10 to 0..100, 5 gives 50
// and 12 gives 120. fromLow and fromHigh must differ.
float vexaShiftValue(float v, float fromLow, float fromHigh, float toLow, float toHigh) {
    return (v - fromLow) / (fromHigh - fromLow) * (toHigh - toLow) + toLow;
}
