// The skinned controls: colours of the colour swatch, the radio button's bar and text pens,
// the no-device overlay's background, and the self-wrapping label.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "BYMouseEventLabel.h"
#include "BYRadioBtn.h"
#include "ColorButton.h"
#include "GlobalSettingController.h"
#include "SpareControls.h"
#include "UiTestSupport.h"
#include "noDeviceMsgWidget.h"

namespace {

// Renders the widget off screen with grab(), so a control can be sampled without being shown. The
// point counts image pixels, which match widget coordinates only at a device pixel ratio of 1.
QColor pixel(QWidget& w, QPoint at)
{
    return w.grab().toImage().pixelColor(at);
}

TEST(ColorButton, FillsOfAColourAreItDarkenedBy50And30FlooredAtZero)
{
    ColorButton button;
    EXPECT_EQ(button.currentColor(), QColor(0, 255, 0));
    QSignalSpy changes(&button, &ColorButton::colorChanged);
    // Each channel drops on its own and stops at 0. Pressed takes off 50: 20 and 40 both give 0,
    // 200 gives 150. Hover takes off 30: 20 gives 0, 40 gives 10, 200 gives 170.
    button.UpdateColor(QColor(20, 40, 200));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<QColor>(), QColor(20, 40, 200));
    EXPECT_EQ(button.pressedFill(), QColor(0, 0, 150));
    EXPECT_EQ(button.hoverFill(), QColor(0, 10, 170));

    // A colour that differs only in alpha is the same colour.
    button.UpdateColor(QColor(20, 40, 200, 10));
    // The count is still the one from the first update, and alpha is still 255: the second call
    // neither signalled nor replaced the stored colour.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(button.currentColor().alpha(), 255);
}

TEST(ColorButton, PaintsTheColourInsideAFrame)
{
    ColorButton button;
    button.resize(40, 30);
    button.UpdateColor(QColor(10, 20, 30));
    // On a 40 by 30 button (20, 15) is the middle of the fill and (0, 15) lies on the left edge,
    // in the frame. Disabling must change both samples, so the chosen colour no longer shows.
    EXPECT_EQ(pixel(button, QPoint(20, 15)), QColor(10, 20, 30));
    EXPECT_EQ(pixel(button, QPoint(0, 15)), QColor(220, 220, 220));
    button.setEnabled(false);
    EXPECT_EQ(pixel(button, QPoint(20, 15)), QColor(50, 50, 50));
    EXPECT_EQ(pixel(button, QPoint(0, 15)), QColor(100, 100, 100));
}

TEST(ColorButton, CancellingTheDialogKeepsTheColourAndAcceptingAppliesIt)
{
    ColorButton button;
    button.show();
    QSignalSpy changes(&button, &ColorButton::colorChanged);
    // The timer has to be set before the click: the click returns only once the dialog is closed,
    // so the closing call must run from the dialog's own event loop.
    QTimer::singleShot(50, [&] { button.colorDialog()->reject(); });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(button.currentColor(), QColor(0, 255, 0));

    QTimer::singleShot(50, [&] {
        button.colorDialog()->setCurrentColor(QColor(1, 2, 3));
        button.colorDialog()->accept();
    });
    button.click(); // a programmatic click opens the dialog too
    // One change in total, so the cancelled round before added none.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(button.currentColor(), QColor(1, 2, 3));
}

