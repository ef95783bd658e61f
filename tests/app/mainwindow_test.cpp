// The main window on the offscreen platform with a scene-aware graph driver of the test's own:
// construction and initUi (once), the form's widgets, styling in both skins, a damaged skin
// file, re-translation, screenshots (skins x languages) in <build>/ui-shots; the device and
// graph lifecycle table; the device tabs; zoom decisions and the zoom row; the window mode;
// the source swap; the toasts; the frame's outline and handles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "AppIdentity.h"
#include "AppTestSupport.h"
#include "AppTranslator.h"
#include "DialogToast.h"
#include "EventWait.h"
#include "NoticeToasts.h"
#include "DialogWindowsRect.h"
#include "FakeScenePreviewGraph.h"
#include "FunctionController.h"
#include "GlobalSettingController.h"
#include "LumiscopeV4.h"
#include "MainWindowTestSupport.h"
#include "MessageDialog.h"
#include "PreviewScreen.h"
#include "noDeviceMsgWidget.h"
#include "UiResources.h"
#include "ui_DialogMsgForSnapshot.h"
#include "ui_LumiscopeV4.h"

namespace {

using lumi::test::FakeScenePreviewGraph;
using lumi::test::RecordingShellCalls;
using lumi::test::waitUntil;

QString resources()
{
    return qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources");
}

// QObject::receivers is protected; a class derived from the window may name it, and calls it
// through a pointer to member (casting the window to a type it is not would be undefined).
struct ReceiverCount : LumiscopeV4 {
    static int of(LumiscopeV4* window, const char* signal)
    {
        return (window->*(&ReceiverCount::receivers))(signal);
    }
};

class MainWindow : public lumi::test::MainWindowSuite {
protected:
    static void SetUpTestSuite()
    {
        EXPECT_EQ(LumiscopeV4::singleton(), nullptr) << "null before registration";
        lumi::app::applyLanguage(resources(), QStringLiteral("en_US"));
        createWindow();
        window->initUi();
        ui = window->form();
    }
    static void TearDownTestSuite() { destroyWindow(); }
    void SetUp() override
    {
        // Each case starts with the bars enabled: a camera and a running graph.
        graph->devices = QStringList({"/dev/video-a"});
        graph->startResult = true;
        window->uninitGraph();
        window->initGraph();
        graph->calls.clear();
        shell->calls.clear();
    }

    static Ui::LumiscopeV4* ui;
};

Ui::LumiscopeV4* MainWindow::ui = nullptr;

TEST_F(MainWindow, FormAndInitUiOnce)
{
    EXPECT_EQ(LumiscopeV4::singleton(), window);
    EXPECT_EQ(window->objectName(), "LumiscopeV4");
    EXPECT_EQ(window->minimumSize(), QSize(1140, 640));
    EXPECT_EQ(window->size(), QSize(1140, 640));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(ui->label_2->text(), "Lumiscope V4");
    EXPECT_TRUE(ui->label->isHidden());
    EXPECT_TRUE(ui->horizontalWidgetRightTop_3->isHidden());
    EXPECT_TRUE(ui->previewPushButton->isHidden());
    EXPECT_TRUE(ui->btnNormalWindow->isHidden());
    EXPECT_TRUE(ui->btnNormalWindow_MacOs->isHidden());
    EXPECT_FALSE(ui->btnMaxWindow_MacOs->isHidden());
    EXPECT_EQ(ui->tabWidget->count(), 0);
    EXPECT_EQ(ui->tabWidget->property("cssClass").toString(), "4");
    EXPECT_EQ(ui->zoomSlider->minimum(), 100);
    EXPECT_EQ(ui->zoomSlider->maximum(), 400);
    ui->zoomSlider->setValue(230);
    EXPECT_EQ(ui->labZoomSize->text(), "230");
    ui->zoomSlider->setValue(100);

    const int buttons = ui->toolWidget->fixedButtons().size() + ui->toolWidget->deviceButtons().size()
                        + ui->toolWidget->publicButtons().size();
    const int stateReceivers = ReceiverCount::of(window, SIGNAL(mainUiStateChanged(MAIN_UI_STATE)));
    EXPECT_EQ(stateReceivers, 2); // side bar and preview
    window->initUi();
    EXPECT_EQ(ui->toolWidget->fixedButtons().size() + ui->toolWidget->deviceButtons().size()
                  + ui->toolWidget->publicButtons().size(),
              buttons);
    EXPECT_EQ(ReceiverCount::of(window, SIGNAL(mainUiStateChanged(MAIN_UI_STATE))), stateReceivers);

    // The drag-mode buttons are exclusive, the outer one checked at first.
    EXPECT_TRUE(ui->dragModePushButton_2->isChecked());
    auto* preview = qobject_cast<PreviewScreen*>(ui->screenWidget);
    ASSERT_NE(preview, nullptr);
    ui->dragModePushButton->click();
    EXPECT_FALSE(ui->dragModePushButton_2->isChecked());
    EXPECT_TRUE(preview->isDragMode());
    ui->dragModePushButton_2->click();
    EXPECT_FALSE(ui->dragModePushButton->isChecked());
    EXPECT_FALSE(preview->isDragMode());
}

TEST_F(MainWindow, SkinsApplyAndAreStoredOnEveryCall)
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    window->reloadStyle("Skin01");
    EXPECT_EQ(settings->getStyleName(), "Skin01");
    EXPECT_TRUE(window->styleSheet().contains("mainwindow/Skin01/"));
    settings->setStyleName("Skin00"); // the same skin again stores again
    window->reloadStyle("Skin01");
    EXPECT_EQ(settings->getStyleName(), "Skin01");
    window->reloadStyle("Skin00");
    EXPECT_TRUE(window->styleSheet().contains("mainwindow/Skin00/"));
    EXPECT_EQ(window->currentSkin(), "Skin00");
}

