// The toast (size from its text, hides itself), the rectangle overlay and the placement of the
// main window's toasts, on the offscreen platform.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "DialogToast.h"
#include "DialogWindowsRect.h"
#include "EventWait.h"
#include "ToastPresenter.h"
#include "UiTestSupport.h"
#include "ui_DialogToast.h"

namespace {

// A text of about the wanted width in the toast label's font.
QString textOfWidth(const QFont& font, double wanted)
{
    QString text;
    // The next 'm' is measured before it is added, so the text stays at or under the wanted width,
    // usually a little short of it. For 0.0 the loop never runs and the text is empty.
    while (QFontMetricsF(font).horizontalAdvance(text + QLatin1Char('m')) <= wanted) {
        text += QLatin1Char('m');
    }
    return text;
}

TEST(Toast, SizeFollowsTheTextWidthBeyond330Pixels)
{
    DialogToast toast;
    QLabel* label = toast.form()->label;
    EXPECT_EQ(label->font().pointSize(), 17);
    for (double wanted : {0.0, 200.0, 330.0, 331.5, 400.0, 1500.0}) {
        const QString text = textOfWidth(label->font(), wanted);
        toast.setDesText(text);
        const double w = QFontMetricsF(label->font()).horizontalAdvance(text);
        // The expectation comes from the measured width, because the generated text rarely hits
        // the wanted one exactly. A text of 345.6 gives floor(15.6) = 15, so the toast is 454
        // wide; up to 330 it keeps its base width of 439.
        const int extra = w > 330.0 ? static_cast<int>(std::floor(w - 330.0)) : 0;
        EXPECT_EQ(toast.size(), QSize(439 + extra, 60)) << wanted;
        EXPECT_EQ(toast.form()->borderWidget->size(), QSize(439 + extra, 60)) << wanted;
        // The inner widget stays two pixels smaller than the border widget in both directions, at
        // every width.
        EXPECT_EQ(toast.form()->innerWidget->size(), QSize(437 + extra, 58)) << wanted;
        EXPECT_EQ(label->text(), text);
    }
    // A shorter text after a longer one shrinks the toast back.
    toast.setDesText(QStringLiteral("ok"));
    EXPECT_EQ(toast.size(), QSize(439, 60));
}

TEST(Toast, FlagsMakeItAFramelessTranslucentPopup)
{
    DialogToast toast;
    // Qt::Popup is made of several bits, so the masked value is compared with the whole set; a
    // non-zero test would pass with only some of them present.
    EXPECT_EQ(toast.windowFlags() & (Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
              Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    EXPECT_TRUE(toast.testAttribute(Qt::WA_TranslucentBackground));
    DialogWindowsRect outline;
    EXPECT_TRUE(outline.windowFlags() & Qt::Popup);
    EXPECT_TRUE(outline.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(Toast, HidesItselfAfterItsTimeAndAShowAgainRestartsIt)
{
    DialogToast toast;
    toast.setDesText(QStringLiteral("Complete the keystone correction setup before you can use this hotkey."));
    QElapsedTimer clock;
    clock.start();
    toast.show();
    EXPECT_TRUE(toast.isVisible());
    LUMI_TRY_ASSERT_TRUE(!toast.isVisible(), 15000);
    // The 50 ms of slack accept a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), DialogToast::kShowMs - 50);

    // Shown again 3 s into a showing: it stays its full time from the second show, well past
    // the moment the first showing would have ended.
    toast.show();
    QTest::qWait(3000);
    toast.hide();
    // Restarted right before the second show, so the last check measures that showing alone.
    clock.restart();
    toast.show();
    // Ends kShowMs - 2000 after the second show. A timer left over from the first showing would
    // have fired about a second earlier and hidden the toast.
    QTest::qWait(DialogToast::kShowMs - 3000 + 1000);
    EXPECT_TRUE(toast.isVisible());
    LUMI_TRY_ASSERT_TRUE(!toast.isVisible(), 15000);
    EXPECT_GE(clock.elapsed(), DialogToast::kShowMs - 50);
}

TEST(Toast, RectangleOverlayFillsItselfAfterEveryResize)
{
    DialogWindowsRect outline;
    outline.show();
    for (const QSize size : {QSize(800, 600), QSize(37, 5), QSize(1920, 1080)}) {
        outline.resize(size);
        // Lets pending resize and layout events run before the geometry is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(outline.rectWidget()->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST(ToastPlacement, CentredOverThePreviewAbove15PixelsFromTheBottom)
{
    struct Case {
        QPoint preview;
        int previewWidth, toolWidth, windowHeight;
        QSize toast;
        QPoint expected;
    };
    // In the third case the preview has a negative x, as on a screen left of the primary one:
    // (1280 - 440) * 0.5 = 420, so x = -1920 + 420 + 264 = -1236, and y = 10 + 720 - 60 - 15 =
    // 655.
    const Case cases[] = {
        // x = (1000 - 439) * 0.5 + 100 + 44 = 424.5 -> 424; y = 50 + 700 - 60 - 15 = 675
        {{100, 50}, 1000, 44, 700, {439, 60}, {424, 675}},
        // a toast wider than the preview: (300 - 509) * 0.5 = -104.5 -> -104 (truncated)
        {{0, 0}, 300, 0, 400, {509, 60}, {-104, 325}},
        {{-1920, 10}, 1280, 264, 720, {440, 60}, {-1920 + 420 + 264, 655}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToastPresenter::toastPosition(c.preview, c.previewWidth, c.toolWidth, c.windowHeight, c.toast), c.expected);
    }
}

TEST(ToastPlacement, OneToastVisibleAtATime)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Declared after their parent, the toasts are destroyed before it. In the other order the
    // window would delete these stack objects as its children.
    DialogToast hotKey(&window);
    DialogToast snapshot(&window);
    DialogToast windowMode(&window);
    ToastPresenter presenter;
    for (DialogToast* t : {&hotKey, &snapshot, &windowMode}) {
        presenter.addToast(t);
    }
    hotKey.setDesText(QStringLiteral("hot key"));
    presenter.present(&hotKey, QPoint(120, 400));
    EXPECT_TRUE(hotKey.isVisible());
    EXPECT_EQ(hotKey.pos(), QPoint(120, 400));

    presenter.present(&snapshot, QPoint(10, 20));
    EXPECT_FALSE(hotKey.isVisible());
    EXPECT_TRUE(snapshot.isVisible());
    // Registered but not presented, so it has to stay hidden.
    EXPECT_FALSE(windowMode.isVisible());
    EXPECT_EQ(snapshot.pos(), QPoint(10, 20));

    // A toast that was hidden in favour of another can be presented again, and the exclusion works
    // in this direction too.
    presenter.present(&hotKey, QPoint(120, 400));
    EXPECT_TRUE(hotKey.isVisible());
    EXPECT_FALSE(snapshot.isVisible());
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication before the first one is built, hence a main of its own instead
    // of gtest's stock one.
    return ui::test::runWidgetTests(argc, argv);
}
