/*
 * Runs the frameless main window: it builds the form and shared dialogs, starts and stops the
 * preview graph as devices, sleep and clients come and go, and turns zoom input into scene
 * changes. The constructor readies the window calls and the virtual camera; initUi later does the
 * log-in, the first-use wizard and the remaining connections once. m_nMainUiState holds the device
 * and graph state and is announced by signal to the side bar and the preview. Moves and resizes
 * are drawn on an outline window in eventFilter and reach the real window on release. Zoom changes
 * meet in on_zoomSlider_valueChanged.
 */
#include "LumiscopeV4.h"

#include "AppLog.h"
#include "ApLogInWindow.h"
#include "DialogBalloonMsg.h"
#include "DialogToast.h"
#include "DialogVideoControl.h"
#include "NoticeToasts.h"
#include "DialogWindowsRect.h"
#include "ElfDialog.h"
#include "FunctionController.h"
#include "GlobalSettingController.h"
#include "LumiscopeGa.h"
#include "MessageDialog.h"
#include "MessageDialogLarge.h"
#include "PanelShellCalls.h"
#include "PreviewGraph.h"
#include "PreviewScreen.h"
#include "SceneShellCalls.h"
#include "SystemStateMonitor.h"
#include "ToastPresenter.h"
#include "Tool.h"
#include "UiResources.h"
#include "UserAccountController.h"
#include "WidgetFont.h"
#include "widgetRtxSetting.h"
#include "ui_LumiscopeV4.h"
#ifdef LUMI_APP_REMOTE_CONTROL
#include "websocketmanager.h"
#endif

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {

QString text(const char* id)
{
    return QCoreApplication::translate("LumiscopeV4", id);
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The side-bar panels' and the setting pages' part of this window: its profile name boxes, its
// zoom slider, the side bar's hot-key hints and the skin.
class WindowPanelShellCalls : public PanelShellCalls {
public:
    explicit WindowPanelShellCalls(LumiscopeV4* window) : m_window(window) {}
    MessageDialog* addProfileBox() override { return m_window->m_pMsgAddProfile; }
    MessageDialog* renameProfileBox() override { return m_window->m_pMsgRenameProfile; }
    MessageDialog* deleteProfileBox() override { return m_window->m_pMsgDeleteProfile; }
    bool updateZoomSliderPos(bool silent) override
    {
        // Silent: the slider shows the child's zoom and its change handler applies none.
        const bool wasUpdating = m_window->m_bUpdatingZoomSlider.exchange(silent || m_window->m_bUpdatingZoomSlider);
        m_window->updateZoomSliderPos();
        m_window->m_bUpdatingZoomSlider = wasUpdating;
        return true;
    }
    void updateHotKeyInfo() override { m_window->updateHotKeyInfo(); }
    bool reloadStyle(const QString& skin) override
    {
        m_window->reloadStyle(skin);
        return true;
    }
    QString skinName() override { return m_window->currentSkin(); }

private:
    LumiscopeV4* m_window;
};

} // namespace

LumiscopeV4::LumiscopeV4(QWidget* parent) : QMainWindow(parent)
{
    // Queued connections copy their arguments by registered type, and mainUiStateChanged is
    // connected that way to the side bar.
    qRegisterMetaType<MAIN_UI_STATE>("MAIN_UI_STATE");
    // 2. The shared message boxes (texts come with resetMsgBox).
    m_pMsgNetworkError = new MessageDialog(this);
    m_pMsgServerError = new MessageDialog(this);
    m_pMsgAddProfile = new MessageDialog(this);
    m_pMsgRenameProfile = new MessageDialog(this);
    m_pMsgDeleteProfile = new MessageDialog(this);
    m_pMsgPrivacy = new MessageDialog(this);
    m_pMsgLarge = new MessageDialogLarge(this);
    // Without a parent, unlike the boxes above: it is what showResourceWarningMessage uses while
    // the window is hidden, and the destructor has to delete it.
    m_pBalloonMsg = new DialogBalloonMsg(nullptr);
    // 3.-5.
    ui = new Ui::LumiscopeV4;
    m_pDragModeGroup = new QButtonGroup(this);
    m_pDialogVideoControl = new DialogVideoControl(this);
    m_pToastNoRectMode = new DialogMsgForNoRectWindowMode(this);
    m_pToastNoRectMode->setObjectName(QStringLiteral("toastNoRectMode"));
    m_pToastSnapshot = new DialogMsgForSnapshot(this);
    m_pToastSnapshot->setObjectName(QStringLiteral("toastSnapshot"));
    m_pToastHotKey = new DialogToast(this);
    m_pToastHotKey->setObjectName(QStringLiteral("toastHotKey"));
    m_pDialogWindowsRect = new DialogWindowsRect(this);
    m_pToasts = new ToastPresenter;
    for (QWidget* toast : {static_cast<QWidget*>(m_pToastNoRectMode), static_cast<QWidget*>(m_pToastSnapshot),
                           static_cast<QWidget*>(m_pToastHotKey)}) {
        m_pToasts->addToast(toast);
    }
    m_pTimerZoomAdd = new QTimer(this);
    m_pTimerZoomSubstract = new QTimer(this);
    m_pTabUpdateTimer = new QTimer(this);
    m_pTabUpdateTimer->setSingleShot(true);
    m_pTabUpdateTimer->setInterval(0);
    // The rotate and mirror popup and the phone cast dialog reach the window's zoom slider and
    // skin through these.
    // The side bar's panels and setting pages reach the window's profile boxes, zoom slider,
    // hot-key hints, skin and resource check through these.
    m_panelShellCalls = std::make_unique<WindowPanelShellCalls>(this);
    // PanelShellCalls gets a bare pointer; m_panelShellCalls keeps the object, and the destructor
    // resets the pointer before the object goes.
    PanelShellCalls::setInstance(m_panelShellCalls.get());
    widgetRtxSetting::setCheckNowRequest([this] { m_workerThread.m_bCheckNow = true; });
    // 6.-7.
    graph()->startDeviceMonitor();
    // The virtual camera's clients may need the window: its answers go with the device.
    PreviewGraph::WindowCalls calls;
    calls.permissionPassed = [this] { return bool(m_bStartupDone); };
    calls.isInitUi = [this] { return isInitUi(); };
    calls.isHide = [this] { return isHide(); };
    calls.initUi = [this] { initUi(); };
    calls.showAndHide = [this] {
        show();
        hide();
    };
    calls.initGraph = [this] { initGraph(); };
    // Installed before the virtual device is created, because a client may turn up as soon as the
    // device exists and then needs these answers.
    graph()->setWindowCalls(calls);
    graph()->createVirtualDevice();
    // 8.-9. The form.
    ui->setupUi(this);
    ui->label->hide();
    ui->horizontalWidgetRightTop_3->hide();
    // 10.-11.
    m_nMinWidth = minimumSize().width();
    // Read after setupUi, where a minimum size set in the form takes effect; resizeOutline uses
    // both values as its limits.
    m_nMinHeight = minimumSize().height();
    LumiscopeGa::singleton()->updateWindowSize(sizeText(minimumSize()));
    sendScreenSize();
    // 12.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    // 13.
    SystemStateMonitor* monitor = SystemStateMonitor::singleton();
    connect(monitor, &SystemStateMonitor::systemSuspend, this, &LumiscopeV4::onSystemSuspend, Qt::QueuedConnection);
    connect(monitor, &SystemStateMonitor::systemWakeup, this, &LumiscopeV4::onSystemWakeup, Qt::QueuedConnection);
    connect(&m_workerThread, &WorkerThread::showMessageDialog, this, &LumiscopeV4::showResourceWarningMessage,
            Qt::QueuedConnection);
    // Started after its signal is connected, so no early warning is lost.
    m_workerThread.start(QThread::InheritPriority);
    connect(graph(), &PreviewGraph::graphRun, this, &LumiscopeV4::onGraphRun, Qt::QueuedConnection);
#ifndef LUMI_APP_REMOTE_CONTROL
    LOG(INFO) << "WebsocketManager: not built yet, no remote zoom requests";
#endif

    // The preview asks the window about its window mode.
    if (auto* preview = qobject_cast<PreviewScreen*>(ui->screenWidget)) {
        preview->setWindowModeHooks([this] { return m_bNoRectMode.load(); }, [this] { showRectUpdosnLeftRight(); });
    }
}

LumiscopeV4::~LumiscopeV4()
{
    // The worker goes first, then the two global hooks that lead back into this window, so that
    // neither reaches a window half taken apart. Deleting ui frees the form's record of pointers;
    // the widgets themselves are children of the window and go with it. m_pBalloonMsg and
    // m_pToasts have no parent to delete them.
    m_workerThread.stop();
    PanelShellCalls::setInstance(nullptr);
    widgetRtxSetting::setCheckNowRequest({});
    delete m_pBalloonMsg;
    delete m_pToasts;
    delete ui;
}

LumiscopeV4* LumiscopeV4::singleton(LumiscopeV4* window)
{
    // Doubles as setter and getter: a non-null window replaces the stored one, null just reads it.
    // Before the first window is passed the answer is null.
    static LumiscopeV4* instance = nullptr;
    if (window) {
        instance = window;
    }
    return instance;
}

PreviewGraph* LumiscopeV4::graph() const
{
    return PreviewGraph::instance();
}

QWidget* LumiscopeV4::getScreenWidget() const
{
    return ui->screenWidget;
}

// ---------------------------------------------------------------------------------------
// Shell

void LumiscopeV4::initUi()
{
    // Reached from more than one side, the virtual camera's window calls among them, so a second
    // call returns at once.
    if (m_bInitUi) {
        return;
    }
    updateFontSizeForMac();
    // Set before showLogin and showElf: both can run an event loop of their own, in which another
    // initUi call may arrive and must find the work taken.
    m_bInitUi = true;
    LOG(INFO) << "initUi";
    ui->tabWidget->clear();
    ui->previewPushButton->hide();
    ui->btnNormalWindow->hide();
    ui->btnNormalWindow_MacOs->hide();
    for (QObject* watched : std::initializer_list<QObject*>{
             m_pDialogWindowsRect, ui->toolWidget, ui->topLeftRange, ui->topRightRange, ui->topMiddleRange,
             ui->middleLeftRange, ui->middleRightRange, ui->bottonLeftRange, ui->bottonRightRange,
             ui->bottonMiddleRange, ui->topLayer_2, ui->screenWidget, this}) {
        watched->installEventFilter(this);
    }
    // Without this attribute Qt sends the window no hover events, and step 1 of eventFilter would
    // not run.
    setAttribute(Qt::WA_Hover);
    reloadStyle(GlobalSettingController::singleton()->getStyleName());
    showLogin();
    // Ahead of the side bar and loadProfileIfNone, since the wizard appears only while the profile
    // list is empty.
    showElf();

    connect(this, &LumiscopeV4::mainUiStateChanged, ui->toolWidget, &FunctionController::onMainUiStateChanged,
            Qt::QueuedConnection);
    // The side bar keeps its built-in neighbours (SceneManagerSideBarServices); it reaches this
    // window's zoom slider through the calls installed in PanelShellCalls.
    ui->toolWidget->initFunctionKey();
    // The profile panel loads the current profile when it is made; without it the window does.
    graph()->loadProfileIfNone();
    auto* preview = qobject_cast<PreviewScreen*>(ui->screenWidget);
    // Direct, while the side bar's connection is queued: the preview has the new state before emit
    // returns, the side bar on a later pass of the event loop.
    connect(this, &LumiscopeV4::mainUiStateChanged, preview, &PreviewScreen::onMainUiStateChanged);
    connect(ui->toolWidget, &FunctionController::functionControllerSelectTypeChange, preview,
            &PreviewScreen::onFunctionControllerSelectTypeChange);
    connect(ui->toolWidget, &FunctionController::hotKeyFailAlert, this, &LumiscopeV4::hotKeyNotEffectMsg);

    connect(graph(), &PreviewGraph::deviceInsert, this, &LumiscopeV4::onDeviceInsert, Qt::QueuedConnection);
    connect(graph(), &PreviewGraph::deviceRemove, this, &LumiscopeV4::onDeviceRemove, Qt::QueuedConnection);

    resetMsgBox();
    Tool::singleton()->checkAndCreateFace2DFolder();

    // Every state change announces itself, and a burst of control requests makes many: the
    // tabs are rebuilt once after the announcements queued so far.
    connect(
        graph(), &PreviewGraph::needUpdateTool, this,
        [this] {
            if (!m_pTabUpdateTimer->isActive()) {
                m_pTabUpdateTimer->start();
            }
        },
        Qt::QueuedConnection);
    connect(m_pTabUpdateTimer, &QTimer::timeout, this, &LumiscopeV4::onUiDeviceTabUpdated);
    connect(graph(), &PreviewGraph::needUpdateZoomSlider, this, &LumiscopeV4::updateZoomSliderPos,
            Qt::QueuedConnection);
    connect(m_pTimerZoomSubstract, &QTimer::timeout, this, &LumiscopeV4::substractZoomValue);
    connect(m_pTimerZoomAdd, &QTimer::timeout, this, &LumiscopeV4::addZoomValue);
    connect(this, &LumiscopeV4::updateKeystoneRect, preview, &PreviewScreen::updateKeystoneCorrectionRect);

    m_pDragModeGroup->addButton(ui->dragModePushButton);
    m_pDragModeGroup->addButton(ui->dragModePushButton_2);
    m_pDragModeGroup->setExclusive(true);
    connect(ui->dragModePushButton, &QPushButton::toggled, preview, &PreviewScreen::onDragModeToggled);
    // Until a state is published the side bar and the top bar follow the initial state.
    updateNodeviceUiState();
}

void LumiscopeV4::updateFontSizeForMac()
{
    widget_font::setPointSize({ui->tabWidget, ui->labZoomSize, ui->label_3}, font(), 15);
    // A style sheet can select on this property, and Qt evaluates such selectors when the sheet is
    // applied. initUi calls this before reloadStyle, so the value is there in time.
    ui->tabWidget->setProperty("cssClass", QStringLiteral("4"));
    ui->tabWidget->update();
}

void LumiscopeV4::reloadStyle(QString skin)
{
    m_strSkin = skin;
    QString sheet = Tool::singleton()->getStyleSheet(skin);
    if (sheet.trimmed().isEmpty()) {
        // An unreadable or empty skin file must not leave the window without its look.
        LOG(WARNING) << "the style sheet of " << skin << " is empty or unreadable: the built-in one applies";
        sheet = lumi::builtInStyleSheet(skin);
    }
    // Stored even when the built-in sheet stands in, so the next start asks for the same skin
    // again.
    GlobalSettingController::singleton()->setStyleName(skin);
    LumiscopeGa::singleton()->sendAppearanceStyle(skin);
    setStyleSheet(sheet);
}

void LumiscopeV4::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi covers the form alone; the message boxes are made in the constructor and
        // get their texts from resetMsgBox.
        ui->retranslateUi(this);
        resetMsgBox();
        graph()->updateOverlayTextLang();
    }
}

