/*
 * Builds a photo in three float BGR layers: makeDesk paints the background, makeSheet paints the
 * flat page, and makeSheetPhoto warps that page onto four corners and blends it in. Lighting and
 * noise then act on the whole picture, and the conversion to 8 bits comes last, so rounding and
 * clipping happen once. One generator seeded from the scene feeds desk, light direction and noise
 * in that order, so an added or dropped draw changes what follows it for the same seed.
 * sheetCorners does the geometry without drawing, and its result is also the ground truth kept in
 * the photo.
 */
#include "SyntheticSheet.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace lumitest {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Wood-like grain: stripes along one direction whose phase wanders with smooth noise.
cv::Mat makeDesk(cv::Size size, bool texture, cv::RNG& rng)
{
    cv::Mat desk(size, CV_32FC3, cv::Scalar(58, 74, 98));
    if (!texture)
        return desk;
    // One random value per 64 pixels, 30x16 for a 1920x1080 frame, is enlarged to a smooth field.
    // The floor of 2 leaves something to interpolate between in very small frames.
    cv::Mat coarse(std::max(2, size.height / 64), std::max(2, size.width / 64), CV_32F);
    rng.fill(coarse, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::Mat wander;
    cv::resize(coarse, wander, size, 0, 0, cv::INTER_CUBIC);
    const double angle = rng.uniform(0.0, kPi);
    const double c = std::cos(angle), s = std::sin(angle);
    // About 27 pixels per stripe at a width of 1920; at 640 the quotient is only 9, so the floor
    // of 24 applies.
    const double period = std::max(24.0, size.width / 70.0);
    for (int y = 0; y < size.height; ++y) {
        auto* row = desk.ptr<cv::Vec3f>(y);
        const float* w = wander.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            // The smooth field bends the stripes by roughly 2.5 radians either way and also shifts
            // their brightness. The grain stays near 19 grey levels at most, well below the desk's
            // base colour.
            const double phase = 2.0 * kPi * (x * c + y * s) / period + 2.5 * w[x];
            const float grain = static_cast<float>(13.0 * std::sin(phase) + 6.0 * w[x]);
            row[x] += cv::Vec3f(grain * 0.6f, grain * 0.8f, grain);
        }
    }
    // Knots in the wood near the frame's corners, clear of the sheet: small outlines that
    // the finder has to pass over.
    const double r = 0.03 * size.height;
    const cv::Point2d spots[3] = {{0.07, 0.1}, {0.93, 0.12}, {0.9, 0.88}};
    for (const cv::Point2d& spot : spots) {
        const cv::Point centre(static_cast<int>(spot.x * size.width), static_cast<int>(spot.y * size.height));
        // Each knot draws its own angle, so the number of knots also decides which random values
        // the light and noise get.
        cv::ellipse(desk, centre, cv::Size(static_cast<int>(r * 1.6), static_cast<int>(r)), rng.uniform(0.0, 180.0),
                    0.0, 360.0, cv::Scalar(30, 38, 52), cv::FILLED, cv::LINE_AA);
    }
    return desk;
}

// The sheet in its own coordinates: off-white paper with a heading and lines of "text"
// well inside its border.
cv::Mat makeSheet(cv::Size size)
{
    cv::Mat sheet(size, CV_32FC3, cv::Scalar(226, 232, 236));
    const int margin = size.width / 8;
    // The floor of 2 keeps the loop below moving: a page under 60 pixels high would otherwise get
    // a step of 0 and never finish.
    const int lineHeight = std::max(2, size.height / 60);
    cv::rectangle(sheet, cv::Rect(margin, size.height / 8, size.width / 2, lineHeight * 2),
                  cv::Scalar(60, 50, 40), cv::FILLED);
    for (int y = size.height / 4; y < size.height - size.height / 6; y += lineHeight * 3) {
        // Varies the line ends without the generator. For a 763x540 page the first line, at y =
        // 135, loses 4995 % 190 = 55 pixels and is 518 long.
        const int length = size.width - 2 * margin - ((y * 37) % (size.width / 4));
        cv::rectangle(sheet, cv::Rect(margin, y, length, lineHeight), cv::Scalar(90, 85, 80), cv::FILLED);
    }
    return sheet;
}

} // namespace

