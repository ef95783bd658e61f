// libsheetfinder through its plain function interface: corners on synthetic document
// photos, the handle's life cycle and the inputs it must shrug off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "SyntheticSheet.h"
#include "sheetfinder.h"
#include "sheetfinder_contours.h"

namespace {

using Quad = std::array<cv::Point2d, 4>;

// Ties the detector's lifetime to the Handle, so a test that stops at a failed ASSERT still
// deletes it. unique_ptr does not call this for a null pointer.
struct HandleDeleter
{
    void operator()(vexaDOC* handle) const { vexaDeleteSheetfinderDetector(handle); }
};
using Handle = std::unique_ptr<vexaDOC, HandleDeleter>;

// A null handle is recorded as a failure but still returned, so the calling test goes on.
Handle makeHandle()
{
    Handle handle(vexaCreateSheetfinderDetector());
    EXPECT_NE(handle, nullptr);
    return handle;
}

// Corner i is made of points[i] and points[4 + i], so the second corner is (points[1], points[5]).
// The pointer must not be null; callers check it with ASSERT_NE first. The result is a copy that
// later detections cannot change.
Quad toQuad(const int32_t* points)
{
    Quad quad;
    for (int i = 0; i < 4; ++i)
        quad[static_cast<std::size_t>(i)] = cv::Point2d(points[i], points[4 + i]);
    return quad;
}

// Largest distance between found and drawn corners under the best one-to-one pairing.
double worstCornerError(const Quad& found, const Quad& drawn)
{
    // Starts in ascending order so that next_permutation goes through all 24 pairings. Pairing by
    // index would not do: drawn corners come as top-left, top-right, bottom-left, bottom-right,
    // while found ones follow the outline, so even a perfect result may need a pairing such as 0,
    // 1, 3, 2.
    std::array<int, 4> perm = {0, 1, 2, 3};
    double best = 1e300;
    do {
        double worst = 0.0;
        for (std::size_t i = 0; i < 4; ++i)
            worst = std::max(worst, cv::norm(found[i] - drawn[static_cast<std::size_t>(perm[i])]));
        // Each pairing is judged by its worst corner, and the smallest of these worst distances is
        // the result, so one misplaced corner cannot hide behind three good ones.
        best = std::min(best, worst);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

// True when the corners, taken in the given order, walk around a convex outline.
bool walksAroundOutline(const Quad& q)
{
    // Counts the direction of the turn at each corner. A convex outline turns the same way four
    // times, whereas a square's corners taken as top-left, top-right, bottom-left, bottom-right
    // cross over and give two turns each way. A zero turn, from a repeated corner or three in a
    // line, counts for neither side and so fails the test.
    int positive = 0, negative = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2d a = q[(i + 1) % 4] - q[i];
        const cv::Point2d b = q[(i + 2) % 4] - q[(i + 1) % 4];
        const double turn = a.cross(b);
        positive += turn > 0;
        negative += turn < 0;
    }
    return positive == 4 || negative == 4;
}

// Passes no stride, so the image must have packed rows, as the generated photos do. A view into a
// wider image would be read wrongly.
int32_t detect(vexaDOC* handle, const cv::Mat& bgr)
{
    return vexaSheetfinderDetect(handle, bgr.data, bgr.cols, bgr.rows);
}

// Two sizes, nine turns and two tilts make 36 photos, each with its own seed and a fresh handle,
// so no result can be left over from the photo before.
TEST(Sheetfinder, FindsTheSheetOnSyntheticPhotos)
{
    // A light sheet on a textured desk, turned from -40 to 40 degrees, flat and seen at an
    // angle, under a lighting gradient with sensor noise, at two camera resolutions.
    const cv::Size sizes[] = {{1920, 1080}, {640, 480}};
    const double turns[] = {-40.0, -30.0, -20.0, -10.0, 0.0, 10.0, 20.0, 30.0, 40.0};
    const double tilts[] = {0.0, 0.25};
    uint32_t seed = 1;
    for (cv::Size size : sizes) {
        for (double turn : turns) {
            for (double tilt : tilts) {
                lumitest::SheetScene scene;
                scene.frame = size;
                scene.rotationDeg = turn;
                scene.tilt = tilt;
                scene.seed = seed++;
                // The seed has already moved on here: the first scene is drawn with seed 1, but
                // its shift and noise come from 2, giving an offset of about (0.027, -0.008) and a
                // sigma of 4. The shift stays within 3 % of the width and 2 % of the height, and
                // sigma runs from 2 to 5.
                scene.offset = cv::Point2d(0.03 * std::sin(seed), 0.02 * std::cos(seed));
                scene.noiseSigma = 2.0 + seed % 4;
                const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene);
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " turned " << turn
                                                << " tilt " << tilt << " seed " << scene.seed);
                Handle handle = makeHandle();
                EXPECT_EQ(detect(handle.get(), photo.bgr), 1);
                const int32_t* points = vexaGetDoc4Points(handle.get());
                // An ASSERT, because toQuad would read through the null pointer; it also ends the
                // test, so the remaining photos are not tried.
                ASSERT_NE(points, nullptr);
                const Quad found = toQuad(points);
                EXPECT_LE(worstCornerError(found, photo.corners), 3.0);
                // The library does not sort the corners, but it hands them out in outline order.
                EXPECT_TRUE(walksAroundOutline(found));
            }
        }
    }
}

