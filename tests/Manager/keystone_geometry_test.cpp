// Keystone arithmetic as tables: the output rectangle by adjust mode and zoom (including
// quadrilaterals whose edges have no length, which are refused rather than giving NaN), the
// usable detections, the movement test of tracking and the adaptation of stored corners.
// Expected values are worked out by hand from the rules.
#include <gtest/gtest.h>

#include "KeystoneGeometry.h"

#include <cmath>

using keystone::Quad;

namespace {

Quad quad(QPoint tl, QPoint tr, QPoint bl, QPoint br)
{
    Quad q;
    q.topLeft = tl;
    q.topRight = tr;
    q.bottomLeft = bl;
    q.bottomRight = br;
    return q;
}

} // namespace

TEST(KeystoneGeometry, OutputRectangleByModeAndZoom)
{
    // Mean edges 960 x 540 on 1920 x 1080.
    const Quad half = quad({480, 270}, {1440, 270}, {480, 810}, {1440, 810});
    // A tall quad: edges 400 wide, 800 high.
    const Quad tall = quad({760, 140}, {1160, 140}, {760, 940}, {1160, 940});
    struct Case {
        const char* what;
        Quad q;
        int mode, pw, ph, zoom;
        QRect expected;
    } cases[] = {
        {"default fits the picture, k = 2", half, 0, 0, 0, 100, QRect(0, 0, 1920, 1080)},
        {"default at zoom 200 is twice that", half, 0, 0, 0, 200, QRect(-960, -540, 3840, 2160)},
        {"unknown mode counts as default", half, 7, 0, 0, 100, QRect(0, 0, 1920, 1080)},
        // k = min(1080 / 800, 1920 / 400) = 1.35: 540 x 1080.
        {"default keeps the quad's aspect", tall, 0, 0, 0, 100, QRect(690, 0, 540, 1080)},
        // A4 portrait at full height: 1080 * 21 / 29.7 = 763.6.
        {"document vertical", half, 1, 0, 0, 100, QRect(578, 0, 763, 1080)},
        // A4 landscape at full width: 1920 * 21 / 29.7 = 1357.6.
        {"document horizontal", half, 2, 0, 0, 100, QRect(0, -138, 1920, 1357)},
        {"custom 50 x 25 percent", half, 99, 50, 25, 100, QRect(480, 405, 960, 270)},
        {"custom above 100 counts as 100", half, 99, 150, 100, 100, QRect(0, 0, 1920, 1080)},
        {"custom below 1 counts as 1", half, 99, 0, -5, 100, QRect(950, 534, 19, 10)},
    };
    for (const Case& c : cases) {
        QRect rect(1, 2, 3, 4);
        ASSERT_TRUE(keystone::outputRect(c.q, 1920, 1080, c.mode, c.pw, c.ph, c.zoom, rect)) << c.what;
        EXPECT_EQ(rect, c.expected) << c.what;
    }
    double k = 0;
    QRect rect;
    ASSERT_TRUE(keystone::outputRect(half, 1920, 1080, 0, 0, 0, 100, rect, &k));
    EXPECT_DOUBLE_EQ(k, 2.0);

    // Edges of no length: refused, the rectangle left as it was.
    const Quad point = quad({500, 500}, {500, 500}, {500, 500}, {500, 500});
    const Quad flat = quad({100, 500}, {900, 500}, {100, 500}, {900, 500}); // no height
    struct Refused {
        const char* what;
        Quad q;
        int mode;
    } refused[] = {{"a point, default", point, 0},   {"a point, vertical", point, 1},
                   {"a point, horizontal", point, 2}, {"flat, default", flat, 0},
                   {"flat, vertical", flat, 1}};
    for (const Refused& r : refused) {
        QRect untouched(1, 2, 3, 4);
        EXPECT_FALSE(keystone::outputRect(r.q, 1920, 1080, r.mode, 100, 100, 100, untouched)) << r.what;
        EXPECT_EQ(untouched, QRect(1, 2, 3, 4)) << r.what;
    }
    // A flat quad still has a width: horizontal works; custom never divides.
    QRect fine;
    EXPECT_TRUE(keystone::outputRect(flat, 1920, 1080, 2, 0, 0, 100, fine));
    EXPECT_TRUE(keystone::outputRect(point, 1920, 1080, 99, 100, 100, 100, fine));
    EXPECT_FALSE(keystone::outputRect(half, 0, 0, 0, 0, 0, 100, fine));
}