void LumiscopeV4::raiseToTop()
{
    if (isHidden()) {
        return;
    }
    // On X11 the window is raised and activated as it is, with the frame hints it has. Window
    // flags changed on a shown window (a short stay-on-top) make its X windows anew, and the
    // preview sink's own window inside the preview's went with them (a blank preview, the sink
    // drawing into a window that no longer existed).
    if (isMinimized()) {
        // Clears just the minimised bit: minimised plus maximised becomes maximised, not normal.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
    raise();
    activateWindow();
}

void LumiscopeV4::updateHotKeyInfo()
{
    if (ui && ui->toolWidget) {
        ui->toolWidget->updateHotKeyInfo();
    }
}

int LumiscopeV4::getCurrentFunctionControllSelectedType() const
{
    return ui && ui->toolWidget ? ui->toolWidget->getCurrentSelectType() : -1;
}

// ---------------------------------------------------------------------------------------
// Graph, devices and sleep

void LumiscopeV4::publishState(MAIN_UI_STATE state)
{
    // Stored before the rest, because updateNodeviceUiState reads the member, not the argument.
    m_nMainUiState = state;
    emit mainUiStateChanged(m_nMainUiState);
    updateNodeviceUiState();
}

void LumiscopeV4::updateNodeviceUiState()
{
    // A failed graph leaves both usable: MAIN_UI_STATE_GRAPH_FAILED compares unequal here, so the
    // side bar and the top bar can still be reached.
    ui->toolWidget->setDisabled(m_nMainUiState == MAIN_UI_STATE_NO_DEVICE);
    ui->topLayer->setDisabled(m_nMainUiState == MAIN_UI_STATE_NO_DEVICE);
}

void LumiscopeV4::initGraph()
{
    const QStringList devices = graph()->devicePaths();
    if (devices.isEmpty()) {
        LOG(WARNING) << "no capture device: the preview shows the no-device message";
        publishState(MAIN_UI_STATE_NO_DEVICE);
        return;
    }
    // A graph started elsewhere, by onDeviceInsert for example, is kept and only the state is
    // announced.
    if (graph()->isGraphRunning()) {
        publishState(MAIN_UI_STATE_NORMAL);
        return;
    }
    const bool started = graph()->startGraph(ui->screenWidget);
    if (!started) {
        LOG(ERR) << "startGraph fail!";
    }
    // Set after a failed start too, so uninitGraph and onSystemSuspend still call stopGraph for
    // it.
    m_bInitGraph = true;
    publishState(started ? MAIN_UI_STATE_NORMAL : MAIN_UI_STATE_GRAPH_FAILED);
}

void LumiscopeV4::uninitGraph()
{
    if (m_bInitGraph) {
        graph()->stopGraph();
        m_bInitGraph = false;
    }
}

void LumiscopeV4::onDeviceInsert(QString strDeviceId)
{
    LOG(INFO) << "+";
    // An insertion matters only while no device was there; in the other states the running graph
    // or the failure stays as it is.
    if (m_nMainUiState != MAIN_UI_STATE_NO_DEVICE) {
        LOG(INFO) << "-, MAIN_UI_STATE_NO_DEVICE != m_nMainUiState";
        return;
    }
    const PreviewGraph::DeviceTraits traits = graph()->deviceTraits(strDeviceId);
    if (traits.unplugDelay) {
        QThread::msleep(kArrivalDelayMs);
    }
    const QStringList devices = graph()->devicePaths();
    // A device can bring several cameras that arrive one by one. With cameraCount 2 and one path
    // listed this returns, the state remains MAIN_UI_STATE_NO_DEVICE, and the next insertion
    // passes the first test and finds two.
    if (devices.size() < traits.cameraCount) {
        LOG(INFO) << "-, deviceList.size() > 0";
        return;
    }
    MAIN_UI_STATE state = MAIN_UI_STATE_NORMAL;
    // A hidden window needs no picture unless a virtual camera client is streaming; without one
    // the state is published as normal with no graph started.
    if (isHidden() && !graph()->isVirtualCameraStreaming()) {
        // The graph starts when the tray controller next shows the window.
    } else if (!graph()->startGraph(ui->screenWidget)) {
        LOG(ERR) << "startGraph fail!";
        state = MAIN_UI_STATE_GRAPH_FAILED;
    }
    publishState(state);
    LOG(INFO) << "-, m_nMainUiState =" << int(m_nMainUiState);
}

void LumiscopeV4::enterNoDeviceState()
{
    graph()->stopGraph();
    graph()->setCurrentChildIndex(-1);
    // Stored by hand instead of through publishState: repaint() paints at once, so the state has
    // to be in place before it, and the announcement follows.
    m_nMainUiState = MAIN_UI_STATE_NO_DEVICE;
    ui->screenWidget->repaint();
    emit mainUiStateChanged(m_nMainUiState);
    updateNodeviceUiState();
    ui->screenWidget->show();
}

void LumiscopeV4::onDeviceRemove(QString strDeviceId)
{
    LOG(INFO) << "+";
    if (m_nMainUiState != MAIN_UI_STATE_NORMAL) {
        LOG(INFO) << "-, MAIN_UI_STATE_NORMAL != m_nMainUiState";
        return;
    }
    const QStringList devices = graph()->devicePaths();
    for (const QString& device : devices) {
        // The window stays in its normal state if some remaining device has all its cameras
        // listed: two paths with cameraCount 1 satisfy 2 >= 1, one path with cameraCount 2 does
        // not. An empty list skips the loop and goes on towards the no-device state.
        if (devices.size() >= graph()->deviceTraits(device).cameraCount) {
            LOG(INFO) << "-, deviceList.size() = " << devices.size();
            return;
        }
    }
    if (graph()->deviceTraits(strDeviceId).unplugDelay) {
        // The list is read again after the delay, so a device that is back in it by then changes
        // nothing. The id is captured by value, and the call is dropped if the window goes first.
        QTimer::singleShot(kUnplugCheckDelayMs, Qt::CoarseTimer, this, [this, strDeviceId] {
            LOG(INFO) << "singleShot +";
            if (!graph()->devicePaths().contains(strDeviceId)) {
                enterNoDeviceState();
            }
            LOG(INFO) << "singleShot -, m_nMainUiState =" << int(m_nMainUiState);
        });
        LOG(INFO) << "-, m_nMainUiState =" << int(m_nMainUiState);
        return;
    }
    enterNoDeviceState();
    LOG(INFO) << "-, m_nMainUiState =" << int(m_nMainUiState);
}

void LumiscopeV4::onUiDeviceTabUpdated()
{
    // clear(), addTab() and setCurrentIndex() can emit currentChanged, which would go to
    // onUiDeviceTabCurrentChanged and overwrite the scene's selected child with passing indexes
    // such as -1 and 0. The last statement connects it again, and since all receivers are cut here
    // there is one connection however often this runs.
    disconnect(ui->tabWidget, &QTabWidget::currentChanged, nullptr, nullptr);
    const int scene = graph()->currentSceneIndex();
    SCENE_CHILD_INFO selected;
    const bool haveSelected = graph()->currentChildInfo(selected);
    if (scene < 0) {
        ui->tabWidget->clear();
    } else {
        const QVector<SCENE_INFO> scenes = graph()->sceneInfo();
        // The scene manager keeps its index below the scene count; a larger one builds no tab.
        const QVector<SCENE_CHILD_INFO> children = scene < scenes.size() ? scenes.at(scene).childList
                                                                         : QVector<SCENE_CHILD_INFO>();
        // Offered for exactly two children, the one case swapSource acts on.
        ui->exchangeSourcePushButton->setVisible(children.size() == 2);
        int currentChild = -1;
        QVector<QPair<QWidget*, QString>> tabs;
        for (int i = 0; i < children.size(); ++i) {
            const SCENE_CHILD_INFO& child = children.at(i);
            LOG(INFO) << "i = " << i << "childList.at(i).strChildId = " << child.strChildId
                      << "childList.at(i).nState = " << child.nState;
            QString caption = QStringLiteral("No Device");
            // An empty slot is keyed by its position, such as No_Device_1, a connected camera by
            // its id, so the camera keeps its page when it moves to another slot.
            QString key = QStringLiteral("No_Device_") + QString::number(i);
            if (child.nState == 1) {
                caption = graph()->deviceTraits(child.strChildId).tabName;
                if (caption == QLatin1String("Unknown")) {
                    caption = QStringLiteral("No Device");
                }
                LOG(INFO) << "mDeviceTabName = " << caption;
                key = child.strChildId;
            }
            // A reference into the map: a new key starts as null, and the page made below is
            // stored under it. clear() on the tab widget takes pages out without deleting them, so
            // they can be used again.
            QWidget*& page = m_mapDeviceTab[key];
            if (!page) {
                page = new QWidget(this);
            }
            tabs.append({page, caption});
            if (haveSelected && child.strChildId == selected.strChildId) {
                currentChild = i;
            }
        }
        // Most state changes leave the tabs as they are; rebuilding them anyway moves and shows
        // native windows, each a round trip to the window system.
        bool same = ui->tabWidget->count() == tabs.size();
        // Captions are compared as well as pages, since one id can get another tab name.
        for (int i = 0; same && i < tabs.size(); ++i) {
            same = ui->tabWidget->widget(i) == tabs.at(i).first && ui->tabWidget->tabText(i) == tabs.at(i).second;
        }
        if (!same) {
            ui->tabWidget->clear();
            for (const auto& tab : qAsConst(tabs)) {
                ui->tabWidget->addTab(tab.first, tab.second);
            }
            // The pages live on between rebuilds, so their keyboard order is that of their first
            // use; it follows the tabs again.
            for (int i = 1; i < ui->tabWidget->count(); ++i) {
                QWidget::setTabOrder(ui->tabWidget->widget(i - 1), ui->tabWidget->widget(i));
            }
        }
        if (currentChild >= 0 && currentChild < ui->tabWidget->count()) {
            ui->tabWidget->setCurrentIndex(currentChild);
        } else if (same && ui->tabWidget->count() > 0) {
            ui->tabWidget->setCurrentIndex(0); // as a rebuild leaves it
        }
    }
    // The zoom slider follows the selected child (a default record when none is selected).
    SCENE_CHILD_INFO child = haveSelected ? selected : SCENE_CHILD_INFO();
    int preset = 0;
    if (child.bEptzOn
        && !SceneShellCalls::instance()->getEptzCurrentProfileEptzInfo(child.strChildId, true, scene,
                                                                      child.nEptzSelectedIndex, &preset)) {
        preset = 0;
    }
    // The first match wins: the preset while bEptzOn is set, the plain zoom without keystone
    // correction, then the zoom after or before the correction was completed. Unlike
    // zoomResyncTarget this does not look at which panel is open.
    int value;
    if (child.bEptzOn) {
        value = preset;
    } else if (!child.bKeystoneCorrectionEnableV2) {
        value = child.nEptzOrginalZoomSize;
    } else if (child.bKeystoneCorrectionIsDoneV2) {
        value = child.nKeystoneCorrectionV2ZoomSize;
    } else {
        value = child.nKeystoneCorrectionV2BeforeDoneZoomSize;
    }
    // setValue emits nothing when the value is unchanged, so the handler is called directly in
    // that case.
    if (ui->zoomSlider->value() == value) {
        on_zoomSlider_valueChanged(value);
    }
    ui->zoomSlider->setValue(value);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &LumiscopeV4::onUiDeviceTabCurrentChanged);
}

