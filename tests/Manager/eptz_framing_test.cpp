// The EPTZ arithmetic as tables: slots, the preset transformation with its limits and edge
// snapping, framing boxes and their targets, the stability gate, mouth openings and the
// preset pictures' file names. Expected values are worked out by hand from the rules.
#include <gtest/gtest.h>

#include <QSet>

#include <cmath>

#include "EptzFraming.h"
#include "VexaGstGraphTypes.h"

using eptz::Transformation;

namespace {

::testing::AssertionResult sameTransformation(const Transformation& actual, int x, int y, int w, int h)
{
    if (actual.x == x && actual.y == y && actual.width == w && actual.height == h) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                         << actual.height << ") instead of (" << x << ", " << y << ", " << w << ", "
                                         << h << ")";
}

} // namespace

TEST(EptzFraming, SlotsAndTheirRange)
{
    struct Case {
        bool on;
        int scene, selected, slot;
        bool valid;
    } cases[] = {
        {false, 2, 3, 257, true}, {false, 0, 3, 255, true}, {true, 2, 3, 3, true},     {false, -1, 4, 4, true},
        {true, 0, -1, -1, false}, {true, 0, 255, 255, false}, {false, -1, 300, 300, false},
        {false, 100, 1, 355, false}, {true, 0, 254, 254, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eptz::slotNumber(c.on, c.scene, c.selected), c.slot) << c.on << " " << c.scene << " " << c.selected;
        EXPECT_EQ(eptz::slotIsValid(c.on, c.scene, c.selected), c.valid) << c.on << " " << c.scene << " " << c.selected;
    }
}

TEST(EptzFraming, PresetTransformationLimitsAndSnapping)
{
    EXPECT_TRUE(sameTransformation(eptz::presetTransformation(0, 0, 200, 1920, 1080), -960, -540, 3840, 2160));
    EXPECT_TRUE(sameTransformation(eptz::presetTransformation(0, 0, 100, 1920, 1080), 0, 0, 1920, 1080));
    EXPECT_TRUE(sameTransformation(eptz::presetTransformation(100, -50, 150, 1280, 720), -220, -230, 1920, 1080));

    // Limits: +-1728 and +-972 on 1920x1080 (nine tenths).
    struct Limit {
        int x, y, limitedX, limitedY;
    } limits[] = {{2000, -2000, 1728, -972}, {-1729, 973, -1728, 972}, {100, -100, 100, -100}, {1728, -972, 1728, -972}};
    for (const Limit& l : limits) {
        int x = l.x;
        int y = l.y;
        eptz::limitOffsets(1920, 1080, x, y);
        EXPECT_EQ(x, l.limitedX);
        EXPECT_EQ(y, l.limitedY);
    }

    // Snapping at zoom 200 on 1920x1080: the tolerance is 38.4 pixels of the 3840 width.
    struct Snap {
        int x, y;
        int tx, ty, sx, sy; // snapped transformation position and stored offsets
    } snaps[] = {
        {950, 0, 0, -540, 960, 0},        // left edges meet: T.x -10 -> 0, x 960
        {-950, 0, -1920, -540, -960, 0},  // right edges meet: T.x -1910 -> -1920, x -960
        {0, 530, -960, 0, 0, 540},        // top edges meet (tolerance 21.6 of 2160)
        {500, 0, -460, -540, 500, 0},     // nothing near an edge
    };
    for (const Snap& s : snaps) {
        Transformation t = eptz::presetTransformation(s.x, s.y, 200, 1920, 1080);
        int x = s.x;
        int y = s.y;
        eptz::snapEdges(t, x, y, 200, 1920, 1080, 0.01);
        EXPECT_TRUE(sameTransformation(t, s.tx, s.ty, 3840, 2160)) << s.x << " " << s.y;
        EXPECT_EQ(x, s.sx) << s.x << " " << s.y;
        EXPECT_EQ(y, s.sy) << s.x << " " << s.y;
    }
}

TEST(EptzFraming, FramingBoxesAndTargets)
{
    // Head unit d = width / 2.2 (a hair under 100 for 220).
    EXPECT_EQ(eptz::framingBox({QRect(100, 200, 220, 600)}), QRect(100, 150, 220, 250)); // tall: 150 .. 400
    EXPECT_EQ(eptz::framingBox({QRect(100, 200, 220, 230)}), QRect(100, 135, 220, 230)); // short: 135 .. 365
    EXPECT_EQ(eptz::framingBox({QRect(100, 20, 220, 600)}), QRect(100, 0, 220, 249));    // cut: 0 .. 249
    // Two persons: left of the first, right of the second, top and bottom of both.
    EXPECT_EQ(eptz::framingBox({QRect(100, 200, 220, 230), QRect(800, 100, 220, 600)}),
              QRect(QPoint(100, 50), QPoint(1019, 364)));

    Transformation t;
    ASSERT_TRUE(eptz::targetTransformation(QSize(1920, 1080), QRect(660, 240, 600, 600), 1, t));
    EXPECT_TRUE(sameTransformation(t, -768, -432, 3456, 1944)); // zoom 180, box centre at the frame centre
    // A box in the top-left corner keeps the picture over the frame: x and y stay 0.
    ASSERT_TRUE(eptz::targetTransformation(QSize(1920, 1080), QRect(0, 0, 960, 540), 1, t));
    EXPECT_TRUE(sameTransformation(t, 0, 0, 3840, 2160));
    // Past the frame's right and bottom edges: the picture's far edges meet the frame's.
    ASSERT_TRUE(eptz::targetTransformation(QSize(1920, 1080), QRect(5000, 5000, 100, 100), 1, t));
    EXPECT_TRUE(sameTransformation(t, 1920 - 20736, 1080 - 11664, 20736, 11664));
    // The whole picture, and boxes of no size.
    ASSERT_TRUE(eptz::targetTransformation(QSize(1920, 1080), QRect(), -1, t));
    EXPECT_TRUE(sameTransformation(t, 0, 0, 1920, 1080));
    EXPECT_FALSE(eptz::targetTransformation(QSize(1920, 1080), QRect(), 1, t));
    EXPECT_FALSE(eptz::targetTransformation(QSize(1920, 1080), QRect(10, 10, -5, -5), 1, t));
    EXPECT_FALSE(eptz::targetTransformation(QSize(0, 0), QRect(0, 0, 10, 10), 1, t));
}