TEST(Sheetfinder, LongCardSeenAtAnAngleIsFound)
{
    // A card turned by about 40 degrees and seen at an angle: two of its corners are under 40
    // degrees in the picture.
    const lumitest::SheetScene scene;
    // In the order makeSheetPhoto expects, not around the outline: the last two points are the
    // bottom-left and bottom-right corners. In the picture the corner at (630, 238) measures about
    // 39 degrees, so a rule that wants corners closer to a right angle would lose this card.
    const std::array<cv::Point2d, 4> corners = {cv::Point2d(630, 238), cv::Point2d(883, 292),
                                                cv::Point2d(1187, 934), cv::Point2d(1396, 831)};
    const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene, corners);
    Handle handle = makeHandle();
    EXPECT_EQ(detect(handle.get(), photo.bgr), 1);
    const int32_t* points = vexaGetDoc4Points(handle.get());
    ASSERT_NE(points, nullptr);
    EXPECT_LE(worstCornerError(toQuad(points), photo.corners), 3.0);
    EXPECT_TRUE(walksAroundOutline(toQuad(points)));
}

TEST(Sheetfinder, UniformFrameFindsNothing)
{
    for (cv::Size size : {cv::Size(1920, 1080), cv::Size(640, 480)}) {
        const cv::Mat frame = lumitest::makeUniformFrame(size, cv::Scalar(120, 130, 140));
        Handle handle = makeHandle();
        // The call returns 1 although nothing is found, so only the corner pointer tells the two
        // outcomes apart.
        EXPECT_EQ(detect(handle.get(), frame), 1);
        EXPECT_EQ(vexaGetDoc4Points(handle.get()), nullptr);
    }
}

TEST(Sheetfinder, FailedDetectionKeepsTheLastCorners)
{
    lumitest::SheetScene scene;
    scene.frame = cv::Size(640, 480);
    const lumitest::SheetPhoto first = lumitest::makeSheetPhoto(scene);
    // Turned by 20 degrees and moved by 32 pixels, the third sheet lies far enough from the first
    // that leftover corners could not pass the 3 pixel check at the end.
    scene.rotationDeg = 20.0;
    scene.offset = cv::Point2d(0.05, 0.0);
    const lumitest::SheetPhoto third = lumitest::makeSheetPhoto(scene);
    const cv::Mat uniform = lumitest::makeUniformFrame(scene.frame, cv::Scalar(90, 90, 90));

    Handle handle = makeHandle();
    ASSERT_EQ(detect(handle.get(), first.bgr), 1);
    const int32_t* firstPoints = vexaGetDoc4Points(handle.get());
    ASSERT_NE(firstPoints, nullptr);
    // A copy is needed because the test later reads through the same pointer again and compares
    // the values with these.
    const Quad firstQuad = toQuad(firstPoints);
    EXPECT_LE(worstCornerError(firstQuad, first.corners), 3.0);

    // Nothing found, and nothing to look at: the first corners stay, at the same place.
    EXPECT_EQ(detect(handle.get(), uniform), 1);
    EXPECT_EQ(vexaSheetfinderDetect(handle.get(), nullptr, 640, 480), 1);
    // Compares addresses, not contents: a caller may hold on to the pointer across detections that
    // find nothing. The next check covers the values.
    ASSERT_EQ(vexaGetDoc4Points(handle.get()), firstPoints);
    EXPECT_EQ(toQuad(firstPoints), firstQuad);

    // A later success replaces them.
    EXPECT_EQ(detect(handle.get(), third.bgr), 1);
    const int32_t* thirdPoints = vexaGetDoc4Points(handle.get());
    ASSERT_NE(thirdPoints, nullptr);
    EXPECT_LE(worstCornerError(toQuad(thirdPoints), third.corners), 3.0);
}

