// The arithmetic of child placement and of the capture-format choice, as tables worked out by
// hand: the mixer rectangle of a child (zoom limits, quarter turns), the size of its no-device
// text, the layout restore of cameras of four shapes in the cells of the four layouts, the
// edge snap of a record update, and the nearest frame rate of a device's format list
// (including rates whose denominator is 0).
#include <gtest/gtest.h>

#include <QRect>

#include <limits>

#include "CaptureFormatChoice.h"
#include "ScenePlacement.h"

namespace {

const QSize kFullHd(1920, 1080);

struct Placed {
    float x, y, width, height, zoom;
    QRect overlay;
};

// What the placement of a child stores and shows: limits first, then the mixer rectangle.
Placed place(float x, float y, float width, float height, float zoom, int rotate, QSize output = kFullHd)
{
    placement::adjustLimitSize(x, y, width, height, zoom, rotate, output);
    return {x, y, width, height, zoom, placement::overlayRect(x, y, width, height, zoom, rotate, output)};
}

} // namespace

TEST(ScenePlacement, ChildOverlayFollowsZoomLimitsAndQuarterTurns)
{
    const struct {
        const char* name;
        float x, y, width, height, zoom;
        int rotate;
        float storedX, storedY, storedZoom;
        QRect overlay;
    } cases[] = {
        {"quarter child", 0.25f, 0.25f, 0.5f, 0.5f, 1.0f, 0, 0.25f, 0.25f, 1.0f, QRect(480, 270, 960, 540)},
        {"zoom 2 fills the output", 0.25f, 0.25f, 0.5f, 0.5f, 2.0f, 0, 0.25f, 0.25f, 2.0f, QRect(0, 0, 1920, 1080)},
        {"zoom 3 lowered to 2", 0.25f, 0.25f, 0.5f, 0.5f, 3.0f, 0, 0.25f, 0.25f, 2.0f, QRect(0, 0, 1920, 1080)},
        {"dragged past the right edge", 0.9f, 0.0f, 0.25f, 0.25f, 1.0f, 0, 0.75f, 0.0f, 1.0f, QRect(1440, 0, 480, 270)},
        {"full child turned", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1, 0.0f, 0.0f, 0.5625f, QRect(657, -1, 607, 1080)},
        {"corner child turned", 0.75f, 0.75f, 0.25f, 0.25f, 1.0f, 1, 0.75f, 0.652778f, 1.0f,
         QRect(1545, 600, 270, 480)},
        {"corner child turned back", 0.75f, 0.75f, 0.25f, 0.25f, 1.0f, 3, 0.75f, 0.652778f, 1.0f,
         QRect(1545, 600, 270, 480)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed p = place(c.x, c.y, c.width, c.height, c.zoom, c.rotate);
        EXPECT_NEAR(p.x, c.storedX, 1e-5);
        EXPECT_NEAR(p.y, c.storedY, 1e-5);
        EXPECT_FLOAT_EQ(p.width, c.width);
        EXPECT_FLOAT_EQ(p.height, c.height);
        EXPECT_NEAR(p.zoom, c.storedZoom, 1e-6);
        EXPECT_EQ(p.overlay, c.overlay);
    }
}

// A child moved or zoomed past any edge of the 1920x1080 output is pulled back to lie on that
// edge, only along the axis it crossed; for a quarter turn the turned box (270x480 for a
// quarter child) is the one kept inside. Worked out by hand: a quarter child is 480x270
// pixels; turned about its centre it reaches (480 - 270) / 2 = 105 pixels (0.0546875 of the
// width) less far left and right and 105 pixels (0.0972222 of the height) further up and down.
TEST(ScenePlacement, ABoxPastAnyEdgeIsPulledBackOntoIt)
{
    const struct {
        const char* name;
        float x, y, zoom;
        int rotate;
        float storedX, storedY;
        QRect overlay;
    } cases[] = {
        {"left", -0.1f, 0.3f, 1.0f, 0, 0.0f, 0.3f, QRect(0, 324, 480, 270)},
        {"far left", -5.0f, 0.3f, 1.0f, 0, 0.0f, 0.3f, QRect(0, 324, 480, 270)},
        {"top", 0.3f, -0.2f, 1.0f, 0, 0.3f, 0.0f, QRect(576, 0, 480, 270)},
        {"right", 0.8f, 0.3f, 1.0f, 0, 0.75f, 0.3f, QRect(1440, 324, 480, 270)},
        {"bottom", 0.3f, 0.9f, 1.0f, 0, 0.3f, 0.75f, QRect(576, 810, 480, 270)},
        {"top left corner", -0.3f, -0.3f, 1.0f, 0, 0.0f, 0.0f, QRect(0, 0, 480, 270)},
        // Zoom 2 about the centre: the 960x540 box would begin 0.075 left of the output.
        {"zoomed over the left edge", 0.05f, 0.3f, 2.0f, 0, 0.125f, 0.3f, QRect(0, 189, 960, 540)},
        {"zoomed over the top edge", 0.3f, 0.05f, 2.0f, 0, 0.3f, 0.125f, QRect(336, 0, 960, 540)},
        {"zoomed in the top left corner", 0.0f, 0.0f, 2.0f, 0, 0.125f, 0.125f, QRect(0, 0, 960, 540)},
        {"zoomed over the right edge", 0.7f, 0.3f, 2.0f, 0, 0.625f, 0.3f, QRect(960, 189, 960, 540)},
        {"turned, left", -0.2f, 0.3f, 1.0f, 1, -0.0546875f, 0.3f, QRect(0, 219, 270, 480)},
        {"turned back, left", -0.2f, 0.3f, 1.0f, 3, -0.0546875f, 0.3f, QRect(0, 219, 270, 480)},
        {"turned, top", 0.3f, 0.0f, 1.0f, 1, 0.3f, 0.0972222f, QRect(681, 0, 270, 480)},
        {"turned, right", 0.9f, 0.3f, 1.0f, 1, 0.8046875f, 0.3f, QRect(1650, 219, 270, 480)},
        {"turned, bottom", 0.3f, 0.8f, 1.0f, 3, 0.3f, 0.6527778f, QRect(681, 600, 270, 480)},
        {"turned, top left corner", -1.0f, -1.0f, 1.0f, 1, -0.0546875f, 0.0972222f, QRect(0, 0, 270, 480)},
        // A box inside stays where it is, turned or not, even touching the edges.
        {"inside", 0.0f, 0.75f, 1.0f, 0, 0.0f, 0.75f, QRect(0, 810, 480, 270)},
        {"turned inside", 0.1f, 0.2f, 1.0f, 1, 0.1f, 0.2f, QRect(297, 111, 270, 480)},
    };
    const QRect output(QPoint(0, 0), kFullHd);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed p = place(c.x, c.y, 0.25f, 0.25f, c.zoom, c.rotate);
        EXPECT_NEAR(p.x, c.storedX, 1e-5);
        EXPECT_NEAR(p.y, c.storedY, 1e-5);
        EXPECT_FLOAT_EQ(p.zoom, c.zoom);
        // Pixels are truncated: a box may stand one pixel off an edge it was pulled onto.
        EXPECT_NEAR(p.overlay.x(), c.overlay.x(), 1) << p.overlay.x();
        EXPECT_NEAR(p.overlay.y(), c.overlay.y(), 1) << p.overlay.y();
        EXPECT_EQ(p.overlay.size(), c.overlay.size());
        EXPECT_TRUE(output.adjusted(-1, -1, 1, 1).contains(p.overlay)) << p.overlay.x() << "," << p.overlay.y();
    }
}