TEST(RadioButton, TabKindDrawsAThinGreyLineUncheckedAndAThickAccentBarChecked)
{
    BYRadioBtn tab;
    // Set by property name, the way a style sheet reaches it; the cssClass property must follow
    // with the type as its text.
    tab.setProperty("nButtonType", 1);
    EXPECT_EQ(tab.buttonType(), 1);
    EXPECT_EQ(tab.property("cssClass").toStringList(), QStringList{"1"});
    tab.resize(100, 30);
    QImage unchecked = tab.grab().toImage();
    // The widget is 30 high, so row 29 is the last one: the unchecked line covers that row alone,
    // while the checked bar covers rows 27 to 29 and stops short of 26.
    EXPECT_EQ(unchecked.pixelColor(50, 29), QColor(104, 104, 104));
    EXPECT_NE(unchecked.pixelColor(50, 28), QColor(104, 104, 104));

    tab.setChecked(true);
    QImage checked = tab.grab().toImage();
    for (int y : {27, 28, 29}) {
        EXPECT_EQ(checked.pixelColor(50, y), QColor(228, 0, 43)) << y;
    }
    EXPECT_NE(checked.pixelColor(50, 26), QColor(228, 0, 43));

    struct Bar {
        bool enabled, checked, pressed, hovered;
        QColor colour;
    };
    // Disabled ignores pressed and hovered, and pressed wins where both are set. Checked starts
    // from (228, 0, 43): pressed takes off 16 with a floor at 0, giving (212, 0, 27), and hover
    // adds 16, giving (244, 16, 59). Unchecked grey 104 moves by 20 instead, to 84 or 124.
    for (const Bar& b : {Bar{false, true, false, false, QColor(43, 43, 43)}, Bar{false, false, true, true, QColor(75, 75, 75)},
                         Bar{true, true, true, true, QColor(212, 0, 27)}, Bar{true, true, false, true, QColor(244, 16, 59)},
                         Bar{true, false, true, false, QColor(84, 84, 84)}, Bar{true, false, false, true, QColor(124, 124, 124)}}) {
        EXPECT_EQ(BYRadioBtn::barColor(b.enabled, b.checked, b.pressed, b.hovered), b.colour);
    }
}

TEST(RadioButton, PictureKindsDrawThePictureOfTheirState)
{
    // A picture of one flat colour can be recognised from a single pixel, however it is scaled or
    // placed.
    auto solid = [](QColor c) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(c);
        return image;
    };
    const char* names[] = {"mSelectNormal", "mUnselectNormal", "mSelectClick", "mUnselectClick",
                           "mSelectMove",   "mUnselectMove",   "mSelectDisable", "mUnselectDisable"};
    // Type 1 is left out because it draws a bar, which the test before covers.
    for (int type : {0, 2}) {
        BYRadioBtn button;
        button.setAutoExclusive(false); // so that the test can uncheck it
        button.setButtonType(type);
        button.resize(40, 40);
        QHash<QString, QColor> colours;
        int n = 0;
        for (const char* name : names) {
            colours[name] = QColor(20 * ++n, 10, 200 - 20 * n);
            button.setProperty(name, solid(colours[name]));
        }
        const QPoint corner(2, 2);
        EXPECT_EQ(pixel(button, corner), colours["mUnselectNormal"]);
        // The hover state is set by a hand-sent event and must last through the check, press and
        // release below, until the leave event ends it.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_EQ(pixel(button, corner), colours["mUnselectMove"]);
        button.setChecked(true);
        EXPECT_EQ(pixel(button, corner), colours["mSelectMove"]);
        QTest::mousePress(&button, Qt::LeftButton);
        EXPECT_EQ(pixel(button, corner), colours["mSelectClick"]) << "pressed wins over hover";
        QTest::mouseRelease(&button, Qt::LeftButton);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        // The button was already checked when pressed, and the release must leave it so, not
        // toggle it off.
        EXPECT_EQ(pixel(button, corner), colours["mSelectNormal"]);
        button.setEnabled(false);
        EXPECT_EQ(pixel(button, corner), colours["mSelectDisable"]);
        button.setChecked(false);
        EXPECT_EQ(pixel(button, corner), colours["mUnselectDisable"]);
    }
}

TEST(RadioButton, TextPenFollowsTheSkinAndAnUnknownSkinKeepsThePaintersPen)
{
    struct Pen {
        const char* skin;
        int type;
        bool enabled, checked;
        QColor colour;
    };
    // The first row shows that disabled wins over checked. Types 0 and 2 share their colours
    // within a skin, while a checked type 1 under Skin01 takes #E4002B, the same (228, 0, 43) as
    // its bar. Skin02 is unknown and yields an invalid QColor.
    const Pen pens[] = {
        {"Skin00", 1, false, true, QColor("#686868")}, {"Skin01", 2, true, false, QColor("#434343")},
        {"Skin00", 2, true, true, QColor("#FFFFFF")},  {"Skin00", 0, true, true, QColor("#FFFFFF")},
        {"Skin01", 1, true, true, QColor("#E4002B")},  {"Skin00", 1, true, false, QColor("#A0A0A0")},
        {"Skin01", 0, true, false, QColor("#434343")}, {"Skin02", 1, true, true, QColor()},
    };
    for (const Pen& p : pens) {
        EXPECT_EQ(BYRadioBtn::textColor(QLatin1String(p.skin), p.type, p.enabled, p.checked), p.colour) << p.skin << p.type;
    }
}

