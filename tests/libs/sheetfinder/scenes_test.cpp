// libsheetfinder on generated document-camera photos over wide ranges of desk, sheet,
// lighting and camera: it finds the sheet within 1 % of the frame diagonal in nearly every
// photo, and reports nothing at all where there is no sheet to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "DeskScenes.h"
#include "sheetfinder.h"

namespace {

using Quad = lumitest::Outline;
using lumitest::outlineError;

// The value itself does not matter: its initializer runs before the tests start, so each picture
// drawn here already reuses freed memory.
const bool kFastDrawing = [] {
    lumitest::keepFreedMemory(true);
    return true;
}();

// Lets the unique_ptr release the detector on every way out of a function, early returns included.
struct HandleDeleter
{
    void operator()(vexaDOC* handle) const { vexaDeleteSheetfinderDetector(handle); }
};
using Handle = std::unique_ptr<vexaDOC, HandleDeleter>;

// What one detection on a fresh handle reports: false when nothing.
bool detectOnce(const cv::Mat& bgr, Quad& quad)
{
    // A new handle per frame is essential: a handle keeps its last corners when a later detection
    // finds nothing, so a shared one would report an old sheet.
    Handle handle(vexaCreateSheetfinderDetector());
    EXPECT_EQ(vexaSheetfinderDetect(handle.get(), bgr.data, bgr.cols, bgr.rows), 1);
    const int32_t* points = vexaGetDoc4Points(handle.get());
    if (!points)
        return false;
    // The array holds four x values, then four y values. They are copied out while the handle
    // still exists.
    for (int i = 0; i < 4; ++i)
        quad[static_cast<std::size_t>(i)] = cv::Point2d(points[i], points[4 + i]);
    return true;
}

// Sorts each seed into found, missed or wrong. A miss is tolerated up to a limit, while a sheet
// reported in the wrong place is not tolerated at all.
TEST(SheetfinderScenes, FindsNearlyEverySheetWithinOnePercentOfTheDiagonal)
{
    constexpr int kPhotos = 160;
    int found = 0, wrong = 0, missed = 0;
    std::string misses;
    for (uint32_t seed = 1; seed <= kPhotos; ++seed) {
        const lumitest::DeskPhoto photo = lumitest::makeDeskPhoto(seed);
        const double diagonal = std::hypot(photo.bgr.cols, photo.bgr.rows);
        Quad quad;
        if (!detectOnce(photo.bgr, quad)) {
            ++missed;
            misses += "\n  missed: " + photo.description;
            continue;
        }
        const double error = outlineError(quad, photo.corners);
        // The limit grows with the frame: 8 pixels for 640x480, about 22 for 1920x1080.
        if (error <= 0.01 * diagonal) {
            ++found;
        } else {
            ++wrong;
            // Records a failure without leaving the loop, so one run names every wrong photo.
            ADD_FAILURE() << "wrong by " << error << " px: " << photo.description;
        }
    }
    RecordProperty("found", found);
    RecordProperty("missed", missed);
    RecordProperty("wrong", wrong);
    // Integer arithmetic gives 152 of 160, leaving room for 8 misses, whose descriptions are
    // printed if the check fails.
    EXPECT_GE(found, kPhotos * 95 / 100) << misses;
    EXPECT_EQ(wrong, 0);
}

TEST(SheetfinderScenes, ReportsNothingWhereThereIsNoSheet)
{
    using lumitest::EmptyScene;
    const cv::Size sizes[] = {{1920, 1080}, {1280, 720}, {640, 480}};
    const struct
    {
        EmptyScene kind;
        int count;
    } kinds[] = {{EmptyScene::Desk, 30}, {EmptyScene::Monitor, 15}, {EmptyScene::Window, 15}, {EmptyScene::Noise, 15}};
    // Sizes take turns through i % 3 while the seed is i + 1, so 30 desks make ten per size and
    // the other kinds five per size.
    for (const auto& k : kinds) {
        for (int i = 0; i < k.count; ++i) {
            const lumitest::DeskPhoto photo =
                lumitest::makeEmptyScene(k.kind, static_cast<uint32_t>(i + 1), sizes[i % 3]);
            Quad quad;
            EXPECT_FALSE(detectOnce(photo.bgr, quad)) << photo.description << ": reported " << quad[0] << quad[1]
                                                      << quad[2] << quad[3];
        }
    }
}

// Odd seeds use 1280x720 and even ones 640x480, eight photos each. Neither the cut sheet nor the
// complete printed block inside it may be reported.
TEST(SheetfinderScenes, SheetRunningOffTheFrameIsNotReportedNorItsPrint)
{
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        const lumitest::DeskPhoto photo = lumitest::makeSheetOffTheFrame(seed, seed % 2 ? cv::Size(1280, 720) : cv::Size(640, 480));
        Quad quad;
        EXPECT_FALSE(detectOnce(photo.bgr, quad)) << photo.description << ": reported " << quad[0] << quad[1] << quad[2]
                                                  << quad[3];
    }
}

TEST(SheetfinderScenes, TinyFramesAreNotSearched)
{
    // Below 64 pixels on a side: nothing, whatever the frame shows (here a whole sheet photo
    // shrunk to the size, and noise).
    const lumitest::DeskPhoto photo = lumitest::makeDeskPhoto(7, cv::Size(640, 480));
    cv::RNG rng(5);
    for (int w = 1; w < SHEETFINDER_MIN_SIDE + 4; w += (w < 20 ? 1 : 7)) {
        for (int h : {1, 5, 9, 13, 17, 40, 63, 64, 200}) {
            // One short side is enough to rule a frame out, so a narrow strip 200 pixels high
            // still belongs here; only pairs with both sides long enough are skipped.
            if (w >= SHEETFINDER_MIN_SIDE && h >= SHEETFINDER_MIN_SIDE)
                continue;
            cv::Mat shrunk, noise(h, w, CV_8UC3);
            cv::resize(photo.bgr, shrunk, cv::Size(w, h), 0, 0, cv::INTER_AREA);
            rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
            Quad quad;
            EXPECT_FALSE(detectOnce(shrunk, quad)) << w << "x" << h;
            EXPECT_FALSE(detectOnce(noise, quad)) << w << "x" << h;
        }
    }
    // At the smallest size searched, a plain sheet on a dark desk is still found.
    cv::Mat small(SHEETFINDER_MIN_SIDE, SHEETFINDER_MIN_SIDE, CV_8UC3, cv::Scalar(40, 45, 50));
    // Listed in outline order, which both the convex fill and outlineError depend on.
    const std::vector<cv::Point> card = {{14, 16}, {50, 12}, {52, 48}, {12, 50}};
    cv::fillConvexPoly(small, card, cv::Scalar(215, 220, 225), cv::LINE_AA);
    Quad quad;
    ASSERT_TRUE(detectOnce(small, quad));
    Quad drawn;
    for (std::size_t i = 0; i < 4; ++i)
        drawn[i] = cv::Point2d(card[i]);
    // Two pixels, because one percent of so small a diagonal would be less than one pixel.
    EXPECT_LE(outlineError(quad, drawn), 2.0);
}

} // namespace