void LumiscopeV4::onUiDeviceTabCurrentChanged(int index)
{
    graph()->setCurrentChildIndex(index);
}

void LumiscopeV4::onSystemSuspend()
{
    LOG(INFO) << "+";
    // Told before the graph stops, and taken back in onSystemWakeupSleep after initGraph has run.
    graph()->setSuspend(true);
    if (m_bInitGraph) {
        graph()->stopGraph();
        m_bInitGraph = false;
    }
    LOG(INFO) << "-";
}

void LumiscopeV4::onSystemWakeup()
{
    LOG(INFO) << "+";
    if (!graph()->devicePaths().isEmpty()) {
        QTimer::singleShot(kRestartDelayMs, this, &LumiscopeV4::onSystemWakeupSleep);
    }
    LOG(INFO) << "-";
}

void LumiscopeV4::onSystemWakeupSleep()
{
    LOG(INFO) << "+";
    graph()->markVirtualUsingTimeStarted();
    initGraph();
    graph()->setSuspend(false);
    LOG(INFO) << "-";
}

void LumiscopeV4::closeEvent(QCloseEvent* event)
{
    // The close buttons call this with null. A real close event is refused and the window merely
    // hidden, so the object and a streaming client live on.
    if (event) {
        event->ignore();
    }
    // A streaming client still needs the graph behind the hidden window.
    if (!graph()->isVirtualCameraStreaming()) {
        uninitGraph();
        if (m_bInitUi) {
            ui->toolWidget->forceCheckDescriptionPage(true);
        }
    }
    hide();
}