TEST(Sheetfinder, NullAndDegenerateInputsDoNothing)
{
    EXPECT_EQ(maxWidth, 0);
    EXPECT_EQ(maxHeight, 0);
    // A null handle is accepted by reading, deleting and, below, detecting, which still returns 1.
    EXPECT_EQ(vexaGetDoc4Points(nullptr), nullptr);
    vexaDeleteSheetfinderDetector(nullptr);

    const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto({cv::Size(640, 480)});
    EXPECT_EQ(detect(nullptr, photo.bgr), 1);

    // This one handle serves all the bad inputs below and starts without corners. Any input that
    // stored some would show at once, and would also fail the checks after it.
    Handle handle = makeHandle();
    EXPECT_EQ(vexaSheetfinderDetect(handle.get(), nullptr, 640, 480), 1);
    EXPECT_EQ(vexaGetDoc4Points(handle.get()), nullptr);
    const struct
    {
        int width, height;
    } sizes[] = {{0, 480}, {640, 0}, {-640, 480}, {640, -1}, {1, 1}, {2, 3}, {7, 1}, {1, 7}};
    // The buffer holds a full 640x480 photo, so none of these sizes describes more pixels than are
    // there. A bad size still returns 1 and leaves the handle without corners.
    for (const auto& size : sizes) {
        EXPECT_EQ(vexaSheetfinderDetect(handle.get(), photo.bgr.data, size.width, size.height), 1)
            << size.width << "x" << size.height;
        EXPECT_EQ(vexaGetDoc4Points(handle.get()), nullptr) << size.width << "x" << size.height;
    }
    // A frame that is one whole light sheet has no outline to find either.
    const cv::Mat white = lumitest::makeUniformFrame(cv::Size(64, 48), cv::Scalar(255, 255, 255));
    EXPECT_EQ(detect(handle.get(), white), 1);
    EXPECT_EQ(vexaGetDoc4Points(handle.get()), nullptr);
}

TEST(Sheetfinder, PaddedRowsAreReadWithTheirStride)
{
    // GStreamer pads BGR rows to a multiple of 4 bytes: 641 pixels take 1923 bytes, 1924 with padding.
    lumitest::SheetScene scene;
    // An odd width is what makes padding appear: 640 pixels take 1920 bytes, already a multiple of
    // 4.
    scene.frame = cv::Size(641, 480);
    scene.rotationDeg = 15.0;
    const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene);
    const int stride = 1924;
    // The padding byte is white, unlike the desk beside it. Read as packed, each row would start
    // one byte further off than the last, which adds up to 479 bytes, or about 160 pixels, in the
    // bottom row.
    std::vector<unsigned char> padded(static_cast<std::size_t>(stride) * 480, 255);
    for (int y = 0; y < 480; ++y)
        std::memcpy(padded.data() + static_cast<std::size_t>(y) * stride, photo.bgr.ptr(y), 641 * 3);

    Handle packed = makeHandle();
    ASSERT_EQ(detect(packed.get(), photo.bgr), 1);
    ASSERT_NE(vexaGetDoc4Points(packed.get()), nullptr);
    // The packed photo's result is the reference. The calls below see the same pixels, so their
    // corners must be equal exactly, not just close.
    const Quad expected = toQuad(vexaGetDoc4Points(packed.get()));

    Handle strided = makeHandle();
    EXPECT_EQ(vexaSheetfinderDetectStride(strided.get(), padded.data(), 641, 480, stride), 1);
    ASSERT_NE(vexaGetDoc4Points(strided.get()), nullptr);
    EXPECT_EQ(toQuad(vexaGetDoc4Points(strided.get())), expected);

    Handle zero = makeHandle();
    // A stride of 0 stands for packed rows, hence the unpadded photo here.
    EXPECT_EQ(vexaSheetfinderDetectStride(zero.get(), photo.bgr.data, 641, 480, 0), 1);
    ASSERT_NE(vexaGetDoc4Points(zero.get()), nullptr);
    EXPECT_EQ(toQuad(vexaGetDoc4Points(zero.get())), expected);

    // A stride shorter than a row cannot be right: refused.
    Handle shortRows = makeHandle();
    // One byte less than the 1923 a row needs, then a negative stride. Both calls return 1 like
    // any other, so the refusal shows only in the missing corners.
    EXPECT_EQ(vexaSheetfinderDetectStride(shortRows.get(), padded.data(), 641, 480, 641 * 3 - 1), 1);
    EXPECT_EQ(vexaSheetfinderDetectStride(shortRows.get(), padded.data(), 641, 480, -4), 1);
    EXPECT_EQ(vexaGetDoc4Points(shortRows.get()), nullptr);
}