TEST(ScenePlacement, PlacementsOutOfRangeAreNotValid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(placement::isValidPlacement(0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(placement::isValidPlacement(-0.166667f, 0.0f, 1.333333f, 1.0f, 0.75f));
    const float bad[][5] = {{nan, 0, 1, 1, 1}, {0, inf, 1, 1, 1}, {0, 0, 0, 1, 1},  {0, 0, 1, -1, 1},
                            {0, 0, 1, 1, 0},   {0, 0, 1, 1, -2},  {0, 0, 1e9f, 1, 1}, {-1e9f, 0, 1, 1, 1}};
    for (const auto& b : bad) {
        EXPECT_FALSE(placement::isValidPlacement(b[0], b[1], b[2], b[3], b[4]))
            << b[0] << " " << b[1] << " " << b[2] << " " << b[3] << " " << b[4];
    }
}

TEST(ScenePlacement, NoDeviceTextSizeFollowsWidthZoomAndOutput)
{
    EXPECT_EQ(placement::noDeviceTextSize(1.0f, 1.0f, QSize(1920, 1080)), 60);
    EXPECT_EQ(placement::noDeviceTextSize(0.25f, 1.0f, QSize(1920, 1080)), 15);
    EXPECT_EQ(placement::noDeviceTextSize(1.0f, 1.0f, QSize(1280, 720)), 40);
    EXPECT_EQ(placement::noDeviceTextSize(0.25f, 1.0f, QSize(3840, 2160)), 30);
    EXPECT_EQ(placement::noDeviceTextSize(0.25f, 2.0f, QSize(1920, 1080)), 30);
    EXPECT_EQ(placement::noDeviceInitialTextSize(QSize(1920, 1080)), 15);
    EXPECT_EQ(placement::noDeviceInitialTextSize(QSize(1280, 720)), 10);
    EXPECT_EQ(placement::noDeviceInitialTextSize(QSize(3840, 2160)), 30);
}

TEST(ScenePlacement, RecordUpdateSnapsTheLeftOrRightEdgeOnly)
{
    EXPECT_FLOAT_EQ(placement::snapLeftEdge(0.04f, 0.25f), 0.0f);
    EXPECT_FLOAT_EQ(placement::snapLeftEdge(0.72f, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(placement::snapLeftEdge(0.5f, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(placement::snapLeftEdge(-0.04f, 0.25f), 0.0f);
    EXPECT_FLOAT_EQ(placement::snapLeftEdge(0.05f, 0.25f), 0.05f);
}

// Restore of a live camera into its cell, then the record update (snap, limits, placement).
TEST(ScenePlacement, LayoutRestoreFitsEachCameraToItsCell)
{
    const struct {
        int layout, slot;
        QSize camera;
        float x, y, width, height, zoom;
        QRect overlay;
    } rows[] = {
        {0, 1, QSize(1920, 1080), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, QRect(0, 0, 1920, 1080)},
        {1, 1, QSize(640, 480), 0.125f, 0.0f, 0.75f, 1.0f, 1.0f, QRect(240, 0, 1440, 1080)},
        {2, 1, QSize(2560, 1080), -0.166667f, 0.0f, 1.333333f, 1.0f, 0.75f, QRect(0, 135, 1920, 810)},
        {3, 1, QSize(1080, 1920), 0.341797f, 0.0f, 0.316406f, 1.0f, 1.0f, QRect(656, 0, 607, 1080)},
        {1, 2, QSize(1920, 1080), 0.75f, 0.75f, 0.25f, 0.25f, 1.0f, QRect(1440, 810, 480, 270)},
        {3, 2, QSize(640, 480), 0.8125f, 0.75f, 0.1875f, 0.25f, 1.0f, QRect(1560, 810, 360, 270)},
        {1, 2, QSize(2560, 1080), 0.666667f, 0.75f, 0.333333f, 0.25f, 1.0f, QRect(1280, 810, 640, 270)},
        {2, 3, QSize(640, 480), 0.0f, 0.75f, 0.1875f, 0.25f, 1.0f, QRect(0, 810, 360, 270)},
        {2, 3, QSize(2560, 1080), 0.0f, 0.75f, 0.333333f, 0.25f, 1.0f, QRect(0, 810, 640, 270)},
        {3, 4, QSize(640, 480), 0.8125f, 0.0f, 0.1875f, 0.25f, 1.0f, QRect(1560, 0, 360, 270)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "layout " << r.layout << " slot " << r.slot << " camera "
                                        << r.camera.width() << "x" << r.camera.height());
        QRectF cell;
        ASSERT_TRUE(placement::layoutCell(r.layout, r.slot, &cell));
        const QRectF restored = placement::restoredPlacement(cell, true, r.camera, kFullHd);
        const float x = placement::snapLeftEdge(float(restored.x()), float(restored.width()));
        const Placed p = place(x, float(restored.y()), float(restored.width()), float(restored.height()), 1.0f, 0);
        EXPECT_NEAR(p.x, r.x, 1e-5);
        EXPECT_NEAR(p.y, r.y, 1e-5);
        EXPECT_NEAR(p.width, r.width, 1e-5);
        EXPECT_NEAR(p.height, r.height, 1e-5);
        EXPECT_NEAR(p.zoom, r.zoom, 1e-5);
        EXPECT_EQ(p.overlay, r.overlay);
    }
}

TEST(ScenePlacement, RestoreCellsAndPlaceholderWidth)
{
    QRectF cell;
    EXPECT_FALSE(placement::layoutCell(1, 3, &cell)); // slot 3 belongs to layout 2 only
    EXPECT_FALSE(placement::layoutCell(4, 1, &cell));
    EXPECT_FALSE(placement::layoutCell(0, 2, &cell));
    ASSERT_TRUE(placement::layoutCell(3, 4, &cell));
    EXPECT_EQ(cell, QRectF(0.75, 0, 0.25, 0.25));
    // A child that is not live (its placeholder) and a live source of no size fill the cell.
    ASSERT_TRUE(placement::layoutCell(1, 2, &cell));
    EXPECT_EQ(placement::restoredPlacement(cell, false, QSize(640, 480), kFullHd), cell);
    EXPECT_EQ(placement::restoredPlacement(cell, true, QSize(0, 0), kFullHd), cell);
    EXPECT_EQ(placement::restoredPlacement(cell, true, QSize(640, 0), kFullHd), cell);
}

namespace {

DEVICE_RESOLUTION_INFO sizeWith(QSize size, std::initializer_list<std::pair<int, int>> rates)
{
    DEVICE_RESOLUTION_INFO info;
    info.sizeResolution = size;
    for (const auto& r : rates) {
        info.listFrameRate.append(VexaGstFrameRate(r.first, r.second));
    }
    return info;
}

} // namespace

TEST(CaptureFormat, NearestFrameRateAtTheWantedSize)
{
    const VexaGstFrameRate fallback(30, 1);
    const QSize hd(1920, 1080);
    const struct {
        const char* name;
        QSize wanted;
        VexaGstFrameRate rate;
        QList<DEVICE_RESOLUTION_INFO> sizes;
        QSize size;
        int n, d;
    } cases[] = {
        {"exact", hd, {30, 1}, {sizeWith(hd, {{60, 1}, {30, 1}, {15, 1}})}, hd, 30, 1},
        {"30000/1001 counts as 29", hd, {30000, 1001}, {sizeWith(hd, {{30, 1}, {25, 1}})}, hd, 30, 1},
        {"equal distances: the first", hd, {30, 1}, {sizeWith(hd, {{40, 1}, {20, 1}})}, hd, 40, 1},
        {"stored 3000/100", hd, {3000, 100}, {sizeWith(hd, {{60, 1}, {30, 1}})}, hd, 30, 1},
        {"only the first entry of the size", hd, {30, 1},
         {sizeWith(hd, {{60, 1}}), sizeWith(hd, {{30, 1}})}, hd, 60, 1},
        {"size not offered", QSize(1280, 720), {30, 1}, {sizeWith(hd, {{30, 1}})}, QSize(-1, -1), 0, 0},
        {"wanted rate 30/0 counts as the fallback", hd, {30, 0}, {sizeWith(hd, {{60, 1}, {30, 1}})}, hd, 30, 1},
        {"offered 30/0 is never chosen", hd, {30, 1}, {sizeWith(hd, {{30, 0}, {25, 1}})}, hd, 25, 1},
        {"no usable rate", hd, {30, 1}, {sizeWith(hd, {{30, 0}})}, hd, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VIDEO_CAPTURE_SETTING answer =
            capture_format::getNearestResolutionAndFps(c.wanted, c.rate, c.sizes, fallback);
        EXPECT_EQ(answer.oResolution, c.size);
        EXPECT_EQ(answer.oFps.getFrameRateN(), c.n);
        EXPECT_EQ(answer.oFps.getFrameRateD(), c.d);
    }
}

TEST(CaptureFormat, LargestSizeIsTheFirstOfGreatestArea)
{
    EXPECT_EQ(capture_format::getMaxResolution({}), QSize(-1, -1));
    EXPECT_EQ(capture_format::getMaxResolution({sizeWith(QSize(0, 0), {{30, 1}})}), QSize(-1, -1));
    EXPECT_EQ(capture_format::getMaxResolution({sizeWith(QSize(640, 480), {}), sizeWith(QSize(1920, 1080), {}),
                                                sizeWith(QSize(1080, 1920), {}), sizeWith(QSize(1280, 720), {})}),
              QSize(1920, 1080));
    EXPECT_EQ(capture_format::settingText(QSize(-1, -1), VexaGstFrameRate(3000, 100)), QStringLiteral("-1x-1 (30.00)"));
}