TEST(EptzFraming, StabilityGate)
{
    const QSize size(1920, 1080);
    // Zoom 180 about the centre: area ratio 3.24, centres equal.
    EXPECT_NEAR(eptz::changeFactor(size, QRectF(-768, -432, 3456, 1944), QRectF(0, 0, 1920, 1080)), 2.24, 1e-9);
    // Same size moved by the frame's diagonal / 10.
    const double diagonal = std::sqrt(1920.0 * 1920.0 + 1080.0 * 1080.0);
    EXPECT_NEAR(eptz::changeFactor(size, QRectF(diagonal / 10, 0, 1920, 1080), QRectF(0, 0, 1920, 1080)), 0.1, 1e-9);
    EXPECT_FALSE(eptz::changeIsLarge(size, QRectF(diagonal / 10, 0, 1920, 1080), QRectF(0, 0, 1920, 1080)));
    EXPECT_TRUE(eptz::changeIsLarge(size, QRectF(0, 0, 2400, 1350), QRectF(0, 0, 1920, 1080)));
    EXPECT_FALSE(eptz::changeIsLarge(size, QRectF(0, 0, 10, 10), QRectF(0, 0, 0, 0))); // nothing to compare

    EXPECT_TRUE(eptz::factorsAreSteady(0.50, 0.52, 0.49, 0.51));
    EXPECT_FALSE(eptz::factorsAreSteady(0.2, 0.6, 0.2, 0.6));
    EXPECT_TRUE(eptz::factorsAreSteady(2.24, 2.24, 2.24, 2.24));
}

TEST(EptzFraming, MouthOpening)
{
    auto face = [](int cornerDistance, int lipDistance) {
        VexaGstFaceLandmark f;
        f.points[60] = QPoint(100, 200);
        f.points[64] = QPoint(100 + cornerDistance, 200);
        f.points[62] = QPoint(120, 195);
        f.points[66] = QPoint(120, 195 + lipDistance);
        return f;
    };
    EXPECT_EQ(eptz::mouthOpenPercent(face(40, 9)), 22); // 900 / 40: speaks
    EXPECT_EQ(eptz::mouthOpenPercent(face(40, 8)), 20); // 800 / 40: does not
    EXPECT_EQ(eptz::mouthWidth(face(0, 9)), 0);
    EXPECT_EQ(eptz::mouthOpenPercent(face(0, 9)), -1);
    // Diagonal corners: trunc(sqrt(30^2 + 40^2)) = 50.
    VexaGstFaceLandmark diagonal = face(0, 10);
    diagonal.points[64] = QPoint(130, 240);
    EXPECT_EQ(eptz::mouthWidth(diagonal), 50);
    EXPECT_EQ(eptz::mouthOpenPercent(diagonal), 20);
}

TEST(EptzFraming, PresetPictureNames)
{
    EXPECT_EQ(eptz::folderStem(QStringLiteral("USB\\VID_ABCD&PID_12EF&MI_00")), QStringLiteral("VIDABCDPID12EF"));
    EXPECT_EQ(eptz::folderStem(QStringLiteral("usb\\vid_abcd&pid_12ef")), QStringLiteral("vidabcdpid12ef"));
    EXPECT_EQ(eptz::folderStem(QStringLiteral("PCI\\VEN_1B2C&DEV_3D4E&SUBSYS_00FF11EE&VEN_9999")),
              QStringLiteral("VEN1B2CDEV3D4ESUBSYS00FF11EE"));
    EXPECT_EQ(eptz::folderStem(QStringLiteral("MTIzNC01Njc4LTEwMDA=")), QString());
    EXPECT_EQ(eptz::presetPictureFileName(QStringLiteral("USB\\VID_ABCD&PID_12EF")), QStringLiteral("VIDABCDPID12EF.png"));
    // Device paths have no stem: each still gets a file of its own, the same one every time.
    const QStringList ids = {QStringLiteral("MTIzNC01Njc4LTEwMDA="), QStringLiteral("MTIzNC01Njc5LTEwMDE="),
                             QStringLiteral("")};
    QSet<QString> names;
    for (const QString& id : ids) {
        const QString name = eptz::presetPictureFileName(id);
        EXPECT_TRUE(name.endsWith(QLatin1String(".png")));
        EXPECT_GT(name.size(), 4);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_EQ(name, eptz::presetPictureFileName(id));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), ids.size());
}
