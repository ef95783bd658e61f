// The main window's window-mode and snapshot notices (size from their texts, hiding
// themselves, following a language change) and the rotate and mirror popup over a recording
// scene manager, on the offscreen platform.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <cstdlib>

#include "DialogVideoControl.h"
#include "FakeSourceWindowServices.h"
#include "NoticeToasts.h"
#include "PreviewScreen.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "ui_DialogMsgForNoRectWindowMode.h"
#include "ui_DialogMsgForSnapshot.h"
#include "ui_DialogVideoControl.h"

namespace {

double advance(const QLabel* label, const QString& text)
{
    return QFontMetricsF(label->font()).horizontalAdvance(text);
}

// A path whose text, after the caption, measures about `wanted` pixels in all.
QString pathOfWidth(const QLabel* caption, const QLabel* path, double wanted)
{
    const double room = wanted - advance(caption, caption->text());
    QString text = QStringLiteral("/");
    while (advance(path, text + QLatin1Char('m')) <= room) {
        text += QLatin1Char('m');
    }
    return text;
}

int expectedWidth(double w)
{
    return w > 330.0 ? 439 + static_cast<int>(std::floor(w - 330.0)) : 439;
}

TEST(NoticeToasts, TheSnapshotToastGrowsWithItsPathBeyond330Pixels)
{
    DialogMsgForSnapshot toast;
    auto* ui = toast.form();
    EXPECT_EQ(ui->label->font().pointSize(), 17);
    EXPECT_EQ(ui->path->font().pointSize(), 17);
    EXPECT_EQ(ui->path->text(), QStringLiteral("C:/....................."));
    for (double wanted : {0.0, 200.0, 330.0, 400.7, 1200.0, 250.0}) {
        const QString path = pathOfWidth(ui->label, ui->path, wanted);
        toast.setPath(path);
        EXPECT_EQ(ui->path->text(), path);
        const double w = advance(ui->label, ui->label->text()) + advance(ui->path, path);
        const int width = expectedWidth(w);
        EXPECT_EQ(toast.size(), QSize(width, 60)) << wanted;
        EXPECT_EQ(ui->borderWidget->size(), QSize(width, 60)) << wanted;
        EXPECT_EQ(ui->innerWidget->size(), QSize(width - 2, 58)) << wanted;
    }
    // The rule itself at its edges.
    EXPECT_EQ(lumi::toast::widthForText(400.7), 509);
    EXPECT_EQ(lumi::toast::widthForText(330.0), 439);
    EXPECT_EQ(lumi::toast::widthForText(330.9), 439);
    EXPECT_EQ(lumi::toast::widthForText(0.0), 439);
}

TEST(NoticeToasts, WindowModeToastCountsTheKeyPictureAndIsAFramelessPopup)
{
    DialogMsgForNoRectWindowMode toast;
    auto* ui = toast.form();
    toast.updateSize();
    const double w = advance(ui->label, ui->label->text()) + ui->label_2->width() + advance(ui->label_3, ui->label_3->text());
    EXPECT_EQ(toast.size(), QSize(expectedWidth(w), 60));
    EXPECT_EQ(ui->label_2->property("cssClass").toString(), QStringLiteral("escLabel"));
    for (QLabel* label : {ui->label, ui->label_2, ui->label_3}) {
        EXPECT_EQ(label->font().pointSize(), 17);
    }
    DialogMsgForSnapshot snapshot;
    for (QDialog* dialog : {static_cast<QDialog*>(&toast), static_cast<QDialog*>(&snapshot)}) {
        EXPECT_EQ(int(dialog->windowFlags()), 0x40000809);
        EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    }
}

// Long texts for the two window-mode ids, as a language with longer words would bring.
class LongTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QLatin1String(context) != QLatin1String("DialogMsgForNoRectWindowMode")) {
            return QString();
        }
        if (QLatin1String(source) == QLatin1String("LAB_TOAST_PRESS")) {
            return QStringLiteral("Drücken Sie die Taste");
        }
        if (QLatin1String(source) == QLatin1String("LAB_TOAST_EXIT")) {
            return QStringLiteral("oder klicken Sie mit der rechten Maustaste, um den Fenstermodus zu verlassen");
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
};

TEST(NoticeToasts, ALanguageChangeResizesTheWindowModeToastAtOnce)
{
    DialogMsgForNoRectWindowMode toast;
    auto* ui = toast.form();
    toast.updateSize();
    const int before = toast.width();
    LongTexts translator;
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->label_3->text(), QStringLiteral("oder klicken Sie mit der rechten Maustaste, um den Fenstermodus zu verlassen"));
    const double w = advance(ui->label, ui->label->text()) + ui->label_2->width() + advance(ui->label_3, ui->label_3->text());
    EXPECT_EQ(toast.width(), expectedWidth(w));
    EXPECT_GT(toast.width(), before);
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(toast.width(), before);
}