TEST(KeystoneGeometry, UsableDetections)
{
    const int w = 1920;
    const int h = 1080;
    struct Case {
        const char* what;
        Quad q;
        bool usable;
    } cases[] = {
        {"a sheet in the middle", quad({600, 200}, {1300, 220}, {580, 900}, {1320, 880}), true},
        {"corners exactly on the window", quad({288, 54}, {1632, 54}, {288, 1026}, {1632, 1026}), true},
        {"one pixel left of the window", quad({287, 54}, {1632, 54}, {288, 1026}, {1632, 1026}), false},
        {"one pixel below the window", quad({288, 54}, {1632, 54}, {288, 1027}, {1632, 1026}), false},
        {"crossed (bottom corners swapped)", quad({600, 200}, {1300, 200}, {1300, 900}, {600, 900}), false},
        {"concave", quad({600, 200}, {1300, 200}, {600, 900}, {700, 300}), false},
        // Sides and diagonals must be at least 96 pixels long (5 % of 1920).
        {"95 pixels wide", quad({900, 400}, {995, 400}, {900, 600}, {995, 600}), false},
        {"96 pixels wide", quad({900, 400}, {996, 400}, {900, 600}, {996, 600}), true},
        {"all corners at one point", quad({900, 500}, {900, 500}, {900, 500}, {900, 500}), false},
    };
    for (const Case& c : cases) {
        double sum = -1;
        EXPECT_EQ(keystone::detectionUsable(c.q, w, h, &sum), c.usable) << c.what;
    }
    double sum = 0;
    ASSERT_TRUE(keystone::detectionUsable(quad({600, 200}, {1300, 200}, {600, 900}, {1300, 900}), w, h, &sum));
    EXPECT_NEAR(sum, 2 * std::hypot(700.0, 700.0), 1e-9);

    EXPECT_EQ(keystone::intersection({0, 0}, {10, 10}, {0, 10}, {10, 0}), QPointF(5, 5));
    EXPECT_EQ(keystone::intersection({0, 0}, {1, 1}, {0, 10}, {10, 0}), QPointF(0, 0)); // outside a segment
}

TEST(KeystoneGeometry, TrackingMovementAndCornerAdaptation)
{
    const Quad last = quad({600, 200}, {1300, 200}, {600, 900}, {1300, 900});
    // On 1920 wide, a corner may move 16 pixels (horizontal plus vertical).
    EXPECT_FALSE(keystone::documentMoved(quad({610, 200}, {1300, 200}, {600, 900}, {1300, 900}), last, 1920, 1080));
    EXPECT_FALSE(keystone::documentMoved(quad({608, 208}, {1300, 200}, {600, 900}, {1300, 900}), last, 1920, 1080));
    EXPECT_TRUE(keystone::documentMoved(quad({620, 200}, {1300, 200}, {600, 900}, {1300, 900}), last, 1920, 1080));
    EXPECT_TRUE(keystone::documentMoved(quad({609, 209}, {1300, 200}, {600, 900}, {1300, 900}), last, 1920, 1080));
    EXPECT_FALSE(keystone::documentMoved(last, last, 1920, 1080));

    // Stored for 16:9, now 4:3 with the width as the same side: y = (0.05 - 0.5) * (4/3) / (16/9) + 0.5.
    QPointF corners[4] = {{0.15, 0.05}, {0.85, 0.05}, {0.15, 0.95}, {0.85, 0.95}};
    keystone::adaptCorners(corners, 16.0 / 9.0, 4.0 / 3.0, true);
    EXPECT_NEAR(corners[0].y(), 0.1625, 1e-12);
    EXPECT_NEAR(corners[3].y(), 0.8375, 1e-12);
    EXPECT_DOUBLE_EQ(corners[0].x(), 0.15);
    // The height as the same side: x = (0.15 - 0.5) * (16/9) / (4/3) + 0.5.
    QPointF other[4] = {{0.15, 0.05}, {0.85, 0.05}, {0.15, 0.95}, {0.85, 0.95}};
    keystone::adaptCorners(other, 16.0 / 9.0, 4.0 / 3.0, false);
    EXPECT_NEAR(other[0].x(), 0.5 - 0.35 * 4.0 / 3.0, 1e-12);
    // Within 1e-7, and ratios that are no ratio, leave the corners as they are.
    QPointF same[4] = {{0.15, 0.05}, {0.85, 0.05}, {0.15, 0.95}, {0.85, 0.95}};
    keystone::adaptCorners(same, 16.0 / 9.0 + 5e-8, 16.0 / 9.0, true);
    keystone::adaptCorners(same, 0.0, 16.0 / 9.0, true);
    keystone::adaptCorners(same, 16.0 / 9.0, -1.0, true);
    EXPECT_EQ(same[0], QPointF(0.15, 0.05));
    EXPECT_EQ(same[3], QPointF(0.85, 0.95));
}
