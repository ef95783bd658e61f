// The main window as the program runs it (under xvfb-run): the tray controller shows it, the
// scene manager runs the graph on test cameras that come and go at run time, and the engine
// draws into the preview. Checks the lifecycle against real arrivals and removals, the live
// picture in the preview, dragging and scaling a child with the mouse (pixel checks of the
// picture), and the context menu of a child without a running source. Screenshots of the
// real window go to <build>/ui-shots.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <thread>

#include <unistd.h>

#include "AppIdentity.h"
#include "AppMain.h"
#include "AppTestSupport.h"
#include "AppTranslator.h"
#include "DeviceManager.h"
#include "EngineTestSupport.h"
#include "LumiscopeV4.h"
#include "PreviewScreen.h"
#include "noDeviceMsgWidget.h"
#include "SceneManager.h"
#include "TrayIconController.h"
#include "UiResources.h"
#include "VexaGstDeviceMonitor.h"
#include "ui_LumiscopeV4.h"

namespace {

using lumi::test::waitUntil;

// Test cameras announced as maker cameras (QM61, the dual-lens pair), whose families the device
// manager manages; they offer the scene manager's capture format (MJPEG at the output size).
const QByteArray kCamA = "Live Cam A:3d71:0402:JPEG/1280x720@30\n";
const QByteArray kCamB = "Live Cam B:3d71:0402:JPEG/1280x720@30\n";
const QByteArray kDualLeft = "Dual Left:3d71:0408:JPEG/1280x720@30\n";
const QByteArray kDualRight = "Dual Right:3d71:0409:JPEG/1280x720@30\n";

// Replaces the watched camera file whole (rewritten in place, a poll could see it empty).
void setCameras(const QByteArray& cameras)
{
    QSaveFile file(qEnvironmentVariable("LUMISCOPE_TEST_CAMERAS_FILE"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cameras);
    ASSERT_TRUE(file.commit());
}

int listed()
{
    return DeviceManager::singleton()->getDeviceList().size();
}

QString shots()
{
    const QString dir = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool isBlack(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}

// The top row of the colour bars: white, yellow, cyan, green, magenta, red, blue.
const QRgb kBars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                      qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};

// How many of the seven bars show across the top fifth of the rectangle.
int barsIn(const QImage& image, const QRect& r)
{
    int matching = 0;
    for (int i = 0; i < 7; ++i) {
        const int x = r.left() + int((i + 0.5) * r.width() / 7);
        matching += near(image.pixel(x, r.top() + r.height() / 5), kBars[i], 60) ? 1 : 0;
    }
    return matching;
}

class LiveWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tray = TrayIconController::singleton();
        window = tray->mainWindow();
        ui = window->form();
        preview = qobject_cast<PreviewScreen*>(ui->screenWidget);
    }

    // The picture of the preview as the screen shows it (the engine's native window).
    static QImage previewPicture()
    {
        return QGuiApplication::primaryScreen()->grabWindow(ui->screenWidget->winId()).toImage();
    }
    // The output rectangle (normalised) in preview pixels, by the centred-fit rule.
    static QRect shownRect(double x, double y, double w, double h)
    {
        const QSize W = ui->screenWidget->size();
        const QSize G = SceneManager::singleton()->m_BaseGraphResolution;
        double sw = W.width(), sh = W.height(), ox = 0, oy = 0;
        if (double(W.width()) / W.height() > double(G.width()) / G.height()) {
            sw = int(double(W.height()) / G.height() * G.width());
            ox = (W.width() - sw) / 2;
        } else {
            sh = int(double(W.width()) / G.width() * G.height());
            oy = (W.height() - sh) / 2;
        }
        return QRect(int(ox + x * sw), int(oy + y * sh), int(w * sw), int(h * sh));
    }
    static QPoint previewPoint(double x, double y)
    {
        const QRect r = shownRect(x, y, 0, 0);
        return r.topLeft();
    }
    // A left-button drag in ten steps. The X pointer moves along: the engine reports the
    // pointer's moves over its window, which the preview handles like its own.
    static void drag(QPoint from, QPoint to)
    {
        QWidget* w = ui->screenWidget;
        QCursor::setPos(w->mapToGlobal(from));
        QTest::qWait(100);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            const QPoint p = from + (to - from) * i / 10;
            QCursor::setPos(w->mapToGlobal(p));
            QTest::mouseMove(w, p);
        }
        QTest::qWait(300);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }
    static SCENE_CHILD_INFO selected()
    {
        SCENE_CHILD_INFO child;
        SceneManager::singleton()->getCurrentChildInfo(child);
        return child;
    }

    static TrayIconController* tray;
    static LumiscopeV4* window;
    static Ui::LumiscopeV4* ui;
    static PreviewScreen* preview;
};

TrayIconController* LiveWindow::tray = nullptr;
LumiscopeV4* LiveWindow::window = nullptr;
Ui::LumiscopeV4* LiveWindow::ui = nullptr;
PreviewScreen* LiveWindow::preview = nullptr;