TEST_F(MainWindow, ADamagedSkinFileLeavesTheWindowUsableAndTheSettingsWhole)
{
    // The skin file in the working folder wins over the built-in one.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    GlobalSettingController::singleton()->setSnapshotPath("/tmp/shots");
    const QString config = QSettings(QSettings::IniFormat, QSettings::UserScope, "x").fileName();
    Q_UNUSED(config);
    for (const QByteArray& content : {QByteArray("QWidget#topLayer { background: \x01\x02 {{{ ;;"), QByteArray()}) {
        QFile file(dir.filePath("allStyle.qss"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        window->reloadStyle("Skin01");
        if (content.isEmpty()) {
            EXPECT_TRUE(window->styleSheet().contains("mainwindow/Skin01/")) << "empty file: the built-in sheet";
        }
        // Still usable: the window mode goes on and off, the zoom row reacts.
        ui->hideRectyPushButton->click();
        EXPECT_TRUE(window->m_bNoRectMode);
        window->showRectUpdosnLeftRight();
        EXPECT_FALSE(window->m_bNoRectMode);
        EXPECT_EQ(GlobalSettingController::singleton()->getStyleName(), "Skin01");
        EXPECT_EQ(GlobalSettingController::singleton()->getSnapshotPath(), "/tmp/shots");
    }
    ASSERT_TRUE(QDir::setCurrent(previous));
    window->reloadStyle("Skin00");
}

TEST_F(MainWindow, LanguageChangeRetranslatesAndScreenshotsInTwoSkinsAndFiveLanguages)
{
    const QString shots = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(shots);
    graph->setScene({{"/dev/video-a", 1}, {"/dev/video-b", 3}});
    graph->childIndex = 0;
    graph->traits["/dev/video-a"].tabName = "QM65";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
    const struct {
        const char* language;
        const char* tip;   // window mode button
        const char* title; // the delete-profile box
    } languages[] = {{"de_DE", "Fenstermodus", "Profil löschen"},
                     {"fr_FR", "Mode fenêtre", "Supprimer le profil"},
                     {"ru_RU", "Оконный режим", "Удалить профиль"},
                     {"ja_JP", "ウィンドウモード", "プロファイルを削除"},
                     {"en_US", "Window Mode", "Delete Profile"}};
    for (const auto& l : languages) {
        ASSERT_TRUE(lumi::app::applyLanguage(resources(), l.language));
        QCoreApplication::processEvents();
        EXPECT_EQ(ui->hideRectyPushButton->toolTip(), QString::fromUtf8(l.tip));
        bool titleFound = false;
        for (QLabel* label : window->m_pMsgDeleteProfile->findChildren<QLabel*>()) {
            titleFound |= label->text() == QString::fromUtf8(l.title);
        }
        EXPECT_TRUE(titleFound) << l.language;
        for (const char* skin : {"Skin00", "Skin01"}) {
            window->reloadStyle(skin);
            QCoreApplication::processEvents();
            const QImage shot = window->grab().toImage();
            EXPECT_EQ(shot.size(), QSize(1140, 640));
            shot.save(QStringLiteral("%1/mainwindow_%2_%3.png").arg(shots, skin, l.language));
        }
    }
    window->reloadStyle("Skin00");
    window->hide();
}

TEST_F(MainWindow, StateTableOfDevicesGraphCloseAndSleep)
{
    window->uninitGraph(); // this case follows the graph from its own start
    graph->calls.clear();
    QSignalSpy states(window, &LumiscopeV4::mainUiStateChanged);
    window->show();
    // No device: state 0, bars disabled, no graph flag.
    graph->devices.clear();
    window->initGraph();
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NO_DEVICE);
    EXPECT_FALSE(ui->toolWidget->isEnabled());
    EXPECT_FALSE(ui->topLayer->isEnabled());
    EXPECT_FALSE(window->isGraphInitialised());
    EXPECT_FALSE(qobject_cast<PreviewScreen*>(ui->screenWidget)->overlay()->isHidden());

    // A camera arrives: the graph starts, state 2.
    graph->devices = QStringList({"/dev/video-a"});
    emit graph->deviceInsert("/dev/video-a");
    ASSERT_TRUE(waitUntil([&] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 5000));
    EXPECT_EQ(graph->calls.count("startGraph"), 1);
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    EXPECT_TRUE(qobject_cast<PreviewScreen*>(ui->screenWidget)->overlay()->isHidden());
    EXPECT_FALSE(window->isGraphInitialised()) << "an arrival never sets the flag";

    // Closing hides the window but leaves that graph running; a removal then stops it.
    window->closeEvent(nullptr);
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(graph->calls.count("stopGraph"), 0);
    graph->devices.clear();
    emit graph->deviceRemove("/dev/video-a");
    ASSERT_TRUE(waitUntil([&] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; }, 5000));
    EXPECT_EQ(graph->calls.count("stopGraph"), 1);
    EXPECT_TRUE(graph->calls.contains("setCurrentChildIndex(-1)"));

    // Hidden, no virtual camera client: state 2 without a graph; initGraph (the tray's show)
    // starts it and sets the flag.
    graph->calls.clear();
    graph->devices = QStringList({"/dev/video-a"});
    emit graph->deviceInsert("/dev/video-a");
    ASSERT_TRUE(waitUntil([&] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 5000));
    EXPECT_EQ(graph->calls.count("startGraph"), 0);
    window->show();
    window->initGraph();
    EXPECT_EQ(graph->calls.count("startGraph"), 1);
    EXPECT_TRUE(window->isGraphInitialised());

    // Two cameras of one kind counting 2: one leaves, the other keeps the state.
    graph->devices = QStringList({"/dev/video-a", "/dev/video-b"});
    emit graph->deviceRemove("/dev/video-c");
    QTest::qWait(100); // a quiet period: the queued removal is handled and must change nothing
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);

    // Sleep stops the graph this window started and keeps the state; a wake-up with devices
    // restarts it 3 s later.
    graph->calls.clear();
    QMetaObject::invokeMethod(window, "onSystemSuspend");
    EXPECT_EQ(graph->calls, QStringList({"setSuspend(true)", "stopGraph"}));
    EXPECT_FALSE(window->isGraphInitialised());
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);
    QMetaObject::invokeMethod(window, "onSystemWakeup");
    EXPECT_TRUE(waitUntil([&] { return graph->calls.contains("startGraph"); }, LumiscopeV4::kRestartDelayMs + 3000));
    EXPECT_EQ(graph->calls.last(), "setSuspend(false)");

    // A start that fails: state 1, bars enabled; removals and arrivals change nothing then.
    window->uninitGraph();
    graph->startResult = false;
    window->initGraph();
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_GRAPH_FAILED);
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    graph->devices.clear();
    emit graph->deviceRemove("/dev/video-a");
    emit graph->deviceInsert("/dev/video-a");
    QTest::qWait(100); // a quiet period, as above
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_GRAPH_FAILED);
    graph->startResult = true;

    // Each publication reached the preview and the side bar in this order.
    QList<int> published;
    for (const QList<QVariant>& args : states) {
        published << args.at(0).value<MAIN_UI_STATE>();
    }
    // The show re-emits the current state first.
    EXPECT_EQ(published.mid(0, 4), QList<int>({2, 0, 2, 0}));
    EXPECT_EQ(published.last(), 1);
    window->hide();
}