TEST(NoticeToasts, AToastHidesItselfAndAShowingAgainStaysItsFullTime)
{
    DialogMsgForSnapshot toast;
    toast.setPath(QStringLiteral("/home/user/Pictures"));
    QElapsedTimer clock;
    clock.start();
    toast.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast.isVisible(); }, 30000));
    EXPECT_GE(clock.elapsed(), 5000) << "hidden early";

    // Shown, then hidden and shown again 3 s later: the time runs from the second showing.
    clock.restart();
    toast.show();
    QTest::qWait(3000);
    ASSERT_TRUE(toast.isVisible());
    toast.hide();
    QElapsedTimer second;
    second.start();
    toast.show();
    // Past the first showing's 5.1 s: still shown unless the second showing's time is up too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.elapsed() > 5600; }, 30000));
    EXPECT_TRUE(toast.isVisible() || second.elapsed() >= 5100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast.isVisible(); }, 30000));
    EXPECT_GE(second.elapsed(), 5000);
}

// ---------------------------------------------------------------------------------------
// Rotate and mirror popup

struct VideoFixture {
    FakeSourceWindowServices fake;
    DialogVideoControl dialog;
    VideoFixture(int rotate, int flip)
    {
        SCENE_CHILD_INFO other;
        other.strChildId = QStringLiteral("cam-other");
        SCENE_CHILD_INFO child;
        child.strChildId = QStringLiteral("cam-turn");
        child.fPosX = 0.1f;
        child.fPosY = 0.2f;
        child.fWidth = 0.5f;
        child.fHeight = 0.6f;
        child.fZoomSize = 1.5f;
        child.nRotate = rotate;
        child.nFlip = flip;
        SCENE_INFO scene;
        scene.childList = {other, child};
        fake.scenes = {scene};
        fake.sceneIndex = 0;
        fake.childIndex = 1;
    }
    SCENE_CHILD_INFO current() const { return fake.scenes.at(0).childList.at(1); }
};