TEST_F(LiveWindow, TheWindowOpensOnTheTestCameraWithTheLivePicture)
{
    ASSERT_TRUE(waitUntil([] { return listed() == 1; }, 15000));
    tray->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 20000));
    ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 30000));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    EXPECT_TRUE(ui->topLayer->isEnabled());
    EXPECT_FALSE(preview->overlay()->isVisible());
    // The tabs: one child of an unknown kind of camera.
    // The child's source starts after the graph (a busy machine takes a while): its tab says
    // "No Device" until then.
    EXPECT_TRUE(waitUntil([] { return ui->tabWidget->count() >= 1 && ui->tabWidget->tabText(0) == "QM61"; }, 60000))
        << ui->tabWidget->tabText(0).toStdString();

    // The live test pattern fills the output, shown in the preview.
    QImage picture;
    const QRect whole = shownRect(0, 0, 1, 1);
    const bool shown = waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, whole) == 7;
    }, 30000);
    EXPECT_TRUE(shown) << barsIn(picture, whole) << " of 7 bars";
    QGuiApplication::primaryScreen()->grabWindow(0).copy(window->frameGeometry()).save(shots() + "/mainwindow_live.png");
}

TEST_F(LiveWindow, DraggingAndScalingAChildMovesItInThePicture)
{
    ASSERT_TRUE(SceneManager::singleton()->m_bIsGraphRun);
    SCENE_CHILD_INFO child = selected();
    ASSERT_FALSE(child.strChildId.isEmpty());
    // A quarter-size child in the top-left part of the output.
    ASSERT_TRUE(SceneManager::singleton()->updateSceneChildPosition(child.strChildId, 0.1f, 0.1f, 0.25f, 0.25f, 1.0f));
    QImage picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(0.1, 0.1, 0.25, 0.25)) == 7 && isBlack(picture.pixel(shownRect(0.7, 0.7, 0, 0).topLeft()));
    }, 30000));

    // Press in the child, move 0.3 of the output to the right and 0.2 down, release.
    const QPoint from = previewPoint(0.2, 0.2);
    const QPoint to = previewPoint(0.5, 0.4);
    int pressState = -1;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { pressState = std::max(pressState, preview->pressState()); });
    probe.start(5);
    drag(from, to);
    probe.stop();
    EXPECT_EQ(pressState, PreviewScreen::PRESS_STATE_MOVE);
    EXPECT_EQ(preview->pressState(), PreviewScreen::PRESS_STATE_NONE);
    child = selected();
    const double dx = double(to.x() - from.x()) / shownRect(0, 0, 1, 1).width();
    const double dy = double(to.y() - from.y()) / shownRect(0, 0, 1, 1).height();
    EXPECT_NEAR(child.fPosX, 0.1 + dx, 0.002);
    EXPECT_NEAR(child.fPosY, 0.1 + dy, 0.002);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(child.fPosX, child.fPosY, 0.25, 0.25)) == 7
               && isBlack(picture.pixel(shownRect(0.15, 0.3, 0, 0).topLeft()));
    }, 30000)) << "the child shows at its new place and no longer at the old one";
    picture.save(shots() + "/preview_dragged.png");

    // The bottom-right handle dragged to twice the size: the top-left corner stays.
    const double x0 = child.fPosX, y0 = child.fPosY;
    const QPoint corner = previewPoint(x0 + 0.25, y0 + 0.25) - QPoint(2, 2);
    const QPoint target = previewPoint(x0 + 0.5, y0 + 0.5);
    pressState = -1;
    probe.start(5);
    drag(corner, target);
    probe.stop();
    EXPECT_EQ(pressState, PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_RIGHT);
    child = selected();
    EXPECT_NEAR(child.fZoomSize, 2.0, 0.03);
    EXPECT_NEAR(child.fPosX + child.fWidth / 2 - child.fWidth * child.fZoomSize / 2, x0, 0.003);
    EXPECT_NEAR(child.fPosY + child.fHeight / 2 - child.fHeight * child.fZoomSize / 2, y0, 0.003);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(x0, y0, 0.5, 0.5)) == 7;
    }, 30000)) << "the picture doubled with its top-left corner in place";
    picture.save(shots() + "/preview_scaled.png");
}

TEST_F(LiveWindow, AChildWithoutARunningSourceOffersOnlyAddSource)
{
    // A second camera keeps the window in its normal state while the first one leaves.
    setCameras(kCamA + kCamB);
    ASSERT_TRUE(waitUntil([] { return listed() == 2; }, 15000));
    const SCENE_CHILD_INFO child = selected();
    setCameras(kCamB);
    ASSERT_TRUE(waitUntil([&] {
        SCENE_CHILD_INFO now;
        return SceneManager::singleton()->getCurrentChildInfo(now) && now.strChildId == child.strChildId && now.nState != 1;
    }, 40000));
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);

    QStringList visible;
    QTimer::singleShot(500, [&] {
        for (QAction* action : preview->menu()->actions()) {
            if (action->isVisible()) {
                visible << action->text();
            }
        }
        preview->menu()->close();
    });
    const QRect box = shownRect(child.fPosX, child.fPosY, child.fWidth * child.fZoomSize, child.fHeight * child.fZoomSize);
    QTest::mousePress(ui->screenWidget, Qt::RightButton, {}, box.center());
    EXPECT_EQ(visible, QStringList({"Add Source"}));
    QTest::mouseRelease(ui->screenWidget, Qt::RightButton, {}, box.center());
}