TEST_F(MainWindow, KindsCountingTwoCamerasAndTheUnplugDelay)
{
    window->show();
    graph->devices.clear();
    window->initGraph();
    ASSERT_EQ(window->mainUiState(), MAIN_UI_STATE_NO_DEVICE);
    PreviewGraph::DeviceTraits pair;
    pair.cameraCount = 2;
    graph->traits["/dev/left"] = pair;
    graph->traits["/dev/right"] = pair;
    graph->devices = QStringList({"/dev/left"});
    emit graph->deviceInsert("/dev/left");
    QTest::qWait(200); // a quiet period: the queued arrival is handled and must change nothing
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NO_DEVICE) << "one of two";
    graph->devices = QStringList({"/dev/left", "/dev/right"});
    emit graph->deviceInsert("/dev/right");
    ASSERT_TRUE(waitUntil([&] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 5000));

    // A camera with the unplug delay drops off and comes back within 5 s: nothing stops.
    PreviewGraph::DeviceTraits delayed;
    delayed.unplugDelay = true;
    graph->traits["/dev/delayed"] = delayed;
    graph->devices = QStringList();
    graph->calls.clear();
    emit graph->deviceRemove("/dev/delayed");
    QTest::qWait(1000); // gone for a second
    graph->devices = QStringList({"/dev/delayed"});
    QTest::qWait(LumiscopeV4::kUnplugCheckDelayMs); // past the deferred check, which leaves nothing to see
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);
    EXPECT_EQ(graph->calls.count("stopGraph"), 0);
    // Gone for good: the deferred check enters the no-device state.
    graph->devices = QStringList();
    emit graph->deviceRemove("/dev/delayed");
    EXPECT_TRUE(waitUntil([&] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; },
                          LumiscopeV4::kUnplugCheckDelayMs + 3000));
    EXPECT_EQ(graph->calls.count("stopGraph"), 1);
    window->hide();
}