TEST(VideoControl, RotationStepsFollowTheMirroring)
{
    struct Case {
        int rotate, flip;
        bool rightButton;
        int presses;
        QList<int> rotations; // after each press
        QString event;
    };
    const Case cases[] = {
        {0, 0, true, 4, {1, 2, 3, 0}, "RotateFlipBtn_R"},
        {0, 0, false, 4, {3, 2, 1, 0}, "RotateFlipBtn_L"},
        {2, 1, false, 1, {3}, "RotateFlipBtn_R"}, // mirrored one way: left turns right
        {2, 2, true, 1, {1}, "RotateFlipBtn_L"},
        {2, 3, false, 1, {1}, "RotateFlipBtn_L"}, // mirrored both ways: as unmirrored
        {3, 3, true, 1, {0}, "RotateFlipBtn_R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotate << "/" << c.flip << (c.rightButton ? " right" : " left"));
        VideoFixture f(c.rotate, c.flip);
        QPushButton* button = c.rightButton ? f.dialog.form()->pushButtonRotateRight : f.dialog.form()->pushButtonRotateLeft;
        for (int i = 0; i < c.presses; ++i) {
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_EQ(f.fake.angles.size(), i + 1);
            EXPECT_EQ(f.fake.angles.at(i).id, QStringLiteral("cam-turn"));
            EXPECT_EQ(f.fake.angles.at(i).rotate, c.rotations.at(i));
            EXPECT_EQ(f.fake.angles.at(i).flip, c.flip);
            // The position is handed back as read, so the scene manager fits the turned picture.
            ASSERT_EQ(f.fake.positions.size(), i + 1);
            const auto& p = f.fake.positions.at(i);
            EXPECT_EQ(p.id, QStringLiteral("cam-turn"));
            EXPECT_EQ(QList<float>({p.x, p.y, p.w, p.h, p.zoom}), QList<float>({0.1f, 0.2f, 0.5f, 0.6f, 1.5f}));
        }
        EXPECT_EQ(f.fake.clicks, QStringList(QVector<QString>(c.presses, c.event).toList()));
        EXPECT_EQ(f.fake.zoomSliderUpdates, c.presses);
    }
}

TEST(VideoControl, MirroringTogglesOneBitAndRestoreClearsBoth)
{
    VideoFixture f(1, 0);
    auto* ui = f.dialog.form();
    const struct {
        QPushButton* button;
        int flip;
        const char* event;
    } steps[] = {{ui->pushButtonFlipHorizontal, 1, "RotateFlipBtn_H"},
                 {ui->pushButtonFlipVertical, 3, "RotateFlipBtn_V"},
                 {ui->pushButtonFlipHorizontal, 2, "RotateFlipBtn_H"},
                 {ui->pushButtonFlipVertical, 0, "RotateFlipBtn_V"}};
    QStringList events;
    for (const auto& step : steps) {
        QTest::mouseClick(step.button, Qt::LeftButton);
        events << QLatin1String(step.event);
        EXPECT_EQ(f.current().nFlip, step.flip);
        EXPECT_EQ(f.current().nRotate, 1);
    }
    EXPECT_EQ(f.fake.clicks, events);
    EXPECT_TRUE(f.fake.positions.isEmpty()) << "mirroring does not re-apply the position";

    // Restore from 90 degrees counter-clockwise, mirrored both ways.
    VideoFixture g(3, 3);
    QTest::mouseClick(g.dialog.form()->pushButtonRestore, Qt::LeftButton);
    ASSERT_EQ(g.fake.angles.size(), 1);
    EXPECT_EQ(g.fake.angles.at(0).rotate, 0);
    EXPECT_EQ(g.fake.angles.at(0).flip, 0);
    EXPECT_EQ(g.fake.selections, QList<int>({1})) << "the selected child is selected again";
    EXPECT_EQ(g.fake.childIndex, 1);
    EXPECT_TRUE(g.fake.clicks.isEmpty());
    EXPECT_EQ(g.fake.zoomSliderUpdates, 1);

    // No child selected: nothing is re-selected.
    g.fake.childIndex = -1;
    QTest::mouseClick(g.dialog.form()->pushButtonRestore, Qt::LeftButton);
    EXPECT_EQ(g.fake.selections, QList<int>({1}));
}

TEST(VideoControl, IsAPopupThatHidesWhenAnotherWindowIsActivated)
{
    VideoFixture f(0, 0);
    EXPECT_EQ(f.dialog.windowFlags(), Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    EXPECT_TRUE(f.dialog.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(f.dialog.form()->label->font().pointSize(), 17);
    EXPECT_EQ(f.dialog.form()->pushButtonFlipHorizontal->property("cssClass").toString(), QStringLiteral("flipVertical"));

    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    // The container's events go no further; an activation change while this popup is the
    // active window keeps it, one that leaves another window active hides it.
    QWidget* container = f.dialog.form()->verticalWidget;
    QEvent activation(QEvent::ActivationChange);
    QApplication::setActiveWindow(&f.dialog);
    if (QApplication::activeWindow() == &f.dialog) {
        QApplication::sendEvent(container, &activation);
        EXPECT_TRUE(f.dialog.isVisible());
    }
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::sendEvent(container, &activation);
    EXPECT_NE(QApplication::activeWindow(), &f.dialog);
    EXPECT_FALSE(f.dialog.isVisible());
}


// The popups of the main window take the skin's face like its other dialogs, under the main
// window's style sheet: the rotate popup (a translucent window, so only what the skin paints
// shows) and the preview's menu are opaque, dark under the dark skin and light under the light
// one, and their texts read on them.
int lightness(const QColor& c)
{
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

int contrastingPixels(const QImage& shot, const QRect& area, const QColor& background)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += std::abs(lightness(shot.pixelColor(x, y)) - lightness(background)) >= 90 ? 1 : 0;
        }
    }
    return count;
}

TEST(VideoControl, PopupsDrawTheSkinsFaceWithReadableTexts)
{
    FakeSourceWindowServices fake;
    for (const char* skin : {"Skin00", "Skin01"}) {
        SCOPED_TRACE(skin);
        const bool dark = QLatin1String(skin) == QLatin1String("Skin00");
        const auto expectFace = [&](const QColor& c, const char* where) {
            EXPECT_EQ(c.alpha(), 255) << where;
            if (dark) {
                EXPECT_EQ(c.name().toStdString(), "#2d2d2d") << where;
            } else {
                EXPECT_GE(lightness(c), 200) << where << " " << c.name().toStdString();
            }
        };
        QWidget window;
        window.setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));

        auto* rotate = new DialogVideoControl(&window);
        rotate->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rotate));
        const QImage popup = rotate->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Inside its 1-pixel edge, left of the buttons and below them.
        const QColor face = popup.pixelColor(5, 60);
        expectFace(face, "rotate popup");
        expectFace(popup.pixelColor(popup.width() - 6, popup.height() - 5), "rotate popup, lower right");
        QLabel* title = rotate->form()->label;
        EXPECT_GE(contrastingPixels(popup, QRect(title->mapTo(rotate, QPoint(0, 0)), title->size()), face), 15);
        rotate->hide();
        delete rotate;

        auto* preview = new PreviewScreen(&window);
        QMenu* menu = preview->menu();
        ASSERT_FALSE(menu->actions().isEmpty());
        menu->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QImage shot = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        menu->hide();
        // Opening the menu leaves only the entries for the selection (here: none) visible.
        QList<QAction*> shown;
        for (QAction* action : menu->actions()) {
            if (action->isVisible()) {
                shown.append(action);
            }
        }
        ASSERT_FALSE(shown.isEmpty());
        const QRect first = menu->actionGeometry(shown.first());
        ASSERT_FALSE(first.isEmpty());
        // Right of the entries' texts, in the first entry's row.
        const QColor menuFace = shot.pixelColor(shot.width() - 4, first.center().y());
        expectFace(menuFace, "preview menu");
        for (QAction* action : shown) {
            EXPECT_GE(contrastingPixels(shot, menu->actionGeometry(action), menuFace), 15) << action->text().toStdString();
        }
        delete preview;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
