// Face slimming: the jaw line is pulled toward two chords from the jaw ends to a chin apex
// by a piecewise-affine warp over a band of triangles around it; the face's jaw landmarks
// move with it.
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "facesight_common.h"
#include "facesight_internal.h"

namespace {

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
// 2 and 3.5 gives 4.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Takes the cross product of the two edges leaving t[0], which is twice the signed area. (0,0),
// (2,2), (4,4) gives 2*4 - 2*4 = 0. The products are taken in 64 bits.
bool degenerate(const std::vector<cv::Point>& t) {
    const long long ax = t[1].x - t[0].x, ay = t[1].y - t[0].y;
    const long long bx = t[2].x - t[0].x, by = t[2].y - t[0].y;
    return ax * by - ay * bx == 0;
}

} // namespace

// Solves for the parameter t along p1 to p2 at which the line through p3 and p4 is met. The lines
// are endless: t is not held to 0..1. With p1 (0,0), p2 (10,0), p3 (4,5), p4 (4,-5), d is -100, n
// is -40, t is 0.4 and the result is (4,0).
cv::Point vexaIntersection(cv::Point p1, cv::Point p2, cv::Point p3, cv::Point p4) {
    const int32_t d = (p4.y - p3.y) * (p2.x - p1.x) - (p4.x - p3.x) * (p2.y - p1.y);
    const int32_t n = (p4.y - p3.y) * (p3.x - p1.x) - (p4.x - p3.x) * (p3.y - p1.y);
    // d is a whole number, so this holds only for 0: parallel lines, or a pair whose two points
    // coincide. The caller then gets (0,0).
    if (std::abs(static_cast<double>(d)) < 1e-7)
        return cv::Point(0, 0);
    const float t = static_cast<float>(n) / static_cast<float>(d);
    return cv::Point(roundEven(p1.x + (p2.x - p1.x) * t), roundEven(p1.y + (p2.y - p1.y) * t));
}

// Appends without clearing, so a vector that is used again must be emptied first.
void vexaSetTri(std::vector<cv::Point>& tri, cv::Point a, cv::Point b, cv::Point c) {
    tri.push_back(a);
    tri.push_back(b);
    tri.push_back(c);
}

// Pushing both triangles together keeps src[k] and dst[k] a pair, which the warp relies on.
void vexaAdd2Tri(std::vector<std::vector<cv::Point>>& src, std::vector<std::vector<cv::Point>>& dst,
                 const std::vector<cv::Point>& s, const std::vector<cv::Point>& d) {
    src.push_back(s);
    dst.push_back(d);
}

void vexaAddPoint(std::vector<cv::Point>& a, std::vector<cv::Point>& b, std::vector<cv::Point>& c,
                  cv::Point pa, cv::Point pb, cv::Point pc) {
    a.push_back(pa);
    b.push_back(pb);
    c.push_back(pc);
}

// Fills E with the widened jaw points, T with where they go, F with their targets on the chords
// and O with fixed points on the far side. The vectors must come in empty, because T[i] and E[i]
// are read back by landmark index.
void vexaSetPt(vexaCNN* d, int j, std::vector<cv::Point>& E, std::vector<cv::Point>& T,
               std::vector<cv::Point>& F, std::vector<cv::Point>& O, float chinLift, float slimStrength) {
    // A face's block holds 68 x values followed by its y values.
    float* xs = d->landmarks + static_cast<size_t>(j) * FACESIGHT_LANDMARK_FLOATS;
    float* ys = xs + 68;
    const cv::Point c(static_cast<int>(xs[33]), static_cast<int>(ys[33]));
    for (int i = 0; i <= 16; ++i) {
        const cv::Point J(static_cast<int>(xs[i]), static_cast<int>(ys[i]));
        // Moves each jaw point a tenth further from landmark 33, so the band starts a little
        // outside the jaw: with J.x 100 and c.x 150, x becomes 95.
        E.emplace_back(J.x + roundEven((J.x - c.x) * 0.1), J.y + roundEven((J.y - c.y) * 0.1));
    }
    const cv::Point M(E[0].x + (E[16].x - E[0].x) / 2, E[0].y + (E[16].y - E[0].y) / 2);
    // chinLift 0 leaves the apex at E[8] and 1 puts it on M. With E[8].y 300, M.y 200 and 0.2, K.y
    // is 280.
    const cv::Point K(E[8].x + roundEven(chinLift * static_cast<float>(M.x - E[8].x)),
                      E[8].y + roundEven(chinLift * static_cast<float>(M.y - E[8].y)));
    for (int i = 0; i <= 16; ++i) {
        cv::Point t, f, o;
        // The jaw ends stay put, which closes the band to a single point at either end.
        if (i == 0 || i == 16) {
            t = f = o = E[i];
        } else {
            cv::Point foot;
            if (i == 8) {
                foot = K;
            } else {
                const cv::Point p1 = i < 8 ? E[0] : K;
                const cv::Point p2 = i < 8 ? K : E[16];
                const cv::Point dir = p2 - p1;
                // (dir.y, -dir.x) is at right angles to the chord, so the intersection is the foot
                // of the perpendicular from E[i].
                foot = vexaIntersection(p1, p2, E[i], E[i] + cv::Point(dir.y, -dir.x));
            }
            // slimStrength is the share of the way to the foot. With E.x 100, foot.x 120 and 0.25,
            // delta is 5, so T is 105, O is 85 and F stays 120.
            const cv::Point delta(roundEven(static_cast<float>(foot.x - E[i].x) * slimStrength),
                                  roundEven(static_cast<float>(foot.y - E[i].y) * slimStrength));
            t = E[i] + delta;
            o = E[i] - 3 * delta;
            f = foot;
        }
        vexaAddPoint(T, F, O, t, f, o);
        // Adds the shift of the widened point to the landmark itself, whose fraction is cut off. E
        // was completed in the loop above, so changing the landmarks here cannot disturb it.
        xs[i] = static_cast<float>(static_cast<int>(xs[i]) + (T[i].x - E[i].x));
        ys[i] = static_cast<float>(static_cast<int>(ys[i]) + (T[i].y - E[i].y));
    }
}

