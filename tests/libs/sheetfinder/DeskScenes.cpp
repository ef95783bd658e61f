/*
 * Paints artificial camera pictures for testing how well a sheet's outline is found: a sheet with
 * known corners, scenes without one, and a sheet cut by the frame. Each maker seeds one generator
 * and hands it by reference through the helpers, so adding, removing or moving a draw changes the
 * pictures that come after it. A background from makeDesk gets its contents through paste, then
 * photograph adds light and noise and finish converts to 8 bits. Until then pixels are floats that
 * may leave 0..255. outlineError measures a found outline against the drawn one.
 */
#include "DeskScenes.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumitest {

namespace {

constexpr double kPi = 3.14159265358979323846;


// x and y of every pixel, as float images.
void grids(cv::Size size, cv::Mat& x, cv::Mat& y)
{
    // A ramp along one row and one down a column, repeated over the frame, so x at row j and
    // column i is i and y is j.
    cv::Mat row(1, size.width, CV_32F), column(size.height, 1, CV_32F);
    for (int i = 0; i < size.width; ++i)
        row.at<float>(0, i) = static_cast<float>(i);
    for (int j = 0; j < size.height; ++j)
        column.at<float>(j, 0) = static_cast<float>(j);
    cv::repeat(row, size.height, 1, x);
    cv::repeat(column, 1, size.width, y);
}

// Smooth noise in -1..1: random values on a coarse grid, enlarged with cubic interpolation.
cv::Mat smoothNoise(cv::Size size, int cell, cv::RNG& rng)
{
    // The two extra cells keep the grid at least 2 by 2 even when a cell is larger than the image.
    // For 640x480 and a cell of 48 the grid is 15 wide and 12 high.
    cv::Mat coarse(std::max(2, size.height / cell + 2), std::max(2, size.width / cell + 2), CV_32F);
    rng.fill(coarse, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::Mat out;
    // Cubic interpolation can overshoot, so a few values may lie slightly outside -1..1.
    cv::resize(coarse, out, size, 0, 0, cv::INTER_CUBIC);
    return out;
}

// A colour of the given grey level with a tint (B, G, R factors around 1).
cv::Scalar tinted(double level, cv::Vec3d tint)
{
    // Level 100 with the tint 0.75, 0.95, 1.25 gives 75, 95, 125. A bright level can pass 255
    // here; the conversion to 8 bits clamps it later.
    return cv::Scalar(level * tint[0], level * tint[1], level * tint[2]);
}

// kTextures is the count and must stay last, and the names below must keep the same order because
// the value is their index. Plain and Wood must stay first, as makeSheetOffTheFrame draws only
// from the values 0 and 1.
enum Texture { Plain, Wood, Stripes, Fabric, kTextures };
const char* const kTextureNames[] = {"plain", "wood", "stripes", "fabric"};

// The desk: a base colour and a texture whose grey contrast is `contrast` levels peak to peak.
cv::Mat makeDesk(cv::Size size, double level, cv::Vec3d tint, Texture texture, double contrast, cv::RNG& rng)
{
    cv::Mat desk(size, CV_32FC3, tinted(level, tint));
    // Returns before any draw, so a plain desk leaves the generator as it was.
    if (texture == Plain)
        return desk;
    cv::Mat pattern;
    if (texture == Fabric) {
        // A fine weave of 3 pixel cells with a broader unevenness of 9 pixel cells. The weights
        // add up to 1, which keeps the pattern's range.
        pattern = smoothNoise(size, 3, rng) * 0.7 + smoothNoise(size, 9, rng) * 0.3;
    } else {
        cv::Mat x, y;
        grids(size, x, y);
        // Half a turn covers all directions, since stripes turned by 180 degrees run the same way
        // again.
        const double angle = rng.uniform(0.0, kPi);
        const double period = texture == Wood ? rng.uniform(14.0, 60.0) : rng.uniform(6.0, 40.0);
        // The phase grows by one full turn for each `period` pixels along the chosen direction:
        // with a period of 20 and an angle of 0, columns 0 and 20 have the same phase.
        cv::Mat phase = (x * std::cos(angle) + y * std::sin(angle)) * (2.0 * kPi / period);
        // Shifts the phase by up to about 2.5 radians, some 0.4 of a period, which bends the
        // straight lines into a wavy grain.
        if (texture == Wood)
            phase += smoothNoise(size, 48, rng) * 2.5;
        // With a magnitude of 1 polarToCart gives the cosine and sine of the whole phase image in
        // one call. Only the sine is used.
        cv::Mat magnitude(size, CV_32F, cv::Scalar(1.0)), c, s;
        cv::polarToCart(magnitude, phase, c, s);
        pattern = s;
        // The threshold turns the sine into 0 or 1, and the scaling into -1 or 1: hard-edged
        // stripes with the same range as the other patterns.
        if (texture == Stripes)
            cv::threshold(pattern, pattern, 0.0, 1.0, cv::THRESH_BINARY), pattern = pattern * 2.0 - 1.0;
    }
    // The pattern spans 2, so half the contrast gives the full contrast peak to peak: 20 levels
    // become plus and minus 10, then times the channel's tint so the texture keeps the desk's
    // colour.
    cv::Mat channels[3];
    for (int k = 0; k < 3; ++k)
        channels[k] = pattern * (0.5 * contrast * tint[k]);
    cv::Mat texture3;
    cv::merge(channels, 3, texture3);
    desk += texture3;
    // The upper bound of an integer uniform() is exclusive, so this is an even chance of 0 or 1.
    // The draw is made for wood only.
    if (texture == Wood && rng.uniform(0, 2)) {
        // A knot or two.
        for (int k = 0; k < 2; ++k) {
            const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
            // At a height of 480 this gives 12, so a knot has half axes of 24 and 12 pixels.
            const int r = std::max(3, size.height / 40);
            cv::ellipse(desk, centre, cv::Size(r * 2, r), rng.uniform(0.0, 180.0), 0, 360,
                        tinted(level * 0.6, tint), cv::FILLED, cv::LINE_AA);
        }
    }
    return desk;
}

// The printed side of a sheet in its own coordinates: paper, a heading, lines of text and
// sometimes a picture, inside a margin.
cv::Mat makePaper(cv::Size size, double level, cv::Vec3d tint, double ink, cv::RNG& rng)
{
    cv::Mat sheet(size, CV_32FC3, tinted(level, tint));
    // The lower limits keep the layout drawable on a very small sheet. For a sheet of 210 by 297
    // the margin is 23 and the line height 5, the heading starts at y = 33, and the text runs from
    // y = 58 in steps of 12.
    const int margin = std::max(3, size.width / 9);
    const int lineHeight = std::max(2, size.height / 55);
    const cv::Scalar inkColour = tinted(ink, cv::Vec3d(1.0, 1.0, 1.0));
    int y = size.height / 9;
    cv::rectangle(sheet, cv::Rect(margin, y, size.width / 2, lineHeight * 2), inkColour, cv::FILLED);
    y += lineHeight * 5;
    const bool picture = rng.uniform(0, 3) == 0;
    const int pictureEnd = y + size.height / 4;
    if (picture) {
        cv::rectangle(sheet, cv::Rect(margin, y, size.width / 3, size.height / 4),
                      cv::Scalar(rng.uniform(40, 200), rng.uniform(40, 200), rng.uniform(40, 200)), cv::FILLED);
    }
    for (; y < size.height - size.height / 8; y += lineHeight * 2 + lineHeight / 2) {
        // Lines level with the picture start to its right with half a margin between; below the
        // picture they go back to the left margin.
        const int left = picture && y < pictureEnd ? margin + size.width / 3 + margin / 2 : margin;
        // Leaves the right margin free and cuts off up to a quarter of the width for a ragged
        // edge. For a width of 210 a full line is 113 to 164 pixels long, and one beside the
        // picture 32 to 83.
        const int length = size.width - margin - left - rng.uniform(0, std::max(1, size.width / 4));
        if (length > 0)
            cv::rectangle(sheet, cv::Rect(left, y, length, lineHeight), inkColour, cv::FILLED);
    }
    return sheet;
}

// Pastes `content` (its outer border) onto the corners q0..q3 of `image` (top-left,
// top-right, bottom-right, bottom-left of the content).
void paste(cv::Mat& image, const cv::Mat& content, const std::array<cv::Point2d, 4>& q)
{
    // Whole coordinates are pixel centres, so the outer border of the content lies half a pixel
    // further out: 100 columns span -0.5 to 99.5. Mapping from 0 to cols - 1 would make the pasted
    // sheet larger than the corners given to the caller.
    const cv::Point2f from[4] = {{-0.5f, -0.5f},
                                 {content.cols - 0.5f, -0.5f},
                                 {content.cols - 0.5f, content.rows - 0.5f},
                                 {-0.5f, content.rows - 0.5f}};
    cv::Point2f to[4];
    // Corner i of the content goes to q[i], so both lists must run in the same order or the
    // content comes out turned, mirrored or crossed.
    for (int i = 0; i < 4; ++i)
        to[i] = cv::Point2f(static_cast<float>(q[static_cast<std::size_t>(i)].x),
                            static_cast<float>(q[static_cast<std::size_t>(i)].y));
    const cv::Mat h = cv::getPerspectiveTransform(from, to);
    cv::Mat warped, mask;
    cv::warpPerspective(content, warped, h, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    // Warping an image of ones the same way gives the coverage: 1 inside, 0 outside, and fractions
    // along the edge.
    cv::warpPerspective(cv::Mat(content.size(), CV_32F, cv::Scalar(1.0)), mask, h, image.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT);
    cv::Mat mask3, inverse;
    cv::Mat ms[3] = {mask, mask, mask};
    cv::merge(ms, 3, mask3);
    cv::subtract(cv::Scalar::all(1.0), mask3, inverse);
    // `warped` was blended with the black border during the warp, so it already carries the
    // coverage and must not be multiplied by the mask again. A pixel covered by a quarter, with
    // desk 100 and paper 240, gets 100 * 0.75 + 60 = 135.
    image = image.mul(inverse) + warped;
}

// Corners of a w x h rectangle turned by `turn` degrees and tilted (far side narrower),
// centred on `centre`: top-left, top-right, bottom-right, bottom-left.
std::array<cv::Point2d, 4> placeRectangle(cv::Point2d centre, double w, double h, double turn, double tilt)
{
    // For a tilt of 0.2 the top side is 0.8 w long and lies 0.45 h above the centre, while the
    // bottom side stays at full width 0.5 h below it. `centre` is thus the middle of the untilted
    // rectangle.
    const double far = 1.0 - tilt;
    const std::array<cv::Point2d, 4> local = {
        cv::Point2d(-0.5 * w * far, -0.5 * h * (1.0 - 0.5 * tilt)), cv::Point2d(0.5 * w * far, -0.5 * h * (1.0 - 0.5 * tilt)),
        cv::Point2d(0.5 * w, 0.5 * h), cv::Point2d(-0.5 * w, 0.5 * h)};
    const double a = turn * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    std::array<cv::Point2d, 4> out;
    // Turns about the origin before moving to the centre. As y points down in images, a positive
    // turn is clockwise on screen.
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = centre + cv::Point2d(local[i].x * c - local[i].y * s, local[i].x * s + local[i].y * c);
    return out;
}

// Light falling off across the frame, a soft shadow, blur, sensor noise and JPEG.
void photograph(cv::Mat& image, cv::RNG& rng, std::ostringstream& what, bool shadow)
{
    cv::Mat x, y;
    grids(image.size(), x, y);
    const double a = rng.uniform(0.0, 2.0 * kPi), c = std::cos(a), s = std::sin(a);
    // `base` is the smallest value of x * c + y * s over the frame and `span` its range, so the
    // fraction below runs from 0 to 1 for any direction. For light along -x in a 640 wide frame
    // base is -640, which gives 1 at x = 0 and 0 at x = 640.
    const double span = std::abs(c) * image.cols + std::abs(s) * image.rows;
    const double base = std::min(0.0, c * image.cols) + std::min(0.0, s * image.rows);
    const double fall = rng.uniform(0.0, 0.45);
    // The brightest edge gets a factor of 1.05; with the largest fall of 0.45 the opposite one
    // gets 0.60.
    cv::Mat light = 1.05 - fall * ((x * c + y * s - base) / span);
    what << " light-" << cvRound(fall * 100) << "%";
    if (shadow) {
        // The camera arm's or a hand's shadow: a soft dark blob over part of the frame.
        // Drawn and softened at an eighth of the size, then enlarged.
        const cv::Size coarse(std::max(8, image.cols / 8), std::max(8, image.rows / 8));
        cv::Mat blob(coarse, CV_32F, cv::Scalar(0.0));
        const cv::Point centre(rng.uniform(0, coarse.width), rng.uniform(0, coarse.height));
        // Integer divisors of 4 to 7 and 2 to 4: in a 640x480 frame the blob has half axes of 11
        // to 20 and 15 to 30 coarse pixels. Its centre may be near a border, so part of it can
        // fall outside.
        cv::ellipse(blob, centre, cv::Size(coarse.width / rng.uniform(4, 8), coarse.height / rng.uniform(2, 5)),
                    rng.uniform(0.0, 180.0), 0, 360, cv::Scalar(1.0), cv::FILLED);
        // The empty size lets OpenCV derive the kernel from sigma. For a coarse height of 60 sigma
        // is 2.4, about 19 pixels at full size.
        cv::GaussianBlur(blob, blob, cv::Size(), coarse.height / 25.0);
        cv::resize(blob, blob, image.size(), 0, 0, cv::INTER_LINEAR);
        const double depth = rng.uniform(0.15, 0.4);
        // A shadow scales the light instead of subtracting from it, so textures stay visible in
        // it: at depth 0.4 the core keeps 60% of the light.
        light = light.mul(1.0 - depth * blob);
        what << " shadow-" << cvRound(depth * 100) << "%";
    }
    cv::Mat l3;
    cv::Mat ls[3] = {light, light, light};
    cv::merge(ls, 3, l3);
    image = image.mul(l3);
    if (rng.uniform(0, 2)) {
        // Sigma follows the image width, so the blur looks alike at each size: 0.25 to 1 pixel at
        // 640 and 0.75 to 3 at 1920.
        const double sigma = rng.uniform(0.5, 2.0) * image.cols / 1280.0;
        cv::GaussianBlur(image, image, cv::Size(), std::max(0.3, sigma));
        what << " blur-" << sigma;
    }
    // Added after the blur, since sensor noise arises behind the lens and must stay sharp.
    const double noise = rng.uniform(1.0, 6.0);
    cv::Mat n(image.size(), CV_32FC3);
    rng.fill(n, cv::RNG::NORMAL, 0.0, noise);
    image += n;
    what << " noise-" << cvRound(noise);
}

void finish(const cv::Mat& image, cv::RNG& rng, std::ostringstream& what, DeskPhoto& photo)
{
    // Rounds and clamps to 0..255, so a float of 268 becomes 255 and one of -5 becomes 0.
    image.convertTo(photo.bgr, CV_8UC3);
    if (rng.uniform(0, 2)) {
        const int quality = rng.uniform(35, 96);
        std::vector<uchar> jpeg;
        // Encodes and decodes in memory, which leaves real compression artefacts in the pixels
        // without touching the disk. Quality runs from 35 to 95.
        cv::imencode(".jpg", photo.bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
        photo.bgr = cv::imdecode(jpeg, cv::IMREAD_COLOR);
        what << " jpeg-" << quality;
    }
    // Comes last, so that the JPEG note is part of the text.
    photo.description = what.str();
}

// A generator whose first draws do not follow the seed's neighbours.
cv::RNG seeded(uint32_t seed, uint32_t stream)
{
    // The seed sequence spreads neighbouring seeds apart, and `stream` gives each of the three
    // makers its own numbers for the same seed. The standard fixes the output of both classes, so
    // a seed gives the same state on every platform.
    std::seed_seq sequence{seed, stream, 0x5eedu};
    std::mt19937_64 mix(sequence);
    // Setting the lowest bit keeps the state from being zero, from which a multiply-with-carry
    // generator would yield only zeros.
    return cv::RNG(mix() | 1u);
}

cv::Size pickSize(cv::Size size, cv::RNG& rng)
{
    // A size with no area asks for a random one. The draw happens only then, so the same seed
    // gives a different scene when the caller sets the size.
    if (size.area() > 0)
        return size;
    // One in ten is 1920x1080, three in ten (1, 2 and 3) are 1280x720 and the other six 640x480.
    const int pick = rng.uniform(0, 10);
    return pick == 0 ? cv::Size(1920, 1080) : pick < 4 ? cv::Size(1280, 720) : cv::Size(640, 480);
}

// The factors are in B, G, R order as tinted() expects, so the first entry weakens blue and
// strengthens red.
cv::Vec3d deskTint(cv::RNG& rng)
{
    switch (rng.uniform(0, 4)) {
    case 0: return {0.75, 0.95, 1.25};  // wood
    case 1: return {1.0, 1.0, 1.0};     // grey
    case 2: return {1.15, 1.0, 0.85};   // blue-grey
    default: return {0.85, 1.05, 1.0};  // green felt
    }
}

} // namespace

// Asks malloc to hold on to freed memory, or sets it back to smaller limits. Blocks at or above
// the mmap threshold get a mapping of their own, which free() returns to the system at once;
// smaller ones come from the heap and can be reused. The settings apply to the whole process, so a
// caller that turns this on should turn it off again.
void keepFreedMemory(bool keep)
{
    const int threshold = keep ? 256 * 1024 * 1024 : 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, threshold);
    mallopt(M_TRIM_THRESHOLD, keep ? 1024 * 1024 * 1024 : 128 * 1024);
    // The smaller limits act only on later calls, so memory already held is handed back here.
    if (!keep)
        malloc_trim(0);
}

DeskPhoto makeDeskPhoto(uint32_t seed, cv::Size size)
{
    cv::RNG rng = seeded(seed, 1);
    size = pickSize(size, rng);
    std::ostringstream what;
    what << "seed " << seed << " " << size.width << "x" << size.height;

    const double paperLevel = rng.uniform(180.0, 245.0);
    // The desk is at least 30 levels darker than the paper, so the sheet has a visible edge. The
    // darkest paper, 180, still leaves a range of 30 to 150.
    const double deskLevel = rng.uniform(30.0, paperLevel - 30.0);
    const auto texture = static_cast<Texture>(rng.uniform(0, static_cast<int>(kTextures)));
    const double grain = rng.uniform(6.0, 26.0);
    what << " desk-" << cvRound(deskLevel) << "-" << kTextureNames[texture] << "-" << cvRound(grain) << " paper-"
         << cvRound(paperLevel);
    cv::Mat image = makeDesk(size, deskLevel, deskTint(rng), texture, grain, rng);

    // Width over height: A4 and US Letter each way round, then a landscape 85.6 by 54.
    const double aspects[] = {297.0 / 210.0, 210.0 / 297.0, 11.0 / 8.5, 8.5 / 11.0, 85.6 / 54.0};
    const double aspect = aspects[rng.uniform(0, 5)];
    const double turn = rng.uniform(-45.0, 45.0);
    const double tilt = rng.uniform(0.0, 0.3);
    DeskPhoto photo;
    // Draws a size and a place until the whole sheet fits, keeping shape, turn and tilt. From
    // attempt 21 on the share drops to 0.245..0.56, which makes a fit more likely. Nothing else
    // ends the loop.
    for (int attempt = 0;; ++attempt) {
        const double share = rng.uniform(0.35, 0.8) * (attempt > 20 ? 0.7 : 1.0);
        const double h = share * std::min(size.height, size.width);
        const double w = aspect * h;
        const cv::Point2d centre(size.width * rng.uniform(0.3, 0.7), size.height * rng.uniform(0.3, 0.7));
        photo.corners = placeRectangle(centre, w, h, turn, tilt);
        // The corners keep 3% of the shorter side away from the border, 14.4 pixels at 640x480, so
        // the outline is complete in the picture.
        const double margin = 0.03 * std::min(size.width, size.height);
        bool inside = true;
        for (const cv::Point2d& p : photo.corners)
            inside = inside && p.x > margin && p.y > margin && p.x < size.width - margin && p.y < size.height - margin;
        if (inside)
            break;
    }
    // The top side was shortened by the tilt, so dividing undoes that: a width of 300 with a tilt
    // of 0.2 has a top side of 240, and 240 / 0.8 is 300. The paper is then drawn at about the
    // size it has in the picture, and its text is neither much enlarged nor shrunk.
    const double w = cv::norm(photo.corners[1] - photo.corners[0]) / (1.0 - tilt);
    const double h = cv::norm(photo.corners[3] - photo.corners[0]);
    const cv::Vec3d paperTints[] = {{1.0, 1.0, 1.0}, {0.92, 0.98, 1.0}, {1.0, 0.99, 0.96}};
    const cv::Mat paper = makePaper(cv::Size(std::max(16, cvRound(w)), std::max(16, cvRound(h))), paperLevel,
                                    paperTints[rng.uniform(0, 3)], rng.uniform(20.0, 90.0), rng);
    paste(image, paper, photo.corners);
    what << " turn-" << cvRound(turn) << " tilt-" << tilt;
    // Two in five pictures get a shadow. Light, blur and noise do not move anything, so the
    // corners stored above remain true.
    photograph(image, rng, what, rng.uniform(0, 5) < 2);
    photo.hasSheet = true;
    finish(image, rng, what, photo);
    return photo;
}

DeskPhoto makeEmptyScene(EmptyScene kind, uint32_t seed, cv::Size size)
{
    // Unlike makeDeskPhoto this takes the size as given, so the caller must pass one that is not
    // empty.
    cv::RNG rng = seeded(seed, 2);
    std::ostringstream what;
    what << "seed " << seed << " " << size.width << "x" << size.height;
    DeskPhoto photo;
    cv::Mat image;
    // The desk, monitor and window cases only paint `image` and leave the light, noise and
    // conversion to the code after the switch. Noise returns on its own. No case sets hasSheet or
    // corners, so they stay as DeskPhoto initialises them.
    switch (kind) {
    case EmptyScene::Desk: {
        const auto texture = static_cast<Texture>(rng.uniform(0, static_cast<int>(kTextures)));
        const double level = rng.uniform(30.0, 200.0);
        what << " empty desk-" << cvRound(level) << "-" << kTextureNames[texture];
        image = makeDesk(size, level, deskTint(rng), texture, rng.uniform(6.0, 26.0), rng);
        // A pen and a coin.
        const cv::Point2d c(size.width * rng.uniform(0.2, 0.8), size.height * rng.uniform(0.2, 0.8));
        // A long thin quadrilateral, 160 by 7.2 pixels at 640x480, with straight edges but far
        // from the shape of a sheet.
        const auto pen = placeRectangle(c, size.width * 0.25, size.height * 0.015, rng.uniform(-90.0, 90.0), 0.0);
        std::vector<cv::Point> penPoints;
        for (const auto& p : pen)
            penPoints.emplace_back(cvRound(p.x), cvRound(p.y));
        cv::fillConvexPoly(image, penPoints, cv::Scalar(30, 30, 160), cv::LINE_AA);
        cv::circle(image, cv::Point(rng.uniform(0, size.width), rng.uniform(0, size.height)), size.height / 30,
                   cv::Scalar(150, 170, 190), cv::FILLED, cv::LINE_AA);
        break;
    }
    case EmptyScene::Monitor: {
        what << " monitor";
        image = makeDesk(size, rng.uniform(60.0, 190.0), deskTint(rng), Plain, 0.0, rng);
        const cv::Point2d centre(size.width * rng.uniform(0.4, 0.6), size.height * rng.uniform(0.4, 0.6));
        // At 640x480 the largest screen is 360 high and 640 wide, so with its frame or off centre
        // it can reach past the picture; the warp cuts off what lies outside.
        const double h = size.height * rng.uniform(0.5, 0.75);
        const double turn = rng.uniform(-10.0, 10.0), tilt = rng.uniform(0.0, 0.15);
        // Bezel and screen share centre, turn and tilt, so the border stays even. It adds 0.04 of
        // the height in total, about 9.6 pixels on each side at a height of 480. The bezel is
        // pasted first because the screen covers its middle.
        const auto bezel = placeRectangle(centre, h * 16.0 / 9.0 + size.height * 0.04, h + size.height * 0.04, turn, tilt);
        const auto screen = placeRectangle(centre, h * 16.0 / 9.0, h, turn, tilt);
        paste(image, cv::Mat(cv::Size(64, 36), CV_32FC3, cv::Scalar(25, 25, 28)), bezel);
        // A colourful wallpaper, a few icons and a task bar.
        cv::Mat wall(cv::Size(640, 360), CV_32FC3);
        const cv::Vec3f from(rng.uniform(60, 255), rng.uniform(20, 120), rng.uniform(0, 80));
        const cv::Vec3f to(rng.uniform(100, 255), rng.uniform(0, 90), rng.uniform(80, 200));
        for (int y = 0; y < wall.rows; ++y)
            for (int x = 0; x < wall.cols; ++x) {
                // Runs diagonally from 0 at the top left to 0.998 at the bottom right.
                const float t = (x + y) / static_cast<float>(wall.cols + wall.rows);
                wall.at<cv::Vec3f>(y, x) = from * (1.0f - t) + to * t;
            }
        for (int k = 0; k < 8; ++k)
            cv::rectangle(wall, cv::Rect(20, 20 + k * 38, 26, 26), cv::Scalar(rng.uniform(100, 255), rng.uniform(100, 255), rng.uniform(0, 255)),
                          cv::FILLED);
        cv::circle(wall, cv::Point(420, 170), 90, cv::Scalar(rng.uniform(0, 120), rng.uniform(120, 255), rng.uniform(120, 255)),
                   cv::FILLED, cv::LINE_AA);
        cv::rectangle(wall, cv::Rect(0, 340, 640, 20), cv::Scalar(40, 40, 40), cv::FILLED);
        paste(image, wall, screen);
        break;
    }
    case EmptyScene::Window: {
        what << " window";
        const double wallLevel = rng.uniform(120.0, 200.0);
        // The wall is plain or fabric with equal chance; the contrast of 6 matters only for
        // fabric.
        image = makeDesk(size, wallLevel, cv::Vec3d(0.9, 1.0, 1.08), rng.uniform(0, 2) ? Plain : Fabric, 6.0, rng);
        const cv::Point2d centre(size.width * rng.uniform(0.35, 0.65), size.height * rng.uniform(0.35, 0.65));
        const double h = size.height * rng.uniform(0.45, 0.8);
        const double w = h * rng.uniform(0.7, 1.4);
        const double turn = rng.uniform(-8.0, 8.0), tilt = rng.uniform(0.0, 0.2);
        // Sky from deep blue at the top to pale at the horizon, clouds, a tree line.
        cv::Mat view(cv::Size(400, 400), CV_32FC3);
        const double deep = rng.uniform(0.0, 1.0);
        for (int y = 0; y < view.rows; ++y) {
            const float t = y / static_cast<float>(view.rows);
            // In B, G, R order: `deep` at 0 gives a top of 240, 170, 90 and at 1 the lighter 240,
            // 200, 140.
            const cv::Vec3f top(240, static_cast<float>(170 + 30 * deep), static_cast<float>(90 + 50 * deep));
            const cv::Vec3f horizon(250, 232, 205);
            for (int x = 0; x < view.cols; ++x)
                view.at<cv::Vec3f>(y, x) = top * (1.0f - t) + horizon * t;
        }
        for (int k = 0; k < 4; ++k)
            cv::ellipse(view, cv::Point(rng.uniform(0, 400), rng.uniform(30, 250)), cv::Size(rng.uniform(30, 80), rng.uniform(10, 25)),
                        0, 0, 360, cv::Scalar(245, 245, 245), cv::FILLED, cv::LINE_AA);
        // Blurs the sky before the trees and the frame are drawn, so the clouds are soft while the
        // bars keep their sharp edges.
        cv::GaussianBlur(view, view, cv::Size(), 3.0);
        if (rng.uniform(0, 2))
            cv::rectangle(view, cv::Rect(0, 330, 400, 70), cv::Scalar(40, 80, 45), cv::FILLED);
        // The frame: white bars around and across the panes.
        const int bar = 22;
        // A thick outline is centred on its line, so about half of the 22 pixels falls outside the
        // view and some 11 remain visible.
        cv::rectangle(view, cv::Rect(0, 0, 400, 400), cv::Scalar(238, 240, 240), bar);
        // Integer division gives a bar 14 wide starting at 193, which puts its middle at 200.
        cv::rectangle(view, cv::Rect(200 - bar / 3, 0, 2 * bar / 3, 400), cv::Scalar(238, 240, 240), cv::FILLED);
        if (rng.uniform(0, 2))
            cv::rectangle(view, cv::Rect(0, 200 - bar / 3, 400, 2 * bar / 3), cv::Scalar(238, 240, 240), cv::FILLED);
        paste(image, view, placeRectangle(centre, w, h, turn, tilt));
        break;
    }
    case EmptyScene::Noise: {
        image = cv::Mat(size, CV_32FC3);
        switch (rng.uniform(0, 3)) {
        case 0:
            what << " uniform noise";
            rng.fill(image, cv::RNG::UNIFORM, 0.0, 255.0);
            break;
        case 1:
            what << " grey noise";
            rng.fill(image, cv::RNG::NORMAL, 128.0, 40.0);
            break;
        default: {
            what << " smooth noise";
            cv::Mat channels[3];
            // Each channel has its own grid and cell size, so the colours run into each other
            // independently. Values lie around 28 to 228.
            for (auto& ch : channels)
                ch = smoothNoise(size, rng.uniform(4, 40), rng) * 100.0 + 128.0;
            cv::merge(channels, 3, image);
            break;
        }
        }
        // Noise goes straight to 8 bits, without falling light, shadow or JPEG.
        image.convertTo(photo.bgr, CV_8UC3);
        photo.description = what.str();
        return photo;
    }
    }
    photograph(image, rng, what, rng.uniform(0, 3) == 0);
    finish(image, rng, what, photo);
    return photo;
}

DeskPhoto makeSheetOffTheFrame(uint32_t seed, cv::Size size)
{
    cv::RNG rng = seeded(seed, 3);
    std::ostringstream what;
    what << "seed " << seed << " " << size.width << "x" << size.height << " off the frame";
    const double deskLevel = rng.uniform(30.0, 120.0);
    // Only plain or wood is drawn here. The desk is at most 120 and the paper at least 190, so the
    // visible part of the sheet stands out by 70 levels or more before the light is applied.
    cv::Mat image = makeDesk(size, deskLevel, deskTint(rng), static_cast<Texture>(rng.uniform(0, 2)), 10.0, rng);
    const double h = size.height * rng.uniform(0.8, 1.0);
    const double w = h * 297.0 / 210.0;
    // Centred so that one side of the sheet lies beyond one edge of the frame.
    const int side = rng.uniform(0, 4);
    cv::Point2d centre(size.width / 2.0, size.height / 2.0);
    // The centre is 0.3 w from the edge while the sheet reaches 0.5 w to each side, so about 0.2 w
    // lies outside: 122 pixels for a width of 611. In a narrow frame other sides can be cut too,
    // as a sheet 480 high is 679 wide.
    if (side == 0)
        centre.x = w * 0.3;
    else if (side == 1)
        centre.x = size.width - w * 0.3;
    else if (side == 2)
        centre.y = h * 0.3;
    else
        centre.y = size.height - h * 0.3;
    const cv::Mat paper = makePaper(cv::Size(cvRound(w), cvRound(h)), rng.uniform(190.0, 240.0), cv::Vec3d(1, 1, 1),
                                    rng.uniform(20.0, 60.0), rng);
    paste(image, paper, placeRectangle(centre, w, h, rng.uniform(-8.0, 8.0), 0.0));
    // Neither corners nor hasSheet is set, so the result does not claim a complete sheet.
    DeskPhoto photo;
    photograph(image, rng, what, false);
    finish(image, rng, what, photo);
    return photo;
}

// Tries the four starting corners in both directions, eight pairings in all, and returns the
// smallest of their errors. The two outlines may therefore start anywhere and run either way
// round, but both must list their corners in order along the outline.
double outlineError(const Outline& found, const Outline& drawn)
{
    double best = 1e300;
    for (int start = 0; start < 4; ++start)
        for (int direction : {1, -1}) {
            // The error of a pairing is its largest corner distance, so one misplaced corner
            // cannot be hidden by three good ones.
            double worst = 0.0;
            for (int i = 0; i < 4; ++i) {
                // The remainder of a negative number is negative in C++, hence the added 4: start
                // 0, direction -1 and i = 3 give -3, then 1.
                const int j = ((start + direction * i) % 4 + 4) % 4;
                worst = std::max(worst, cv::norm(found[static_cast<std::size_t>(i)] - drawn[static_cast<std::size_t>(j)]));
            }
            best = std::min(best, worst);
        }
    return best;
}

} // namespace lumitest