TEST_F(MainWindow, DeviceTabsFollowTheScene)
{
    graph->traits["/dev/video-a"].tabName = "QM65";
    graph->traits["/dev/video-u"].tabName = "Unknown";
    const struct {
        QList<QPair<QString, int>> children;
        QStringList texts;
        bool swap;
    } cases[] = {
        {{{"/dev/video-a", 1}}, {"QM65"}, false},
        {{{"/dev/video-a", 1}, {"/dev/video-u", 1}}, {"QM65", "No Device"}, true},
        {{{"/dev/video-a", 1}, {"/dev/gone", 3}, {"/dev/video-u", 2}}, {"QM65", "No Device", "No Device"}, false},
    };
    for (const auto& c : cases) {
        graph->setScene(c.children);
        graph->childIndex = c.children.size() - 1;
        graph->calls.clear();
        QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
        QStringList texts;
        for (int i = 0; i < ui->tabWidget->count(); ++i) {
            texts << ui->tabWidget->tabText(i);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(ui->exchangeSourcePushButton->isVisibleTo(window), c.swap);
        EXPECT_EQ(ui->tabWidget->currentIndex(), c.children.size() - 1);
        EXPECT_FALSE(graph->calls.join(' ').contains("setCurrentChildIndex")) << "a rebuild selects nothing";
    }
    // The pages live on: the child id's page and the placeholder's page of position 1.
    QWidget* page = ui->tabWidget->widget(0);
    QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
    EXPECT_EQ(ui->tabWidget->widget(0), page);
    // A click on a tab selects its child.
    ui->tabWidget->setCurrentIndex(0);
    EXPECT_TRUE(graph->calls.contains("setCurrentChildIndex(0)"));
    // Without a scene no tab is built.
    graph->sceneIndex = -1;
    QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
    EXPECT_EQ(ui->tabWidget->count(), 0);
}

// State changes come in bursts (a control client's requests) and most leave the tabs as they
// are: a burst of announcements rebuilds once, and a rebuild touches the tabs only when they
// differ.
TEST_F(MainWindow, DeviceTabsAreRebuiltOnceForABurstAndOnlyWhenTheyChange)
{
    graph->traits["/dev/video-a"].tabName = "QM65";
    graph->traits["/dev/video-b"].tabName = "QM70";
    graph->setScene({{"/dev/video-a", 1}, {"/dev/video-b", 3}});
    graph->childIndex = 0;
    QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
    const auto texts = [&] {
        QStringList list;
        for (int i = 0; i < ui->tabWidget->count(); ++i) {
            list << ui->tabWidget->tabText(i);
        }
        return list;
    };
    ASSERT_EQ(texts(), (QStringList{"QM65", "No Device"}));
    const QList<QWidget*> pages{ui->tabWidget->widget(0), ui->tabWidget->widget(1)};
    // The tab bar's: the window takes the tab widget's own signal off and on again.
    QSignalSpy current(ui->tabWidget->tabBar(), &QTabBar::currentChanged);

    // Nothing changed: the tabs are left alone.
    QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
    EXPECT_EQ(current.count(), 0);
    // Another child selected: only the current tab moves.
    graph->childIndex = 1;
    QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ((QList<QWidget*>{ui->tabWidget->widget(0), ui->tabWidget->widget(1)}), pages);
    // The second camera attached: its tab gets the camera's own page and name.
    graph->setScene({{"/dev/video-a", 1}, {"/dev/video-b", 1}});
    QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
    EXPECT_EQ(texts(), (QStringList{"QM65", "QM70"}));
    EXPECT_EQ(ui->tabWidget->widget(0), pages.at(0));
    EXPECT_NE(ui->tabWidget->widget(1), pages.at(1));
    EXPECT_EQ(ui->tabWidget->currentIndex(), 1);

    // A burst of announcements: one read of the scenes, in a later turn of the event loop.
    graph->setScene({{"/dev/video-b", 1}});
    graph->childIndex = 0;
    const int reads = graph->sceneReads;
    for (int i = 0; i < 50; ++i) {
        emit graph->needUpdateTool();
    }
    EXPECT_EQ(graph->sceneReads, reads);
    LUMI_TRY_ASSERT_EQ(texts(), (QStringList{"QM70"}), 10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(graph->sceneReads - reads, 1);
}

// The pages live on between profiles; a profile whose children come in another order (a
// placeholder first, the camera pages reversed) gets the keyboard order of its tabs.
TEST_F(MainWindow, DeviceTabsKeepTheirKeyboardOrderAfterAProfileSwitch)
{
    const QList<QList<QPair<QString, int>>> profiles = {
        {{"/dev/video-k1", 1}, {"/dev/video-k2", 1}},
        {{"/dev/video-k2", 1}, {"/dev/video-k1", 1}},
        {{"/dev/gone-k", 3}, {"/dev/video-k1", 1}, {"/dev/video-k2", 1}},
        {{"/dev/video-k2", 1}, {"/dev/gone-k", 3}, {"/dev/video-k1", 1}},
    };
    for (const auto& children : profiles) {
        graph->setScene(children);
        graph->childIndex = 0;
        QMetaObject::invokeMethod(window, "onUiDeviceTabUpdated");
        const int count = ui->tabWidget->count();
        ASSERT_EQ(count, children.size());
        // Walking the focus chain from the first page meets the others in tab order.
        QList<QWidget*> met;
        QWidget* w = ui->tabWidget->widget(0);
        for (int steps = 0; w && steps < 10000 && met.size() < count; ++steps, w = w->nextInFocusChain()) {
            if (ui->tabWidget->indexOf(w) >= 0) {
                met << w;
            }
        }
        QList<QWidget*> tabs;
        for (int i = 0; i < count; ++i) {
            tabs << ui->tabWidget->widget(i);
        }
        EXPECT_EQ(met, tabs) << children.first().first.toStdString();
    }
}

TEST(ZoomDecisions, ApplyCasesAndResyncTargets)
{
    const int keystonePanel = 610;
    const int other = 500;
    auto child = [](bool eptz, bool v2, bool automatic, bool detected, bool done) {
        SCENE_CHILD_INFO c;
        c.bEptzOn = eptz;
        c.bKeystoneCorrectionEnableV2 = v2;
        c.bKeystoneCorrectionModeV2 = automatic;
        c.bKeystoneCorrectionIsDetectedV2 = detected;
        c.bKeystoneCorrectionIsDoneV2 = done;
        c.nEptzOrginalZoomSize = 130;
        c.nKeystoneCorrectionV2ZoomSize = 170;
        c.nKeystoneCorrectionV2BeforeDoneZoomSize = 210;
        return c;
    };
    const struct {
        SCENE_CHILD_INFO c;
        int t, applyCase, target;
    } rows[] = {
        {child(false, false, false, false, false), other, 1, 130},
        {child(true, false, false, false, false), other, 1, 250},        // EPTZ: the preset's zoom
        {child(false, true, true, true, false), other, 2, 170},
        {child(false, true, true, true, false), keystonePanel, 2, 210},
        {child(false, true, true, false, false), keystonePanel, 3, 210},
        {child(false, true, true, false, false), other, 4, 100},
        {child(false, true, false, false, true), other, 5, 170},
        {child(false, true, false, false, false), keystonePanel, 6, 210},
        {child(false, true, false, false, false), other, 7, 130},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(LumiscopeV4::zoomApplyCase(r.c, r.t), r.applyCase);
        EXPECT_EQ(LumiscopeV4::zoomResyncTarget(r.c, r.t, 250), r.target) << r.applyCase;
    }
}

TEST_F(MainWindow, ZoomSliderCallsDetentRepeatAndRelease)
{
    graph->setScene({{"/dev/video-a", 1}});
    graph->childIndex = 0;
    ui->zoomSlider->setValue(100);
    shell->calls.clear();
    ui->zoomSlider->setValue(150);
    EXPECT_EQ(shell->calls, QStringList({"setEptzSliderZoom(/dev/video-a,150,0)"}));

    // Case 6: the corner panel while a manual correction is edited passes 100.
    graph->scenes[0].childList[0].bKeystoneCorrectionEnableV2 = true;
    ui->toolWidget->forceCheckDescriptionPage(true);
    shell->calls.clear();
    graph->scenes[0].childList[0].bKeystoneCorrectionIsDoneV2 = true; // case 5 outside the panel
    ui->zoomSlider->setValue(160);
    EXPECT_EQ(shell->calls, QStringList({"setEptzSliderZoom(/dev/video-a,160,0)",
                                         "setKeystoneSliderZoomAfterDone(/dev/video-a,160)"}));
    graph->scenes[0].childList[0] = SCENE_CHILD_INFO();
    graph->scenes[0].childList[0].strChildId = "/dev/video-a";
    graph->scenes[0].childList[0].nState = 1;

    // Held handle: 101..114 snap to 100; the release sends one zoom event.
    ui->zoomSlider->setValue(100);
    emit ui->zoomSlider->sliderPressed();
    ui->zoomSlider->setValue(112);
    EXPECT_EQ(ui->zoomSlider->value(), 100);
    ui->zoomSlider->setValue(116);
    EXPECT_EQ(ui->zoomSlider->value(), 116);
    shell->calls.clear();
    emit ui->zoomSlider->sliderReleased();
    EXPECT_EQ(shell->calls, QStringList({"sendGaZoomSize(116)"}));
    EXPECT_TRUE(graph->calls.contains("allowGaZoom(false)"));
    EXPECT_EQ(graph->calls.last(), "allowGaZoom(true)");
    // Not held: 112 stays.
    ui->zoomSlider->setValue(112);
    EXPECT_EQ(ui->zoomSlider->value(), 112);

    // The plus button held: steps of 10 up to 400, then the limit is applied again.
    emit ui->btnRectAdd->pressed();
    ASSERT_TRUE(waitUntil([&] { return ui->zoomSlider->value() == 400; }, 20000));
    shell->calls.clear();
    EXPECT_TRUE(waitUntil([&] { return shell->calls.count("setEptzSliderZoom(/dev/video-a,400,0)") >= 2; }, 5000));
    emit ui->btnRectAdd->released();
    EXPECT_EQ(ui->zoomSlider->value(), 400);
    // The minus button the other way.
    emit ui->btnRectSubstract->pressed();
    ASSERT_TRUE(waitUntil([&] { return ui->zoomSlider->value() == 100; }, 20000));
    emit ui->btnRectSubstract->released();

    // While a panel re-synchronises the slider, a change is not applied.
    shell->calls.clear();
    window->m_bUpdatingZoomSlider = true;
    ui->zoomSlider->setValue(300);
    window->m_bUpdatingZoomSlider = false;
    EXPECT_TRUE(shell->calls.isEmpty());

    // Re-synchronisation puts the slider on the child's zoom and re-applies an unchanged one.
    graph->scenes[0].childList[0].nEptzOrginalZoomSize = 300;
    shell->calls.clear();
    window->updateZoomSliderPos();
    EXPECT_EQ(ui->zoomSlider->value(), 300);
    EXPECT_EQ(shell->calls.count("setEptzSliderZoom(/dev/video-a,300,0)"), 1);
    EXPECT_TRUE(ui->zoomRectWidget->isEnabled());
    EXPECT_TRUE(graph->calls.contains("updateSceneChildPosition(/dev/video-a)"));

    // Automatic framing disables the zoom row and the inner drag mode.
    graph->scenes[0].childList[0].bEptzOn = true;
    graph->scenes[0].childList[0].nEptzMode = 1;
    shell->presetZoom = -1; // the preset cannot be read: 0, shown as 100
    window->updateZoomSliderPos();
    EXPECT_EQ(ui->zoomSlider->value(), 100);
    EXPECT_FALSE(ui->zoomRectWidget->isEnabled());
    EXPECT_FALSE(ui->dragModePushButton->isEnabled());
    graph->scenes[0].childList[0].bEptzOn = false;
    window->updateZoomSliderPos();
    EXPECT_TRUE(ui->zoomRectWidget->isEnabled());
    EXPECT_TRUE(ui->dragModePushButton->isEnabled());
    EXPECT_TRUE(shell->calls.contains("showTargetDisplayOnly(true,)"));
}

// The automatic keystone detection asks for a re-synchronisation of the zoom row: the slider
// follows the selected child's zoom.
TEST_F(MainWindow, KeystoneDetectionReSynchronisesTheZoomRow)
{
    graph->setScene({{"/dev/video-a", 1}});
    graph->childIndex = 0;
    ui->zoomSlider->setValue(100);
    graph->scenes[0].childList[0].nEptzOrginalZoomSize = 240;
    emit graph->needUpdateZoomSlider();
    EXPECT_TRUE(waitUntil([&] { return ui->zoomSlider->value() == 240; }, 10000));
}

// Without a selected child (the window is built before a profile's scene is loaded) the zoom
// row moves but asks the scene manager for nothing: there is no child to zoom.
TEST_F(MainWindow, ZoomWithoutASelectedChildAsksNothing)
{
    struct Case {
        const char* name;
        QList<QPair<QString, int>> children; // empty: no scene at all
        int childIndex;
    };
    const Case cases[] = {
        {"no scene", {}, -1},
        {"a scene, no child selected", {{"/dev/video-a", 1}}, -1},
        {"selection past the children", {{"/dev/video-a", 1}}, 3},
        {"a child without an id", {{QString(), 0}}, 0},
    };
    const QStringList zoomCalls = {"setEptzSliderZoom", "updateEptzAutoKeystoneCorrection",
                                   "setKeystoneSliderZoomAfterDone"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.children.isEmpty()) {
            graph->scenes.clear();
            graph->sceneIndex = -1;
        } else {
            graph->setScene(c.children);
        }
        graph->childIndex = c.childIndex;
        ui->zoomSlider->setValue(100);
        shell->calls.clear();
        graph->calls.clear();

        window->updateZoomSliderPos(); // what the side bar's first button does at start
        ui->zoomSlider->setValue(250);
        EXPECT_EQ(ui->labZoomSize->text(), "250");
        ui->zoomSlider->setValue(400);
        QMetaObject::invokeMethod(window, "addZoomValue"); // at the limit: applied again directly
        EXPECT_EQ(ui->zoomSlider->value(), 400);
        for (const QString& call : shell->calls) {
            for (const QString& zoom : zoomCalls) {
                EXPECT_FALSE(call.startsWith(zoom + "(")) << call.toStdString();
            }
        }
        for (const QString& call : graph->calls) {
            EXPECT_FALSE(call.startsWith("updateSceneChildPosition(")) << call.toStdString();
        }
    }
    graph->scenes.clear();
    graph->sceneIndex = -1;
    graph->childIndex = -1;
    ui->zoomSlider->setValue(100);
}

TEST_F(MainWindow, WindowModeHidesEightPartsAndComesBack)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QList<QWidget*> parts = window->windowModeWidgets();
    ASSERT_EQ(parts.size(), 8);
    ui->hideRectyPushButton->click();
    EXPECT_TRUE(window->m_bNoRectMode);
    // The scene manager is told, so that no rebuild draws the position rectangle meanwhile.
    EXPECT_EQ(graph->calls.count("setWindowMode(true)"), 1);
    for (QWidget* w : parts) {
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(window->m_pToastNoRectMode->isVisible());
    EXPECT_TRUE(graph->calls.contains("stopDrawPositionRect"));
    ui->hideRectyPushButton->click(); // hidden, and ignored anyway
    // Escape on the preview leaves the mode.
    QTest::keyRelease(ui->screenWidget, Qt::Key_Escape);
    EXPECT_FALSE(window->m_bNoRectMode);
    EXPECT_EQ(graph->calls.count("setWindowMode(false)"), 1);
    for (QWidget* w : parts) {
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(window->m_pToastNoRectMode->isVisible());
    // A right click on the preview leaves it too; a left click is only swallowed.
    window->show();
    QMetaObject::invokeMethod(ui->hideRectyPushButton, "click");
    ASSERT_TRUE(window->m_bNoRectMode);
    QTest::mouseClick(ui->screenWidget, Qt::LeftButton);
    EXPECT_TRUE(window->m_bNoRectMode);
    QTest::mousePress(ui->screenWidget, Qt::RightButton);
    EXPECT_FALSE(window->m_bNoRectMode);
    EXPECT_EQ(graph->calls.count("setWindowMode(true)"), 2);
    EXPECT_EQ(graph->calls.count("setWindowMode(false)"), 2);
    window->hide();
}

TEST_F(MainWindow, SourceSwapOnlyForTwoChildren)
{
    graph->setScene({{"/dev/a", 1}, {"/dev/b", 1}});
    graph->childIndex = 1;
    window->swapSource();
    EXPECT_EQ(graph->calls, QStringList({"changeCurrentSceneChildDevice(/dev/a)"}));
    EXPECT_TRUE(ui->exchangeSourcePushButton->isEnabled());
    graph->calls.clear();
    graph->setScene({{"/dev/a", 1}, {"/dev/b", 1}, {"/dev/c", 1}});
    graph->childIndex = 0;
    window->swapSource();
    graph->setScene({{"/dev/a", 1}});
    window->swapSource();
    EXPECT_TRUE(graph->calls.isEmpty());
}

TEST_F(MainWindow, ToastsOneAtATimeAtTheirPlace)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->snapShot();
    EXPECT_TRUE(window->m_pToastSnapshot->isVisible());
    EXPECT_TRUE(ui->screenWidget->isHidden()) << "the preview blinks";
    EXPECT_TRUE(waitUntil([&] { return !ui->screenWidget->isHidden(); }, 2000));
    window->hotKeyNotEffectMsg(610);
    EXPECT_TRUE(window->m_pToastHotKey->isVisible());
    EXPECT_FALSE(window->m_pToastSnapshot->isVisible());
    const QPoint g = window->mapToGlobal(ui->screenWidget->pos());
    const QSize t = window->m_pToastHotKey->size();
    EXPECT_EQ(window->m_pToastHotKey->pos(),
              QPoint(int((ui->screenWidget->width() - t.width()) * 0.5 + g.x() + ui->toolWidget->width()),
                     g.y() + window->height() - t.height() - 15));
    window->m_pToastHotKey->hide();
    window->hide();
}

TEST_F(MainWindow, SnapshotToastTellsTheFolderOfAWrittenPictureOnly)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    GlobalSettingController* settings = GlobalSettingController::singleton();
    const QString configured = settings->getSnapshotPath();
    const struct {
        const char* name;
        QString folder;  // configured snapshot folder
        bool written;    // the picture was written
        QString file;    // where
        bool toast;      // the path toast shows
        QString shown;   // with this folder
    } cases[] = {
        {"no folder configured: the documents folder is used and shown", "", true,
         "/home/u/Documents/Tessaline Lumiscope/20260101_120000_000.png", true,
         "/home/u/Documents/Tessaline Lumiscope"},
        {"configured folder", "/srv/pictures", true, "/srv/pictures/Tessaline Lumiscope/20260101_120001_000.png", true,
         "/srv/pictures/Tessaline Lumiscope"},
        {"nothing written: no toast that says where it went", "/srv/pictures", false, "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->setSnapshotPath(c.folder);
        graph->snapshotWritten = c.written;
        graph->snapshotFile = c.file;
        graph->calls.clear();
        window->m_pToastSnapshot->hide();
        window->snapShot();
        EXPECT_EQ(graph->calls, QStringList({QStringLiteral("takeSnapshot(%1)").arg(c.folder)}));
        EXPECT_EQ(window->m_pToastSnapshot->isVisible(), c.toast);
        if (c.toast) {
            EXPECT_EQ(window->m_pToastSnapshot->form()->path->text().toStdString(), c.shown.toStdString());
        }
        // The preview blinks in every case.
        EXPECT_TRUE(waitUntil([&] { return !ui->screenWidget->isHidden(); }, 2000));
    }
    window->m_pToastSnapshot->hide();
    settings->setSnapshotPath(configured);
    graph->snapshotWritten = true;
    window->hide();
}

TEST_F(MainWindow, FrameHandlesResizeOnceThroughTheOutline)
{
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->setGeometry(100, 100, 1200, 700);
    QCoreApplication::processEvents();
    const QRect before = window->geometry();
    struct ResizeCounter : QObject {
        int resizes = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            resizes += e->type() == QEvent::Resize ? 1 : 0;
            return false;
        }
    } counter;
    window->installEventFilter(&counter);
    // Bottom-right handle: press, drag the outline far inwards (clamped at 1140 x 640), release.
    QTest::mousePress(ui->bottonRightRange, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_TRUE(window->m_pDialogWindowsRect->isVisible());
    EXPECT_EQ(window->m_pDialogWindowsRect->geometry(), before);
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->m_pDialogWindowsRect, &move);
    EXPECT_EQ(window->m_pDialogWindowsRect->size(), QSize(1140, 640));
    QMouseEvent grow(QEvent::MouseMove, QPointF(1299, 799), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->m_pDialogWindowsRect, &grow);
    EXPECT_EQ(window->m_pDialogWindowsRect->size(), QSize(1300, 800));
    EXPECT_EQ(counter.resizes, 0) << "the window does not follow the pointer";
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1299, 799), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->m_pDialogWindowsRect, &release);
    EXPECT_EQ(counter.resizes, 1);
    EXPECT_EQ(window->geometry(), QRect(before.topLeft(), QSize(1300, 800)));
    EXPECT_FALSE(window->m_pDialogWindowsRect->isVisible());

    // The bottom edge refuses a height below the minimum: the outline stays.
    QTest::mousePress(ui->bottonMiddleRange, Qt::LeftButton, {}, QPoint(1, 1));
    QMouseEvent shrink(QEvent::MouseMove, QPointF(10, 300), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->m_pDialogWindowsRect, &shrink);
    EXPECT_EQ(window->m_pDialogWindowsRect->size(), QSize(1300, 800));
    QCoreApplication::sendEvent(window->m_pDialogWindowsRect, &release);
    window->removeEventFilter(&counter);

    // A double click on the title maximises and swaps both button sets; again restores.
    QTest::mouseDClick(ui->topLayer_2, Qt::LeftButton);
    EXPECT_TRUE(ui->btnMaxWindow_MacOs->isHidden());
    EXPECT_FALSE(ui->btnNormalWindow_MacOs->isHidden());
    QTest::mouseDClick(ui->topLayer_2, Qt::LeftButton);
    EXPECT_FALSE(ui->btnMaxWindow_MacOs->isHidden());
    EXPECT_TRUE(ui->btnNormalWindow_MacOs->isHidden());
    // The close button hides the window; the program goes on.
    ui->btnCloseWindow_MacOs->click();
    EXPECT_TRUE(window->isHidden());
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runOffscreenWindowTests(argc, argv);
}