// Between neighbouring points lie an inner quad (E to F) and an outer one (O to E), each cut into
// two triangles. Source and target differ only in E becoming T; F and O stay fixed, so the warp
// meets the untouched picture at the band's borders. Note that O comes before F here, the reverse
// of vexaSetPt.
void vexaSetWeb(std::vector<std::vector<cv::Point>>& src, std::vector<std::vector<cv::Point>>& dst,
                std::vector<cv::Point> E, std::vector<cv::Point> T, std::vector<cv::Point> O,
                std::vector<cv::Point> F) {
    if (E.size() < 2)
        return;
    for (size_t i = 0; i + 1 < E.size(); ++i) {
        std::vector<cv::Point> s, d;
        vexaSetTri(s, E[i], E[i + 1], F[i + 1]);
        vexaSetTri(d, T[i], T[i + 1], F[i + 1]);
        vexaAdd2Tri(src, dst, s, d);
        s.clear();
        d.clear();
        vexaSetTri(s, O[i], O[i + 1], E[i + 1]);
        vexaSetTri(d, O[i], O[i + 1], T[i + 1]);
        vexaAdd2Tri(src, dst, s, d);
        // At i = 0 the points E, F and O coincide, so these two triangles would have no area.
        if (i >= 1) {
            s.clear();
            d.clear();
            vexaSetTri(s, E[i], F[i + 1], F[i]);
            vexaSetTri(d, T[i], F[i + 1], F[i]);
            vexaAdd2Tri(src, dst, s, d);
            s.clear();
            d.clear();
            vexaSetTri(s, O[i], E[i + 1], E[i]);
            vexaSetTri(d, O[i], T[i + 1], T[i]);
            vexaAdd2Tri(src, dst, s, d);
        }
    }
}

// Samples from W and writes to D, so a triangle never reads pixels an earlier one has already
// moved.
int32_t facesightFaceWarpImpl(vexaCNN* d, unsigned char* data, int32_t width, int32_t height, int32_t stride,
                              int j, float chinLift, float slimStrength) {
    const size_t step = stride == 0 ? static_cast<size_t>(cv::Mat::AUTO_STEP) : static_cast<size_t>(stride);
    cv::Mat picture(height, width, CV_8UC4, data, step);
    cv::Mat W, D;
    cv::cvtColor(picture, W, cv::COLOR_RGBA2BGR);
    D = W.clone();
    std::vector<cv::Point> E, T, F, O;
    vexaSetPt(d, j, E, T, F, O, chinLift, slimStrength);
    std::vector<std::vector<cv::Point>> srcTris, dstTris;
    vexaSetWeb(srcTris, dstTris, E, T, O, F);
    const cv::Rect frame(0, 0, width, height);
    for (size_t k = 0; k < srcTris.size(); ++k) {
        const std::vector<cv::Point>& s = srcTris[k];
        const std::vector<cv::Point>& t = dstTris[k];
        // A triangle without area has no affine map; leaving D as it is keeps the picture.
        if (degenerate(s) || degenerate(t))
            continue;
        const cv::Rect rs = cv::boundingRect(s), rd = cv::boundingRect(t);
        // A triangle that reaches outside the picture is skipped whole, since a cv::Mat cannot
        // give a view beyond its own bounds.
        if ((rs & frame) != rs || (rd & frame) != rd)
            continue;
        std::vector<cv::Point2f> s2, t2;
        std::vector<cv::Point> tInt;
        for (int c = 0; c < 3; ++c) {
            s2.emplace_back(static_cast<float>(s[c].x - rs.x), static_cast<float>(s[c].y - rs.y));
            t2.emplace_back(static_cast<float>(t[c].x - rd.x), static_cast<float>(t[c].y - rd.y));
            tInt.emplace_back(t[c].x - rd.x, t[c].y - rd.y);
        }
        const cv::Mat affine = cv::getAffineTransform(s2, t2);
        cv::Mat patch;
        cv::warpAffine(W(rs), patch, affine, rd.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
        cv::Mat mask = cv::Mat::zeros(rd.size(), CV_8UC3);
        cv::fillConvexPoly(mask, tInt, cv::Scalar(1, 1, 1), cv::LINE_AA, 0);
        // The mask is 1 in the triangle and 0 elsewhere. Where it is 1, a region pixel of 90
        // becomes 0 and then takes the patch's 140; where it is 0, it stays 90. Clearing first
        // also keeps pixels on shared edges from being summed twice.
        cv::multiply(patch, mask, patch);
        cv::Mat region = D(rd);
        cv::multiply(region, cv::Scalar(1, 1, 1) - mask, region);
        region += patch;
    }
    // The size and type already match, so the result goes straight into the caller's buffer. BGR
    // carries no alpha, so alpha becomes 255.
    cv::cvtColor(D, picture, cv::COLOR_BGR2RGBA);
    return 1;
}