void LumiscopeV4::updatePreviewShown()
{
    // Qt counts a minimised window as visible, so the minimised state is asked for separately;
    // event() calls this on each state change.
    graph()->setPreviewShown(isVisible() && !isMinimized());
}

void LumiscopeV4::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    updatePreviewShown();
}

void LumiscopeV4::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    updatePreviewShown();
    // One-shot: the flag skips the layout and the announcement for a single show event, while the
    // base class and the graph are still told.
    if (m_bIgnoreNextShowEvent) {
        m_bIgnoreNextShowEvent = false;
        return;
    }
    updateResize();
    emit mainUiStateChanged(m_nMainUiState);
    updateNodeviceUiState();
    LOG(INFO) << "m_nMainUiState =" << int(m_nMainUiState);
}

void LumiscopeV4::onGraphRun()
{
    LOG(INFO) << "the graph runs, window hidden = " << (isHidden() ? "true" : "false");
    if (isHidden()) {
        return;
    }
    ui->screenWidget->hide();
    ui->screenWidget->show();
}

// ---------------------------------------------------------------------------------------
// Messages and secondary windows

void LumiscopeV4::resetMsgBox()
{
    // One row per box. leftText is null exactly where left is false, and line serves twice: as the
    // box's text and, for MSG_TEXT_INPUT, as the title of its input field.
    struct Box {
        MessageDialog* box;
        const char* title;
        const char* line;
        bool left;
        const char* leftText;
        const char* rightText;
        MessageDialogBase::MessageBoxType mode;
    };
    const Box boxes[] = {
        {m_pMsgNetworkError, "LAB_ERROR_TITLE01", "LAB_ERROR_DES01", false, nullptr, "LAB_BTN_CLOSE",
         MessageDialogBase::MSG_TEXT},
        {m_pMsgServerError, "LAB_ERROR_TITLE02", "LAB_ERROR_DES02", false, nullptr, "LAB_OK",
         MessageDialogBase::MSG_TEXT},
        {m_pMsgAddProfile, "LAB_ADD_PROFILE", "LAB_POPUP_PROFILE_NAME", true, "LAB_OK", "LAB_BTN_CANCEL",
         MessageDialogBase::MSG_TEXT_INPUT},
        {m_pMsgRenameProfile, "LAB_RENAME", "LAB_POPUP_PROFILE_NAME", true, "LAB_OK", "LAB_BTN_CANCEL",
         MessageDialogBase::MSG_TEXT_INPUT},
        {m_pMsgDeleteProfile, "LAB_POPUP_TITLE_DELETE_PROFILE", "LAB_MSG_DELETE_SETTING_PROFILE", true, "LAB_OK",
         "LAB_BTN_CANCEL", MessageDialogBase::MSG_TEXT},
        {m_pMsgPrivacy, "LAB_SECURITY_TITLE", "LAB_SECURITY_CONTENT", true, "LAB_CAM_SETTING_TITLE", "LAB_BTN_CANCEL",
         MessageDialogBase::MSG_TEXT_ACTION},
    };
    for (const Box& b : boxes) {
        b.box->setTitle(text(b.title));
        b.box->setText(text(b.line), QString(), QString());
        b.box->setButtonInfo(b.left, b.leftText ? text(b.leftText) : QString(), true, text(b.rightText));
        b.box->setMode(b.mode);
        if (b.mode == MessageDialogBase::MSG_TEXT_INPUT) {
            b.box->setTextInputBoxTitle(text(b.line));
        }
    }
    // An open resource warning keeps its title with the resource named; the next warning sets
    // it anew.
    if (!m_pMsgLarge->isVisible()) {
        m_pMsgLarge->setTitle(text("LAB_MUCH_ENERGY"));
    }
    m_pMsgLarge->setButtonInfo(true, text("LAB_OK"), false, QString());
    m_pMsgLarge->setMode(MessageDialogBase::MSG_CHECK_BOX);
}

QPoint LumiscopeV4::toastPosition(const QWidget* toast) const
{
    const QPoint global = mapToGlobal(ui->screenWidget->pos());
    return ToastPresenter::toastPosition(global, ui->screenWidget->width(), ui->toolWidget->width(), height(),
                                         toast->size());
}

void LumiscopeV4::hotKeyNotEffectMsg(int nFuncBtnType)
{
    const QString message = nFuncBtnType == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2
                                ? text("LAB_TOAST_KEYSTONE_HOTKEY")
                                : QString();
    m_pToastHotKey->setDesText(message);
    m_pToasts->present(m_pToastHotKey, toastPosition(m_pToastHotKey));
}