TEST(RadioButton, PressThenReleaseAnywhereChecksWithoutAClick)
{
    QWidget host;
    host.resize(300, 100);
    BYRadioBtn button(&host);
    button.setGeometry(0, 0, 100, 30);
    host.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QSignalSpy toggles(&button, &QAbstractButton::toggled);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(button.isChecked());
    // The point is relative to the button, which sits at the host's origin: (250, 90) is outside
    // its 100 by 30 area but inside the host.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(250, 90));
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(toggles.size(), 1);
    // Code that must notice this way of checking has to listen to toggled, since clicked is not
    // emitted.
    EXPECT_EQ(clicks.size(), 0);
}

TEST(NoDeviceOverlay, BackgroundFillsTheWidgetAfterEveryResize)
{
    noDeviceMsgWidget overlay;
    EXPECT_TRUE(overlay.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(overlay.windowFlags() & Qt::WindowStaysOnTopHint);
    overlay.show();
    // The sizes shrink as well as grow, so a background that only ever got larger would fail.
    for (const QSize size : {QSize(1024, 576), QSize(120, 90), QSize(1920, 1080)}) {
        overlay.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(overlay.background()->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST(MouseEventLabel, ReportsPressReleaseEnterAndLeave)
{
    BYMouseEventLabel label;
    label.show();
    QSignalSpy press(&label, &BYMouseEventLabel::MouseClickSignal);
    QSignalSpy release(&label, &BYMouseEventLabel::MouseReleaseSignal);
    QSignalSpy in(&label, &BYMouseEventLabel::MouseMoveInSignal);
    QSignalSpy out(&label, &BYMouseEventLabel::MouseMoveOutSignal);
    // One simulated click sends both a press and a release. Enter and leave are sent separately,
    // and their counts of one also show that the click reported neither.
    QTest::mouseClick(&label, Qt::LeftButton);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &enter);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_EQ(press.size(), 1);
    EXPECT_EQ(release.size(), 1);
    EXPECT_EQ(in.size(), 1);
    EXPECT_EQ(out.size(), 1);
}

// The last check uses a width of 1, which no character fits: wrapping must still take at least one
// character per line, or it would never finish.
TEST(AutoWrapLabel, LinesFitTheWidthAndKeepEveryCharacter)
{
    QFont font;
    font.setPointSize(12);
    const QFontMetricsF metrics(font);
    // Rounded up, so that the ten letters fit exactly on one line. In the second case below the
    // break falls at the space, which then belongs to neither line.
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("abcdefghij"))));
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"abc def", {"abc def"}},
        {"abcdefghij abcdefghij", {"abcdefghij", "abcdefghij"}},
        {"ab cd ef", {"ab cd ef"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutoWarpLabel::wrapLines(c.text, font, width), c.lines);
    }
    // A word wider than the line is cut and its rest goes on; repeated pieces are all kept.
    const QString word = QStringLiteral("abababababababababababab");
    // Where the cut falls depends on the font, so the test asks for at least two lines, not for
    // fixed ones. Joining them without a separator reveals a lost, doubled or added character.
    const QStringList cut = AutoWarpLabel::wrapLines(word, font, width);
    EXPECT_GE(cut.size(), 2);
    EXPECT_EQ(cut.join(QString()), word);
    for (const QString& line : cut) {
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    }
    // A single character wider than the line still ends.
    EXPECT_EQ(AutoWarpLabel::wrapLines(QStringLiteral("WW"), font, 1), (QStringList{"W", "W"}));
}

} // namespace

// Widgets need a QApplication before they are constructed, so the program has its own main and
// hands the start to the shared runner.
int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
