// The preview surface's geometry on its own: the mapping of the pointer onto the output
// picture (with bars), a child's box in output pixels (zoom, quarter turns), the corner
// handles, moving with the edge snap, scaling by a corner with the opposite corner fixed, the
// keystone corner maps under every rotation and mirroring, and the pan offset orientation.
// Expected values are worked out by hand from the rules, not from the code.
#include <gtest/gtest.h>

#include "PreviewScreen.h"

namespace {

const QSize kOutput(1920, 1080);

SCENE_CHILD_INFO child(float x, float y, float w, float h, float zoom = 1.0f, int rotate = 0)
{
    SCENE_CHILD_INFO c;
    c.fPosX = x;
    c.fPosY = y;
    c.fWidth = w;
    c.fHeight = h;
    c.fZoomSize = zoom;
    c.nRotate = rotate;
    return c;
}

void expectNear(QPointF actual, QPointF expected, const char* what, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

TEST(PreviewGeometry, PointerToOutputWithBars)
{
    const struct {
        QSize widget;
        QPointF click, expected;
    } cases[] = {
        {{1600, 900}, {800, 450}, {0.5, 0.5}},        // same aspect: no bars
        {{1600, 900}, {0, 0}, {0.0, 0.0}},
        {{2000, 900}, {200, 0}, {0.0, 0.0}},          // wider: 1600 wide picture, bars of 200
        {{2000, 900}, {100, 450}, {-0.0625, 0.5}},    // in the left bar: below 0, not clamped
        {{2000, 900}, {1900, 450}, {1.0625, 0.5}},
        {{1600, 1000}, {800, 50}, {0.5, 0.0}},        // taller: 900 high picture, bars of 50
        {{1600, 1000}, {800, 975}, {0.5, 1.0277777777777777}},
    };
    for (const auto& c : cases) {
        expectNear(PreviewScreen::mapToGraph(c.click, c.widget, kOutput), c.expected, "map");
    }
    // The engine reports the pointer in output pixels: back to the widget through the bars.
    expectNear(PreviewScreen::graphPixelToWidget({960, 540}, {2000, 900}, kOutput), {1000, 450}, "pixel to widget");
    expectNear(PreviewScreen::graphPixelToWidget({0, 1080}, {1600, 1000}, kOutput), {0, 950}, "pixel to widget");
    expectNear(PreviewScreen::mapToGraph({10, 10}, {0, 0}, kOutput), {-1, -1}, "empty widget");
    expectNear(PreviewScreen::mapToGraph({10, 10}, {100, 100}, {0, 0}), {-1, -1}, "no output size");
}

TEST(PreviewGeometry, ChildBoxesAndHandles)
{
    const struct {
        SCENE_CHILD_INFO c;
        QRect expected; // L, T, R, B
    } cases[] = {
        {child(0.25f, 0.25f, 0.5f, 0.5f), QRect(QPoint(480, 270), QPoint(1439, 809))},
        {child(0.25f, 0.25f, 0.5f, 0.5f, 2.0f), QRect(QPoint(0, 0), QPoint(1919, 1079))},
        {child(0.25f, 0.25f, 0.5f, 0.5f, 0.5f), QRect(QPoint(720, 405), QPoint(1199, 674))},
        // A quarter turn about the centre (480, 270): 540 wide, 960 high.
        {child(0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1), QRect(QPoint(210, -210), QPoint(749, 749))},
        {child(0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 3), QRect(QPoint(210, -210), QPoint(749, 749))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PreviewScreen::childBox(c.c, kOutput), c.expected);
    }
    const QRect box(QPoint(480, 270), QPoint(1439, 809));
    EXPECT_TRUE(PreviewScreen::boxContains(box, {1440, 810})); // the far edge counts
    EXPECT_FALSE(PreviewScreen::boxContains(box, {1441, 500}));
    EXPECT_FALSE(PreviewScreen::boxContains(box, {479, 500}));
    // Tolerances 38 x 21 output pixels; corners bottom-left, bottom-right, top-left, top-right.
    const struct {
        QPoint p;
        int state;
    } handles[] = {
        {{481, 808}, PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_LEFT},
        {{1439, 800}, PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_RIGHT},
        {{517, 290}, PreviewScreen::PRESS_STATE_RESIZE_TOP_LEFT},
        {{1403, 271}, PreviewScreen::PRESS_STATE_RESIZE_TOP_RIGHT},
        {{518, 270}, 0}, // 38 away: outside the tolerance
        {{480, 291}, 0}, // 21 away
        {{960, 540}, 0},
    };
    for (const auto& h : handles) {
        EXPECT_EQ(PreviewScreen::hitHandle(box, h.p, kOutput), h.state) << h.p.x() << "," << h.p.y();
    }
    // In a small child two corners can both be near: bottom-left is tried first.
    const QRect tiny(QPoint(100, 100), QPoint(119, 109));
    EXPECT_EQ(PreviewScreen::hitHandle(tiny, {110, 105}, kOutput), PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_LEFT);
}

TEST(PreviewGeometry, MovingSnapsToTheOutputEdges)
{
    const QPointF press(0.5, 0.5);
    const struct {
        SCENE_CHILD_INFO c;
        QPointF pointer, expected;
    } cases[] = {
        {child(0.25f, 0.25f, 0.5f, 0.5f), {0.6, 0.5}, {0.35, 0.25}},  // free move
        {child(0.25f, 0.25f, 0.5f, 0.5f), {0.29, 0.5}, {0.0, 0.25}},  // left edge at 0.04: snaps to 0
        {child(0.25f, 0.25f, 0.5f, 0.5f), {0.73, 0.71}, {0.5, 0.5}},  // right 0.98, bottom 0.96: snap
        {child(0.03f, 0.25f, 0.94f, 0.5f), {0.5, 0.5}, {0.06, 0.25}}, // both edges near: the right wins
        // Zoom 2 about the centre: shown 0.1 .. 0.5; a move of 0.08 left puts it at 0.02 -> 0.
        {child(0.2f, 0.2f, 0.2f, 0.2f, 2.0f), {0.42, 0.5}, {0.1, 0.2}},
    };
    for (const auto& c : cases) {
        const QPointF start(c.c.fPosX, c.c.fPosY);
        expectNear(PreviewScreen::movedPosition(c.pointer, press, start, c.c, kOutput), c.expected, "move", 1e-5);
    }
}

TEST(PreviewGeometry, ScalingKeepsTheOppositeCorner)
{
    // Bottom-right handle of a quarter-size child dragged to (0.75, 0.75): twice the size, the
    // top-left corner (0.25, 0.25) stays.
    SCENE_CHILD_INFO c = child(0.25f, 0.25f, 0.25f, 0.25f);
    PreviewScreen::scaleChild({0.75, 0.75}, PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_RIGHT, c, kOutput);
    EXPECT_NEAR(c.fZoomSize, 2.0, 1e-6);
    EXPECT_NEAR(c.fPosX + c.fWidth / 2 - c.fWidth * c.fZoomSize / 2, 0.25, 1e-6);
    EXPECT_NEAR(c.fPosY + c.fHeight / 2 - c.fHeight * c.fZoomSize / 2, 0.25, 1e-6);
    EXPECT_NEAR(c.fWidth, 0.25, 1e-6) << "the stored size never changes";

    // Top-left handle to (0, 0): the bottom-right corner (0.5, 0.5) stays.
    c = child(0.25f, 0.25f, 0.25f, 0.25f);
    PreviewScreen::scaleChild({0.0, 0.0}, PreviewScreen::PRESS_STATE_RESIZE_TOP_LEFT, c, kOutput);
    EXPECT_NEAR(c.fZoomSize, 2.0, 1e-6);
    EXPECT_NEAR(c.fPosX + c.fWidth / 2 + c.fWidth * c.fZoomSize / 2, 0.5, 1e-6);

    // Past the opposite corner: the top-left handle keeps growing (absolute ratios) ...
    c = child(0.25f, 0.25f, 0.25f, 0.25f);
    PreviewScreen::scaleChild({0.75, 0.75}, PreviewScreen::PRESS_STATE_RESIZE_TOP_LEFT, c, kOutput);
    EXPECT_NEAR(c.fZoomSize, 1.0, 1e-6);
    // ... the bottom-right one falls to the minimum of a fifth of the output.
    c = child(0.25f, 0.25f, 0.25f, 0.25f);
    PreviewScreen::scaleChild({0.1, 0.1}, PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_RIGHT, c, kOutput);
    EXPECT_NEAR(c.fZoomSize, 0.8, 1e-6);

    // A stored position that would go below 0 stays; only the zoom changes.
    c = child(0.0f, 0.0f, 0.5f, 0.5f, 0.5f); // shown 0.125 .. 0.375
    PreviewScreen::scaleChild({0.0, 0.0}, PreviewScreen::PRESS_STATE_RESIZE_TOP_LEFT, c, kOutput);
    EXPECT_NEAR(c.fZoomSize, 0.75, 1e-6);
    EXPECT_EQ(c.fPosX, 0.0f);
    EXPECT_EQ(c.fPosY, 0.0f);

    // A box without size is left alone.
    c = child(0.1f, 0.1f, 0.0f, 0.5f);
    PreviewScreen::scaleChild({0.9, 0.9}, PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_RIGHT, c, kOutput);
    EXPECT_EQ(c.fZoomSize, 1.0f);
}

TEST(PreviewGeometry, KeystoneCornersMapForwardAndBackUnderEveryOrientation)
{
    const QRect r(100, 50, 800, 450); // L 100, T 50, W 800, H 450, centre (500, 275)
    const QPointF p(0.2, 0.7);
    // Where (0.2, 0.7) lands, worked out per class: a = position across, b = down.
    const struct {
        int rotate, flip;
        QPointF expected;
    } cases[] = {
        {0, 0, {260, 365}}, {2, 3, {260, 365}}, {0, 1, {740, 365}}, {2, 2, {740, 365}},
        {0, 2, {260, 185}}, {2, 1, {260, 185}}, {0, 3, {740, 185}}, {2, 0, {740, 185}},
        {1, 0, {340, 140}}, {3, 3, {340, 140}}, {1, 1, {660, 140}}, {3, 2, {660, 140}},
        {1, 2, {340, 410}}, {3, 1, {340, 410}}, {3, 0, {660, 410}}, {1, 3, {660, 410}},
    };
    for (const auto& c : cases) {
        const QPointF forward = PreviewScreen::adjustKeystoneCorrectionPointAfterRotate(r, 100, p, c.rotate, c.flip);
        expectNear(forward, c.expected, "forward");
        for (int zoom : {100, 150, 60}) {
            const QPointF out = PreviewScreen::adjustKeystoneCorrectionPointAfterRotate(r, zoom, p, c.rotate, c.flip);
            expectNear(PreviewScreen::transformTheGraphPointToKeystoneCorrectionPoint(r, zoom, out, c.rotate, c.flip),
                       p, "round trip");
        }
    }
    // Zoom 150 scales about the centre: 260 -> 260 + 0.5 * (260 - 500) = 140.
    expectNear(PreviewScreen::adjustKeystoneCorrectionPointAfterRotate(r, 150, p, 0, 0), {140, 410}, "zoom");
    expectNear(PreviewScreen::adjustKeystoneCorrectionPointAfterRotate(r, 100, p, 4, 0), {0, 0}, "unknown pair");
    expectNear(PreviewScreen::transformTheGraphPointToKeystoneCorrectionPoint(r, 0, {300, 300}, 0, 0), {0, 0},
               "no zoom");
}

TEST(PreviewGeometry, PanOffsetsTurnWithTheSource)
{
    const QPointF d(-10, 4);
    const struct {
        int rotate, flip;
        QPointF expected;
    } cases[] = {
        {0, 0, {-10, 4}}, {2, 3, {-10, 4}}, {0, 1, {10, 4}},  {2, 2, {10, 4}},   {0, 2, {-10, -4}},
        {2, 1, {-10, -4}}, {0, 3, {10, -4}}, {2, 0, {10, -4}}, {1, 0, {4, 10}},   {3, 3, {4, 10}},
        {1, 1, {4, -10}}, {3, 2, {4, -10}}, {1, 2, {-4, 10}}, {3, 1, {-4, 10}},  {3, 0, {-4, -10}},
        {1, 3, {-4, -10}}, {7, 0, {-10, 4}},
    };
    for (const auto& c : cases) {
        expectNear(PreviewScreen::adjustEptzMovment(d, c.rotate, c.flip), c.expected, "pan");
    }
    // A pointer 10 px to the right over a child turned 90 degrees clockwise sends (0, 10).
    expectNear(PreviewScreen::adjustEptzMovment({-10, 0}, 1, 0), {0, 10}, "spec example");
}

} // namespace