// The first point lies straight above the centre and the rest follow clockwise on screen, rounded
// to whole pixels. With centre (200, 240) and radius 170 the outline starts at (200, 70).
std::vector<cv::Point> regularPolygon(cv::Point2d centre, double radius, int sides)
{
    std::vector<cv::Point> points;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * CV_PI * i / sides - CV_PI / 2.0;
        points.emplace_back(cvRound(centre.x + radius * std::cos(a)), cvRound(centre.y + radius * std::sin(a)));
    }
    return points;
}

TEST(Sheetfinder, OnlyConvexSheetsOfSomeSizeCount)
{
    // Beside a larger light pentagon (five corners: no sheet), a card is found; an arrow head
    // (four corners, not convex) and a small label are not sheets.
    const std::vector<cv::Point> pentagon = regularPolygon({200, 240}, 170, 5);
    // All three shapes start at x = 420 or more, clear of the pentagon, which ends near 362. The
    // card covers 18700 pixels, about 6 % of the frame, and the label 750, about 0.2 %. The arrow
    // head's last point lies inside the triangle of the other three, which makes it non-convex.
    const struct
    {
        std::vector<cv::Point> quad;
        bool sheet;
    } cases[] = {
        {{{420, 120}, {590, 120}, {590, 230}, {420, 230}}, true},  // a card
        {{{430, 300}, {600, 330}, {440, 440}, {480, 350}}, false}, // an arrow head
        {{{440, 60}, {470, 60}, {470, 85}, {440, 85}}, false},     // a small label
    };
    for (const auto& c : cases) {
        cv::Mat frame = lumitest::makeUniformFrame(cv::Size(640, 480), cv::Scalar(40, 45, 50));
        cv::fillPoly(frame, std::vector<std::vector<cv::Point>>{pentagon}, cv::Scalar(220, 225, 230), cv::LINE_AA);
        // fillPoly rather than fillConvexPoly, since the arrow head has an inward corner.
        cv::fillPoly(frame, std::vector<std::vector<cv::Point>>{c.quad}, cv::Scalar(210, 215, 220), cv::LINE_AA);
        // The card comes first in the list, so a handle shared between cases would still hold its
        // corners when the arrow head and the label are expected to give none.
        Handle handle = makeHandle();
        EXPECT_EQ(detect(handle.get(), frame), 1);
        const int32_t* points = vexaGetDoc4Points(handle.get());
        if (!c.sheet) {
            EXPECT_EQ(points, nullptr) << c.quad[0];
            continue;
        }
        ASSERT_NE(points, nullptr);
        Quad drawn;
        for (std::size_t i = 0; i < 4; ++i)
            drawn[i] = cv::Point2d(c.quad[i]);
        EXPECT_LE(worstCornerError(toQuad(points), drawn), 3.0) << c.quad[0];
    }
}

// The comparison answers whether the first contour is strictly larger, which puts large contours
// first in a sort. Equal areas must give false both ways round, as std::sort requires of its
// comparator.
TEST(Sheetfinder, CompareContourAreasRanksByUnorientedArea)
{
    const std::vector<cv::Point> big = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};       // 100
    // The same square walked backwards: its signed area changes sign, so a comparison that forgot
    // the absolute value would rank it below the small one.
    const std::vector<cv::Point> bigReversed(big.rbegin(), big.rend());            // -100 oriented
    const std::vector<cv::Point> small = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};         // 25
    // 20 by 5, so the area equals the big square's while shape and position differ.
    const std::vector<cv::Point> sameArea = {{3, 3}, {23, 3}, {23, 8}, {3, 8}};     // 100
    const std::vector<cv::Point> line = {{0, 0}, {50, 50}};                        // 0
    const std::vector<cv::Point> empty;
    EXPECT_TRUE(compareContourAreas(big, small));
    EXPECT_FALSE(compareContourAreas(small, big));
    EXPECT_TRUE(compareContourAreas(bigReversed, small));
    EXPECT_FALSE(compareContourAreas(big, bigReversed));
    EXPECT_FALSE(compareContourAreas(bigReversed, big));
    EXPECT_FALSE(compareContourAreas(big, sameArea));
    EXPECT_TRUE(compareContourAreas(small, line));
    // A two-point line and a contour without points both have area 0, so neither comes before the
    // other, and the empty one must be accepted as input.
    EXPECT_FALSE(compareContourAreas(line, empty));
    EXPECT_TRUE(compareContourAreas(small, empty));
}

} // namespace