TEST_F(LiveWindow, ASleepWhileTheSceneSwitchesLeavesAWorkingWindow)
{
    // Both cameras present, every child of the scene with its source.
    setCameras(kCamA + kCamB);
    ASSERT_TRUE(waitUntil([] { return listed() == 2; }, 15000));
    ASSERT_TRUE(waitUntil([] {
        SCENE_CHILD_INFO child;
        return SceneManager::singleton()->getCurrentChildInfo(child) && child.nState == 1;
    }, 60000));
    QTest::qWait(2000);
    ASSERT_TRUE(SceneManager::singleton()->m_bIsGraphRun.load());
    ASSERT_TRUE(window->isGraphInitialised());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/config.ini";
    QFile before(config);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const int keysBefore = before.readAll().count('\n');
    before.close();

    // The switch runs on a thread of its own while the suspend notice arrives.
    SceneManager* scenes = SceneManager::singleton();
    const int target = scenes->getCurrentSceneIndex() == 0 ? 1 : 0;
    std::thread switcher([scenes, target] { scenes->setCurrentSceneIndex(target, true); });
    QMetaObject::invokeMethod(window, "onSystemSuspend", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([] { return !window->isGraphInitialised(); }, 30000));
    switcher.join();
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL) << "sleep keeps the state";

    // The wake-up brings the graph back 3 s after the notice; the window works as before.
    QMetaObject::invokeMethod(window, "onSystemWakeup", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load() && window->isGraphInitialised(); },
                          LumiscopeV4::kRestartDelayMs + 40000));
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    QImage picture;
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(0, 0, 1, 1)) >= 1 || !isBlack(picture.pixel(picture.width() / 2, picture.height() / 2));
    }, 60000)) << "the preview shows a picture again";
    QFile after(config);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_GE(after.readAll().count('\n'), keysBefore) << "nothing is lost from config.ini";
}

TEST_F(LiveWindow, TheLastCameraLeavingStopsTheGraphAndAPairNeedsBothCameras)
{
    setCameras(QByteArray());
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; }, 20000));
    EXPECT_FALSE(SceneManager::singleton()->isGraphExist());
    EXPECT_TRUE(preview->overlay()->isVisible());
    EXPECT_FALSE(ui->toolWidget->isEnabled());

    // A camera plugged in at run time brings the graph back.
    setCameras(kCamA);
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 20000));
    EXPECT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 30000));
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    setCameras(QByteArray());
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; }, 20000));

    // The dual-lens camera counts only with both halves (each arrival waits 7 s).
    setCameras(kDualLeft);
    ASSERT_TRUE(waitUntil([] { return listed() == 1; }, 15000));
    QTest::qWait(LumiscopeV4::kArrivalDelayMs + 2000);
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NO_DEVICE);
    setCameras(kDualLeft + kDualRight);
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; },
                          LumiscopeV4::kArrivalDelayMs + 20000));
    ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 30000));

    // One half drops off: the removal takes effect only 5 s later, when it has not come back.
    setCameras(kDualLeft);
    ASSERT_TRUE(waitUntil([] { return listed() == 1; }, 15000));
    QTest::qWait(2000);
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);
    EXPECT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; },
                          LumiscopeV4::kUnplugCheckDelayMs + 10000));
    EXPECT_FALSE(SceneManager::singleton()->isGraphExist());
    QGuiApplication::primaryScreen()->grabWindow(0).copy(window->frameGeometry()).save(shots() + "/mainwindow_nodevice.png");
}

} // namespace

int main(int argc, char** argv)
{
    const QString camerasFile = QDir::temp().filePath(QStringLiteral("lumi-live-cameras-%1.txt").arg(getpid()));
    {
        QFile file(camerasFile);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(kCamA);
    }
    qputenv("LUMISCOPE_TEST_CAMERAS_FILE", camerasFile.toLocal8Bit());
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    lumi::initUiResources();
    lumi::app::applyLanguage(QCoreApplication::applicationDirPath() + "/../Resources", "en_US");
    ::testing::InitGoogleTest(&argc, argv);
    lumi::test::ensureEngine();
    SceneManager::singleton()->setPipGraphResolutionIndex(2); // 1280x720: light for the software renderer
    const int result = RUN_ALL_TESTS();
    // The program's exit steps: the graph of the last test must not run on into the teardown.
    lumi::app::endRun();
    QFile::remove(camerasFile);
    return result;
}