void LumiscopeV4::showLogin()
{
    UserAccountController* account = UserAccountController::singleton();
    const bool autoLogin = account->getAutoLogin();
    QString accessToken;
    QString refreshToken;
    account->getTokenInfo(accessToken, refreshToken);
    if (!ApLogInWindow::singleton()) {
        ApLogInWindow::create(this);
    }
    ApLogInWindow* window = ApLogInWindow::singleton();
    if (autoLogin && !accessToken.isEmpty() && !refreshToken.isEmpty()) {
        // Renew the stored log-in with the refresh token, unshown; a service that does not
        // answer within 5000 ms is no longer waited for.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        const QMetaObject::Connection finished =
            connect(window, &ApLogInWindow::checkFinished, &loop, &QEventLoop::quit);
        const QMetaObject::Connection timeout = connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // quit() has no effect on a loop that is not running yet. If checkFinished comes while
        // doTessalineAccesTokenLogin is still executing, this flag is what keeps exec() from
        // waiting out the full 5000 ms.
        bool ended = false;
        const QMetaObject::Connection endedEarly =
            connect(window, &ApLogInWindow::checkFinished, &loop, [&ended] { ended = true; });
        window->doTessalineAccesTokenLogin(accessToken, refreshToken);
        timer.start(kLogInCheckWaitMs);
        if (!ended) {
            // User input is held back while waiting, since the window is only half set up at this
            // point of initUi.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        // The log-in window outlives this function while loop and ended do not, so the connections
        // end here.
        disconnect(finished);
        disconnect(timeout);
        disconnect(endedEarly);
    }
    LOG(INFO) << "showLogin" << "Is Login?" << (account->bIsLogin ? "true" : "false");
}

void LumiscopeV4::showElf()
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (!settings->getProfileList().isEmpty()) {
        return;
    }
    if (ElfDialog::skippedForAutomatedRun()) {
        LOG(INFO) << "showElf: " << ElfDialog::kSkipVariable << " is set, the first-use wizard is skipped; the default "
                  << "preferences apply";
        return;
    }
    // Without a parent; the main window need not be on screen yet. The object outlives exec(), so
    // the choices can be read from it afterwards.
    ElfDialog dialog(nullptr);
    const int result = dialog.exec();
    LOG(INFO) << "showElf: result " << result;
    if (result != 0) {
        return;
    }
    settings->setElfPreferredProfile(ElfDialog::profileKeyForMode(dialog.getMode()));
    QStringList devices;
    const int layout = dialog.getPipSetting(devices);
    settings->setElfPreferredScene(layout);
    settings->setPreferredDeviceList(devices);
    LOG(INFO) << "showElf: profile " << ElfDialog::profileKeyForMode(dialog.getMode()) << ", layout " << layout
              << ", devices " << devices.join(QLatin1Char(','));
}

void LumiscopeV4::on_videoSettingPushButton_clicked()
{
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("RotateBtn_VideoRotate"));
    const QPoint p = mapToGlobal(ui->horizontalWidgetRightTop->pos());
    m_pDialogVideoControl->move(p.x() + ui->videoSettingPushButton->x() - 206, p.y() + ui->videoSettingPushButton->y() + 80);
    m_pDialogVideoControl->show();
}

void LumiscopeV4::on_capturePushButton_clicked()
{
    snapShot();
}

void LumiscopeV4::snapShot()
{
    // The preview blinks: hidden here, shown again by onTakeSnapshot 50 ms later. The timer is
    // started before ok is looked at, so the preview comes back after a failure too.
    ui->screenWidget->hide();
    QString written;
    const bool ok = graph()->takeSnapshot(GlobalSettingController::singleton()->getSnapshotPath(), &written);
    QTimer::singleShot(50, this, &LumiscopeV4::onTakeSnapshot);
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("SnapShot"));
    if (!ok) {
        // No toast: it would tell the user where a picture went that was never written.
        LOG(WARNING) << "takeSnapshot fail!";
        return;
    }
    // The folder the picture is in: with no folder configured that is the documents folder's
    // "Tessaline Lumiscope", which the setting (empty then) does not tell.
    m_pToastSnapshot->setPath(QFileInfo(written).absolutePath());
    m_pToasts->present(m_pToastSnapshot, toastPosition(m_pToastSnapshot));
}

void LumiscopeV4::onTakeSnapshot()
{
    ui->screenWidget->show();
}

void LumiscopeV4::on_btnLogo_clicked()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.tessaline.com/"), QUrl::TolerantMode));
}

QString LumiscopeV4::resourceWarningLine(const QString& type, int percent)
{
    // For type CPU and percent 90, {0} becomes CPU and {1} becomes 90%.
    QString line = text("LAB_SYSTEM_INSTABILITY");
    line.replace(QLatin1String("{0}"), type);
    line.replace(QLatin1String("{1}"), QString::number(percent) + QLatin1Char('%'));
    return line;
}

qint64 LumiscopeV4::nextLocalMidnightMs(qint64 nowMs)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    // Counts in calendar days, not in 24 hours: 15:30 on 31 December gives 00:00 on 1 January, and
    // a day shortened or lengthened by a clock change still ends at its midnight. Exactly 00:00
    // gives the following midnight.
    return QDateTime(now.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
}

void LumiscopeV4::showResourceWarningMessage(QString strType, int persent)
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (settings->getResourceMsgAllowTime() > QDateTime::currentMSecsSinceEpoch()) {
        return;
    }
    if (!m_bInitUi) {
        return;
    }
    LOG(INFO) << "showResourceWarningMessage" << "isHide() = " << (isHidden() ? "true" : "false")
              << "   isVisible() = " << (isVisible() ? "true" : "false");
    const QString line = resourceWarningLine(strType, persent);
    if (isVisible() && !isHidden()) {
        // exec() below runs its own event loop, so further warnings can arrive while the box is
        // open; they are dropped instead of opening it a second time.
        if (m_pMsgLarge->isVisible()) {
            return;
        }
        m_pMsgLarge->setText(line, text("LAB_SYSTEM_CONTANNT"), QString());
        QString title = text("LAB_MUCH_ENERGY");
        title.replace(QLatin1String("{0}"), strType);
        m_pMsgLarge->setTitle(title);
        m_pMsgLarge->setButtonInfo(true, text("LAB_OK"), false, QString());
        m_pMsgLarge->setMode(MessageDialogBase::MSG_CHECK_BOX);
        const int result = m_pMsgLarge->exec();
        if (result == QDialog::Accepted && m_pMsgLarge->getCheckBoxModeValue()) {
            // The clock is read again, as the box may have stood open past midnight.
            settings->setResourceMsgAllowTime(nextLocalMidnightMs(QDateTime::currentMSecsSinceEpoch()));
        }
        return;
    }
    // For a hidden window the balloon carries the same line; this path leaves the silencing time
    // alone.
    m_pBalloonMsg->showMsg(line, text("LAB_SYSTEM_CONTANNT"), QString(), QString(), true, text("LAB_OK"), false,
                           QString());
}

// ---------------------------------------------------------------------------------------
// Frameless frame

void LumiscopeV4::sendScreenSize()
{
    // this-> is needed: the new variable hides the method of the same name from its own
    // initialiser on.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        LumiscopeGa::singleton()->updateScreenResolution(sizeText(screen->geometry().size()));
    }
}

void LumiscopeV4::setMaximisedButtons(bool maximised)
{
    ui->btnMaxWindow->setVisible(!maximised);
    ui->btnNormalWindow->setVisible(maximised);
    ui->btnMaxWindow_MacOs->setVisible(!maximised);
    ui->btnNormalWindow_MacOs->setVisible(maximised);
}

void LumiscopeV4::on_btnMaxWindow_clicked()
{
    showMaximized();
    setMaximisedButtons(true);
}

void LumiscopeV4::on_btnMaxWindow_MacOs_clicked()
{
    on_btnMaxWindow_clicked();
}

void LumiscopeV4::on_btnNormalWindow_clicked()
{
    showNormal();
    setMaximisedButtons(false);
}

void LumiscopeV4::on_btnNormalWindow_MacOs_clicked()
{
    on_btnNormalWindow_clicked();
}

void LumiscopeV4::showNormalWindow()
{
    // Switches the buttons and leaves the window's state alone.
    setMaximisedButtons(false);
}