std::array<cv::Point2d, 4> sheetCorners(const SheetScene& scene)
{
    const double h = scene.sheetHeight * scene.frame.height;
    const double w = scene.aspect * h;
    // A tilt of 0.2 makes the top edge 0.8 of the width and lifts it only 0.45 of the height above
    // the centre, not 0.5.
    const double far = 1.0 - scene.tilt;
    const std::array<cv::Point2d, 4> local = {
        cv::Point2d(-0.5 * w * far, -0.5 * h * (1.0 - 0.5 * scene.tilt)),
        cv::Point2d(0.5 * w * far, -0.5 * h * (1.0 - 0.5 * scene.tilt)),
        cv::Point2d(-0.5 * w, 0.5 * h),
        cv::Point2d(0.5 * w, 0.5 * h),
    };
    const double a = scene.rotationDeg * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const cv::Point2d centre((0.5 + scene.offset.x) * scene.frame.width, (0.5 + scene.offset.y) * scene.frame.height);
    std::array<cv::Point2d, 4> out;
    // Image y points down, so this matrix turns clockwise on screen: at 90 degrees (1, 0) goes to
    // (0, 1), below the centre.
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = centre + cv::Point2d(local[i].x * c - local[i].y * s, local[i].x * s + local[i].y * c);
    return out;
}

SheetPhoto makeSheetPhoto(const SheetScene& scene)
{
    return makeSheetPhoto(scene, sheetCorners(scene));
}

SheetPhoto makeSheetPhoto(const SheetScene& scene, const std::array<cv::Point2d, 4>& corners)
{
    cv::RNG rng(scene.seed);
    SheetPhoto photo;
    photo.corners = corners;

    cv::Mat image = makeDesk(scene.frame, scene.texture, rng);

    // Paper texture at about the drawn size, mapped onto the corners. Pixel i of the texture
    // covers [i - 0.5, i + 0.5], so its outer border is mapped onto the drawn corners.
    const cv::Size paper(std::max(32, static_cast<int>(scene.aspect * scene.sheetHeight * scene.frame.height)),
                         std::max(32, static_cast<int>(scene.sheetHeight * scene.frame.height)));
    // Must list the page's corners in the same order as photo.corners, since the two arrays are
    // paired by index. The scene's size sets only the texture's resolution here; the corners alone
    // decide where the page lands.
    const cv::Point2f from[4] = {{-0.5f, -0.5f}, {paper.width - 0.5f, -0.5f},
                                 {-0.5f, paper.height - 0.5f}, {paper.width - 0.5f, paper.height - 0.5f}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i)
        to[i] = cv::Point2f(static_cast<float>(photo.corners[i].x), static_cast<float>(photo.corners[i].y));
    const cv::Mat h = cv::getPerspectiveTransform(from, to);
    cv::Mat sheet, mask;
    cv::warpPerspective(makeSheet(paper), sheet, h, scene.frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    // A page of ones under the same warp gives each pixel's share of paper, with fractions along
    // the edges.
    cv::warpPerspective(cv::Mat(paper, CV_32F, cv::Scalar(1.0)), mask, h, scene.frame, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT);
    for (int y = 0; y < image.rows; ++y) {
        auto* out = image.ptr<cv::Vec3f>(y);
        const auto* in = sheet.ptr<cv::Vec3f>(y);
        const float* m = mask.ptr<float>(y);
        // The warped sheet already faded to black at its border, so it is added without another
        // factor m. At m = 0.25 the pixel is 0.75 desk plus a sheet value that is already a
        // quarter paper.
        for (int x = 0; x < image.cols; ++x)
            out[x] = out[x] * (1.0f - m[x]) + in[x];
    }

    if (scene.gradient) {
        // Light from one side: 1.1 at the lit corner down to 0.6 at the far one.
        const double a = rng.uniform(0.0, 2.0 * kPi);
        const double c = std::cos(a), s = std::sin(a);
        // Span and base scale the projection on the light direction to 0..1 over the frame. With
        // light along -x, base is -cols, so x = 0 gives t = 1 and the factor 0.6.
        const double span = std::abs(c) * image.cols + std::abs(s) * image.rows;
        const double base = std::min(0.0, c * image.cols) + std::min(0.0, s * image.rows);
        for (int y = 0; y < image.rows; ++y) {
            auto* row = image.ptr<cv::Vec3f>(y);
            for (int x = 0; x < image.cols; ++x) {
                const double t = (c * x + s * y - base) / span;
                row[x] *= static_cast<float>(1.1 - 0.5 * t);
            }
        }
    }
    if (scene.noiseSigma > 0.0) {
        cv::Mat noise(image.size(), CV_32FC3);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, scene.noiseSigma);
        image += noise;
    }
    // Rounds and saturates: lit paper at 236 * 1.1 = 259.6 becomes 255 instead of wrapping.
    image.convertTo(photo.bgr, CV_8UC3);
    return photo;
}

cv::Mat makeUniformFrame(cv::Size size, cv::Scalar bgr)
{
    return cv::Mat(size, CV_8UC3, bgr);
}

} // namespace lumitest