void LumiscopeV4::minimiseWindow()
{
    // A frameless window is minimised through a short switch to a decorated one.
    const Qt::WindowFlags flags = windowFlags();
    setWindowFlags(flags | Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    showMinimized();
    // flags is the set from before the switch, so CustomizeWindowHint goes away again if it was
    // not in it. Changing window flags hides the window, which is why it must be shown again.
    setWindowFlags(flags | Qt::FramelessWindowHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // Shown again as minimised, not merely shown: the new flags unmap and map the window, and a
    // window manager that handles the requests late has let go of the window (withdrawn) before
    // it reads the iconify request, so only the map's own initial state keeps it minimised.
    showMinimized();
}

void LumiscopeV4::on_btnMinWIndow_clicked()
{
    minimiseWindow();
}

void LumiscopeV4::on_btnMinWIndow_MacOs_clicked()
{
    minimiseWindow();
}

void LumiscopeV4::on_btnCloseWindow_clicked()
{
    closeEvent(nullptr);
}

void LumiscopeV4::on_btnCloseWindow_MacOs_clicked()
{
    closeEvent(nullptr);
}

// Keeps a maximised window maximised across a minimise and restore. Going down from maximised sets
// m_bMaximisedWhenMinimised. If the window system then restores to a plain state, maximised is
// still true through the spontaneous test, m_nRestoreState becomes 1 and remaximise() follows. A
// showNormal() by the program is not spontaneous, so the state becomes 2 and the window stays
// normal. -1 means nothing is pending.
bool LumiscopeV4::event(QEvent* event)
{
    bool leftMinimised = false;
    if (event->type() == QEvent::WindowStateChange) {
        updatePreviewShown();
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = windowState();
        if (!(old & Qt::WindowMinimized) && (now & Qt::WindowMinimized)) {
            // Kept from here: the window system can forget a maximised state while the window
            // is minimised (the minimise button's frame-hint switch maps the window twice, and a
            // window manager that handles the first mapping late drops the state of the second).
            m_bMaximisedWhenMinimised = (old & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
        } else if ((old & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) {
            // A spontaneous change is the window system's restore, which brings back what the
            // window was; a state the program sets itself (showNormal) is taken as it is.
            const bool maximised = now == Qt::WindowMaximized || (now & Qt::WindowFullScreen) ||
                                   (event->spontaneous() && m_bMaximisedWhenMinimised);
            m_nRestoreState = maximised ? 1 : 2;
            m_bMaximisedWhenMinimised = false;
            leftMinimised = true;
        }
    } else if (event->type() == QEvent::Show) {
        // Qt can keep "minimised" after the window manager has restored the window (its state
        // properties went missing while the window was iconified); the window's coming back
        // on screen is then the only sign of the restore.
        if (event->spontaneous() && isMinimized() && m_bMaximisedWhenMinimised && windowHandle() &&
            windowHandle()->isExposed()) {
            m_nRestoreState = 1;
        }
        // 1 is acted on and 2 simply cleared; either is used up by the first show event after the
        // restore.
        if (m_nRestoreState == 1) {
            remaximise();
        } else if (m_nRestoreState == 2) {
            m_nRestoreState = -1;
        }
    }
    // Runs between the bookkeeping and the correction: the base class has to finish with the state
    // change before remaximise() starts new ones.
    const bool handled = QMainWindow::event(event);
    // The window showed on its exposure before Qt reported the restore, so no show event follows
    // this change: the correction is made now.
    if (leftMinimised && m_nRestoreState == 1) {
        remaximise();
    }
    return handled;
}

// The restore correction: the window is laid out anew and maximised again.
void LumiscopeV4::remaximise()
{
    // Cleared first, because the calls below bring new show and state events back into event(),
    // which must not start the correction again.
    m_nRestoreState = -1;
    m_bMaximisedWhenMinimised = false;
    showNormal();
    // Resizing to the same size causes no resize event. Going from 1280x720 to 1281x721 and back
    // changes the size twice, and updateResize lays the window out anew.
    resize(width() + 1, height() + 1);
    resize(width() - 1, height() - 1);
    showMaximized();
}

void LumiscopeV4::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    updateResize();
}

// The base class would ignore the event and let it pass on to a parent; the empty body leaves it
// accepted. Moving the window is the outline's part, in eventFilter.
void LumiscopeV4::mouseMoveEvent(QMouseEvent*) {}

void LumiscopeV4::updateResize()
{
    if (!ui || !ui->mainVLayout) {
        return;
    }
    // These parts are sized by hand, so a change of the window's size has to end up here. The side
    // bar gets what both top strips leave: a height of 720 with strips of 40 and 32 gives it 648.
    ui->mainVLayout->resize(size());
    ui->toolWidget->resize(ui->toolWidget->width(), height() - ui->topLayer->height() - ui->topLayer_2->height());
    ui->toolWidget->updateResize();
    ui->centralwidget2->resize(size());
    ui->vW->setFixedSize(size());
}

// Resizes the outline, not the window, for one mouse move. p is relative to the outline's own
// corner. When a left or top edge moves, that corner moves along, so the next p is measured from
// the new place and such a step counts from the last event, not from the press. Of the eight flags
// the first one found set decides.
void LumiscopeV4::resizeOutline(const QPoint& p)
{
    QWidget* outline = m_pDialogWindowsRect;
    const int x = p.x(), y = p.y();
    const int px = m_ptResizePressPos.x(), py = m_ptResizePressPos.y();
    const int W = outline->width(), H = outline->height();
    const int mw = m_nMinWidth, mh = m_nMinHeight;
    if (m_bResizeTopLeft) {
        // With a 1000x700 outline, a press at (3,3) and the pointer at (53,23), the corner moves
        // by (50,20) and 950x680 is left, so the right and bottom edges stay put.
        int nx = x - px, ny = y - py;
        int w = W - nx, h = H - ny;
        // At the limit the shift is recomputed from the minimum: with mw 960 the width stops at
        // 960 and nx at 40. Clamping the width alone would push the right edge outwards.
        if (w < mw) {
            w = mw;
            nx = W - mw;
        }
        if (h < mh) {
            h = mh;
            ny = H - mh;
        }
        outline->move(outline->mapToParent(QPoint(nx, ny)));
        outline->resize(w, h);
    } else if (m_bResizeTopRight) {
        const int w = std::max(x + px, mw);
        // The top edge moves by dy and the left edge stays, so the height gives up dy and only y
        // of the new position is used.
        int dy = y + py;
        int h = H - dy;
        if (h < mh) {
            h = mh;
            dy = H - mh;
        }
        outline->resize(w, h);
        outline->move(outline->pos().x(), outline->mapToParent(QPoint(w - W, dy)).y());
    } else if (m_bResizeTopMiddle) {
        const int h = H - (y - py);
        // Single edges stop here at the last accepted size, where the corners are clamped to the
        // minimum.
        if (h < mh) {
            return;
        }
        outline->resize(W, h);
        outline->move(outline->pos().x(), outline->mapToParent(QPoint(x - px, y - py)).y());
    } else if (m_bResizeMiddleLeft) {
        const int w = W - (x - px);
        if (w < mw) {
            return;
        }
        outline->resize(w, H);
        outline->move(outline->mapToParent(QPoint(x - px, y - py)).x(), outline->pos().y());
    } else if (m_bResizeMiddleRight) {
        const int w = x + px;
        if (w < mw) {
            return;
        }
        outline->resize(w, H);
    } else if (m_bResizeBottomLeft) {
        // Same idea as the top left corner, mirrored: the shift dx and the width change together
        // to hold the right edge, and the bottom just follows the pointer.
        int dx = x - px;
        int w = W - dx;
        if (w < mw) {
            w = mw;
            dx = W - mw;
        }
        const int h = std::max(y - py, mh);
        outline->resize(w, h);
        outline->move(outline->mapToParent(QPoint(dx, y - py)).x(), outline->pos().y());
    } else if (m_bResizeBottomRight) {
        outline->resize(std::max(x + px, mw), std::max(y + py, mh));
    } else if (m_bResizeBottomMiddle) {
        const int h = y - py;
        if (h < mh) {
            return;
        }
        outline->resize(W, h);
    }
}

// Returning true consumes the event, false lets the watched widget have it. The order of the steps
// matters: the double click and the window mode come before the maximised test, because they must
// also work on a maximised window, and moving and resizing come after it.
bool LumiscopeV4::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // 1. Hover on the window: leaving the preview resets the cursors it set.
    if (watched == this && (type == QEvent::HoverEnter || type == QEvent::HoverLeave || type == QEvent::HoverMove)) {
        const QPoint p = static_cast<QHoverEvent*>(event)->pos();
        if (p.x() < 1 || p.y() < 1) {
            return false;
        }
        const QPoint global = mapToGlobal(p);
        const QPoint preview = ui->screenWidget->mapToGlobal(QPoint(0, 0));
        // Compared in screen coordinates, as p belongs to the window and the preview may sit
        // deeper in the layout. restoreOverrideCursor does nothing when no override is set, so it
        // can run on each move.
        if (global.x() < preview.x() || global.x() > preview.x() + ui->screenWidget->width()
            || global.y() < preview.y() || global.y() > preview.y() + ui->screenWidget->height()) {
            QGuiApplication::restoreOverrideCursor();
        }
        return false;
    }
    // 2. Double click on the title bar.
    if (watched == ui->topLayer_2 && type == QEvent::MouseButtonDblClick) {
        if (isMaximized()) {
            setMaximisedButtons(false);
            showNormal();
        } else {
            setMaximisedButtons(true);
            showMaximized();
        }
        return true;
    }
    // 3. Window mode: presses on the preview are consumed; the right button leaves the mode.
    if (watched == ui->screenWidget && type == QEvent::MouseButtonPress && m_bNoRectMode) {
        // Whatever the button, the press stops here; the right one also brings the frame back.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            showRectUpdosnLeftRight();
        }
        return true;
    }
    // 4. A maximised window is neither moved nor resized.
    if (isMaximized()) {
        return false;
    }
    // 5.
    if (watched == ui->screenWidget) {
        if (m_bNoRectMode && type == QEvent::MouseButtonRelease) {
            m_bMoveWindow = false;
            m_bMousePressed = false;
            sendScreenSize();
        }
        return false;
    }
    // 6. The outline and the title bar.
    if (watched == m_pDialogWindowsRect || watched == ui->topLayer_2) {
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            m_bMoveWindow = true;
            m_bMousePressed = true;
            // The outline starts on top of the window and is what moves; the window keeps its
            // place until the release.
            m_pDialogWindowsRect->setGeometry(geometry());
            m_pDialogWindowsRect->show();
            m_ptMovePressPos = mouse->localPos().toPoint();
            return true;
        }
        if (type == QEvent::MouseMove && watched == m_pDialogWindowsRect) {
            const QPoint pointer = static_cast<QMouseEvent*>(event)->localPos().toPoint();
            if (m_bMoveWindow) {
                // Pressed at (100,10) with the pointer now at (130,15), the outline moves by
                // (30,5). The pointer is then at (100,10) of the outline again, ready for the next
                // step.
                m_pDialogWindowsRect->move(m_pDialogWindowsRect->mapToParent(pointer - m_ptMovePressPos));
            } else {
                resizeOutline(pointer);
            }
            return false;
        }
        if (type == QEvent::MouseButtonRelease) {
            const bool resized = m_bResizeTopLeft || m_bResizeTopRight || m_bResizeTopMiddle || m_bResizeMiddleLeft
                                 || m_bResizeMiddleRight || m_bResizeBottomLeft || m_bResizeBottomRight
                                 || m_bResizeBottomMiddle;
            if (m_bMousePressed && resized) {
                LumiscopeGa::singleton()->updateWindowSize(sizeText(size()));
            }
            m_bMousePressed = false;
            m_bMoveWindow = false;
            m_bResizeTopLeft = m_bResizeTopRight = m_bResizeTopMiddle = m_bResizeMiddleLeft = false;
            m_bResizeMiddleRight = m_bResizeBottomLeft = m_bResizeBottomRight = m_bResizeBottomMiddle = false;
            sendScreenSize();
            // A release without an outline on screen changes no geometry.
            if (m_pDialogWindowsRect->isVisible()) {
                // One change of the window's geometry, to the outline's.
                setGeometry(QRect(m_pDialogWindowsRect->pos(), m_pDialogWindowsRect->size()));
                m_pDialogWindowsRect->done(0);
            }
            return true;
        }
    }
    // 7. A press on one of the eight handles starts a resize.
    if (type == QEvent::MouseButtonPress) {
        // At most one flag is picked, so a drag works on one edge or corner. The press position is
        // kept in the handle's own coordinates.
        bool* flag = nullptr;
        if (watched == ui->topLeftRange) flag = &m_bResizeTopLeft;
        else if (watched == ui->topRightRange) flag = &m_bResizeTopRight;
        else if (watched == ui->topMiddleRange) flag = &m_bResizeTopMiddle;
        else if (watched == ui->middleLeftRange) flag = &m_bResizeMiddleLeft;
        else if (watched == ui->middleRightRange) flag = &m_bResizeMiddleRight;
        else if (watched == ui->bottonLeftRange) flag = &m_bResizeBottomLeft;
        else if (watched == ui->bottonRightRange) flag = &m_bResizeBottomRight;
        else if (watched == ui->bottonMiddleRange) flag = &m_bResizeBottomMiddle;
        if (flag) {
            m_pDialogWindowsRect->setGeometry(geometry());
            m_pDialogWindowsRect->show();
            *flag = true;
            m_ptResizePressPos = static_cast<QMouseEvent*>(event)->localPos().toPoint();
            m_bMousePressed = true;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Zoom row, window mode and source swap

int LumiscopeV4::zoomApplyCase(const SCENE_CHILD_INFO& child, int t)
{
    // The answer depends on the arguments alone. 1: correction off. Correction mode on: 2 once
    // detected, else 3 with the keystone panel open and 4 without. Mode off: 5 once done, else 6
    // with the panel and 7 without. The mode is tested before done, so a child with both set gets
    // 2, 3 or 4. The slider's handler treats 1, 4 and 7 alike.
    const bool cornerPanel = t == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2;
    if (!child.bKeystoneCorrectionEnableV2) {
        return 1;
    }
    if (child.bKeystoneCorrectionModeV2) {
        if (child.bKeystoneCorrectionIsDetectedV2) {
            return 2;
        }
        return cornerPanel ? 3 : 4;
    }
    if (child.bKeystoneCorrectionIsDoneV2) {
        return 5;
    }
    return cornerPanel ? 6 : 7;
}

// Gives the zoom the slider should show. The preset wins over keystone correction. With correction
// on, mode off and not done, the keystone panel shows the zoom from before completion and other
// panels the plain zoom; in the mode, outside that panel and with nothing detected, it is a flat
// 100.
int LumiscopeV4::zoomResyncTarget(const SCENE_CHILD_INFO& child, int t, int presetZoom)
{
    const bool cornerPanel = t == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2;
    if (child.bEptzOn) {
        return presetZoom;
    }
    if (!child.bKeystoneCorrectionEnableV2) {
        return child.nEptzOrginalZoomSize;
    }
    if (child.bKeystoneCorrectionModeV2) {
        if (cornerPanel) {
            return child.nKeystoneCorrectionV2BeforeDoneZoomSize;
        }
        return child.bKeystoneCorrectionIsDetectedV2 ? child.nKeystoneCorrectionV2ZoomSize : 100;
    }
    if (child.bKeystoneCorrectionIsDoneV2) {
        return child.nKeystoneCorrectionV2ZoomSize;
    }
    return cornerPanel ? child.nKeystoneCorrectionV2BeforeDoneZoomSize : child.nEptzOrginalZoomSize;
}

void LumiscopeV4::on_zoomSlider_valueChanged(int value)
{
#ifdef LUMI_APP_REMOTE_CONTROL
    if (WebsocketManager* remote = WebsocketManager::existing()) {
        remote->updateUiZoomSliderValue(value);
    }
#else
    LOG(DEBUG) << "the remote control server is not part of this build: zoom " << value << " not reported";
#endif
    // Comes after the report above, so in a build with remote control a resync is still reported
    // though not applied to the child.
    if (m_bUpdatingZoomSlider) {
        return;
    }
    SCENE_CHILD_INFO child;
    const bool selected = graph()->currentChildInfo(child);
    // While dragging, 86 to 114 snaps to 100. The inner setValue calls this handler again with
    // 100; the slider then stands at 100, the test fails, and that inner call applies the zoom.
    if (m_bZoomSliderPressed && ui->zoomSlider->value() != 100 && std::abs(value - 100) < 15) {
        ui->zoomSlider->setValue(100);
        return;
    }
    // Before a profile's scene is loaded (the side bar checks its first button while the window
    // is built) no child is selected: there is nothing to zoom, and a child without an id has
    // no settings to store the zoom in.
    if (!selected || child.strChildId.isEmpty()) {
        return;
    }
    const int t = getCurrentFunctionControllSelectedType();
    SceneShellCalls* calls = SceneShellCalls::instance();
    switch (zoomApplyCase(child, t)) {
    case 2:
        calls->updateEptzAutoKeystoneCorrection(child.strChildId, value);
        break;
    case 3:
        calls->updateEptzAutoKeystoneCorrection(child.strChildId, -1);
        break;
    case 5:
        calls->setEptzSliderZoom(child, value, t, false);
        calls->setKeystoneSliderZoomAfterDone(child, value);
        break;
    case 6:
        // The slider's value is not used: until the correction is done the zoom is held at 100,
        // and the keystone rectangle is updated.
        calls->setEptzSliderZoom(child, 100, WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2, false);
        emit updateKeystoneRect();
        break;
    default: // 1, 4, 7
        calls->setEptzSliderZoom(child, value, t, false);
        break;
    }
}

void LumiscopeV4::applyZoomValue(int value)
{
    // The handler has to run even when the slider is already there, and setValue stays silent
    // then.
    if (ui->zoomSlider->value() == value) {
        on_zoomSlider_valueChanged(value);
    }
    ui->zoomSlider->setValue(value);
}

void LumiscopeV4::updateZoomSliderPos()
{
    SCENE_CHILD_INFO child;
    const bool selected = graph()->currentChildInfo(child) && !child.strChildId.isEmpty();
    const int t = getCurrentFunctionControllSelectedType();
    int preset = 0;
    if (child.bEptzOn
        && !SceneShellCalls::instance()->getEptzCurrentProfileEptzInfo(child.strChildId, true,
                                                                      graph()->currentSceneIndex(),
                                                                      child.nEptzSelectedIndex, &preset)) {
        preset = 0;
    }
    // Goes through the slider's handler, so the zoom is applied to the child as well, unless
    // m_bUpdatingZoomSlider is set.
    applyZoomValue(zoomResyncTarget(child, t, preset));

    // The mode decides which flag counts: with it on, detection; with it off, completion.
    const bool unfinished = child.bKeystoneCorrectionModeV2 ? !child.bKeystoneCorrectionIsDetectedV2
                                                            : !child.bKeystoneCorrectionIsDoneV2;
    if (t == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2 && child.bKeystoneCorrectionEnableV2 && unfinished) {
        ui->zoomRectWidget->setEnabled(false);
        ui->horizontalWidgetRightTop->setEnabled(false);
        SceneShellCalls::instance()->showTargetDisplayOnly(false, child.strChildId);
        graph()->stopDrawPositionRect();
        // Returning here keeps the blocks below from enabling the zoom row again.
        return;
    }
    // Eptz with a mode other than 0 takes the zoom row away from the user; in the other cases it
    // comes back, also after the branch above disabled it.
    if (!child.bEptzOn || child.nEptzMode == 0) {
        ui->dragModePushButton->setEnabled(true);
        ui->zoomRectWidget->setEnabled(true);
        ui->horizontalWidgetRightTop->setEnabled(true);
        SceneShellCalls::instance()->showTargetDisplayOnly(true, QString());
    } else {
        ui->zoomRectWidget->setEnabled(false);
        ui->dragModePushButton->setChecked(false);
        ui->dragModePushButton->setEnabled(false);
    }
    if (t != WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2 && t != WidgetFunctionBtn::FUNC_BTN_EPTZ) {
        if (selected) {
            graph()->updateSceneChildPosition(child.strChildId, child.fPosX, child.fPosY, child.fWidth,
                                              child.fHeight, child.fZoomSize);
        }
    } else {
        graph()->stopDrawPositionRect();
    }
}

void LumiscopeV4::onZoomValueChanged(int nValue)
{
    // Unlike applyZoomValue, an unchanged value triggers nothing here.
    ui->zoomSlider->setValue(nValue);
}

void LumiscopeV4::stepZoom(int direction)
{
    QSlider* slider = ui->zoomSlider;
    // Held inside the slider's range: at the maximum a further step up gives the maximum again.
    // The snap to 100 needs a pressed slider, so single steps can stop just beside it.
    const int next = qBound(slider->minimum(), slider->value() + direction * slider->singleStep(), slider->maximum());
    applyZoomValue(next);
}

void LumiscopeV4::addZoomValue()
{
    stepZoom(+1);
}

void LumiscopeV4::substractZoomValue()
{
    stepZoom(-1);
}

void LumiscopeV4::on_btnRectAdd_pressed()
{
    // The timer repeats until the release, about 30 steps a second, with the first after 33 ms.
    m_pTimerZoomAdd->start(33);
}

void LumiscopeV4::on_btnRectAdd_released()
{
    m_pTimerZoomAdd->stop();
}

void LumiscopeV4::on_btnRectSubstract_pressed()
{
    m_pTimerZoomSubstract->start(33);
}

void LumiscopeV4::on_btnRectSubstract_released()
{
    m_pTimerZoomSubstract->stop();
}

void LumiscopeV4::on_zoomSlider_sliderPressed()
{
    // While this is set the value handler snaps near 100. Zoom reports are held back too, and the
    // release sends one final value.
    m_bZoomSliderPressed = true;
    graph()->setAllowGaZoomSize(false);
}

void LumiscopeV4::on_zoomSlider_sliderReleased()
{
    m_bZoomSliderPressed = false;
    graph()->setAllowGaZoomSize(true);
    SceneShellCalls::instance()->sendGaZoomSize(ui->zoomSlider->value());
}

QList<QWidget*> LumiscopeV4::windowModeWidgets() const
{
    return {ui->topLayer, ui->topLayerLine, ui->topLayer_2, ui->topW,
            ui->buttonW, ui->toolWidget,    ui->middleLeftRange, ui->middleRightRange};
}

void LumiscopeV4::on_hideRectyPushButton_clicked()
{
    if (m_bNoRectMode) {
        return;
    }
    m_bNoRectMode = true;
    graph()->setWindowMode(true);
    // Sizes before the hidden parts are laid out again.
    const int windowWidth = width();
    const int windowHeight = height();
    const int previewHeight = ui->screenWidget->height();
    const QPoint global = mapToGlobal(ui->screenWidget->pos());
    for (QWidget* widget : windowModeWidgets()) {
        widget->hide();
    }
    ui->screenWidget->setFocus(Qt::OtherFocusReason);
    graph()->stopDrawPositionRect();
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("Btn_NoRectMode"));
    m_pToastNoRectMode->updateSize();
    const QSize hint = m_pToastNoRectMode->size();
    const int x = int((windowWidth - hint.width()) * 0.5 + global.x());
    // Window height 700, preview height 600 and a toast 80 high give 700 - 300 - 80 - 15 = 305
    // below global.y().
    const int y = int(windowHeight - previewHeight * 0.5 - hint.height() + global.y() - 15);
    m_pToasts->present(m_pToastNoRectMode, QPoint(x, y));
    activateWindow();
}

void LumiscopeV4::showRectUpdosnLeftRight()
{
    if (!m_bNoRectMode) {
        return;
    }
    m_bNoRectMode = false;
    graph()->setWindowMode(false);
    for (QWidget* widget : windowModeWidgets()) {
        if (widget->isHidden()) {
            widget->show();
        }
    }
    m_pToastNoRectMode->hide();
    SCENE_CHILD_INFO child;
    // Entering the mode stopped the position rectangle, so the selected child's position is sent
    // again.
    if (graph()->currentChildInfo(child)) {
        graph()->updateSceneChildPosition(child.strChildId, child.fPosX, child.fPosY, child.fWidth, child.fHeight,
                                          child.fZoomSize);
    }
    ui->toolWidget->updateDescriptionInfo();
}

void LumiscopeV4::on_exchangeSourcePushButton_clicked()
{
    swapSource();
}

void LumiscopeV4::swapSource()
{
    // The disabled button stops further clicks, this flag other callers that come in while a swap
    // is under way.
    if (m_bSwapping) {
        return;
    }
    const int scene = graph()->currentSceneIndex();
    if (scene < 0) {
        return;
    }
    const QVector<SCENE_INFO> scenes = graph()->sceneInfo();
    // Scene index and scene list come from two calls, so the index is checked against the list;
    // the swap is defined for two children.
    if (scene >= scenes.size() || scenes.at(scene).childList.size() != 2) {
        return;
    }
    ui->exchangeSourcePushButton->setEnabled(false);
    m_bSwapping = true;
    SCENE_CHILD_INFO child;
    if (graph()->currentChildInfo(child)) {
        const QVector<SCENE_CHILD_INFO>& children = scenes.at(scene).childList;
        // With children A and B and A selected, the copy gets B's id and keeps the rest of A's
        // settings; the graph then changes the scene from this record.
        child.strChildId = child.strChildId == children.at(0).strChildId ? children.at(1).strChildId
                                                                         : children.at(0).strChildId;
        graph()->changeCurrentSceneChildDevice(child);
    }
    // Reached with or without a selected child, so the button does not stay disabled.
    m_bSwapping = false;
    ui->exchangeSourcePushButton->setEnabled(true);
}
