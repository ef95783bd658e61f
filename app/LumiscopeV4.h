// LumiscopeV4: the application's one main window, frameless, drawing its own frame. From top
// to bottom: the title bar (window buttons on the left, the title in the middle), the tool bar
// (logo, device tabs, zoom row, tool buttons) and the function side bar beside the preview,
// into whose native window the engine renders the scene. Thin handles along the edges resize
// it through a translucent outline.
//
// It decides when the graph runs (devices arriving and leaving, closing to the tray, sleep and
// wake-up) and publishes its state with mainUiStateChanged; it owns the shared message boxes,
// toasts and the resource watchdog; it drives the zoom slider, the window mode and the source
// swap. The constructor builds the objects and the connections that exist from the start;
// initUi finishes the window once. Other classes reach it through singleton().
#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPoint>

#include <atomic>
#include <memory>

#include "MainUiState.h"
#include "SceneChildInfo.h"
#include "WorkerThread.h"

class DialogBalloonMsg;
class DialogToast;
class DialogMsgForNoRectWindowMode;
class DialogMsgForSnapshot;
class DialogVideoControl;
class DialogWindowsRect;
class MessageDialog;
class MessageDialogLarge;
class PanelShellCalls;
class PreviewGraph;
class QButtonGroup;
class QTimer;
class ToastPresenter;

namespace Ui {
class LumiscopeV4;
}

class LumiscopeV4 : public QMainWindow {
    Q_OBJECT
public:
    explicit LumiscopeV4(QWidget* parent = nullptr);
    ~LumiscopeV4() override;

    // The process-wide main window: set with a non-null argument, read with null.
    static LumiscopeV4* singleton(LumiscopeV4* window = nullptr);

    // ---- Shell ----
    void initUi();
    bool isInitUi() const { return m_bInitUi; }
    void reloadStyle(QString skin);
    void updateFontSizeForMac();
    void raiseToTop();
    void updateHotKeyInfo();
    int getCurrentFunctionControllSelectedType() const;
    QWidget* getScreenWidget() const;
    QString currentSkin() const { return m_strSkin; }
    Ui::LumiscopeV4* form() const { return ui; }

    // ---- Graph and devices ----
    void initGraph();
    void uninitGraph();
    void updateNodeviceUiState();
    bool isHide() const { return isHidden(); }
    MAIN_UI_STATE mainUiState() const { return m_nMainUiState; }
    bool isGraphInitialised() const { return m_bInitGraph; }
    static constexpr int kRestartDelayMs = 3000;   // wake-up notice to the restart
    static constexpr int kUnplugCheckDelayMs = 5000; // a delayed device's removal takes effect
    static constexpr int kArrivalDelayMs = 7000;   // a delayed device's arrival is handled

    // ---- Messages ----
    void resetMsgBox();
    // Creates the member log-in window and, when the member stays logged in, renews the
    // stored log-in (waiting up to kLogInCheckWaitMs for the member service).
    void showLogin();
    static constexpr int kLogInCheckWaitMs = 5000;
    void showElf();
    void snapShot();
    // The first line of the resource warning, "CPU used 87% may cause system instability".
    static QString resourceWarningLine(const QString& type, int percent);
    // The start of the day after `now` (local time), in milliseconds since the epoch.
    static qint64 nextLocalMidnightMs(qint64 nowMs);

    // ---- Frame ----
    void updateResize();
    void showNormalWindow();

    // ---- Zoom, window mode, swap ----
    void updateZoomSliderPos();
    void showRectUpdosnLeftRight();
    void swapSource();
    // Which scene-manager call a zoom value takes for the child, 1 to 7 (see applyZoom).
    static int zoomApplyCase(const SCENE_CHILD_INFO& child, int functionType);
    // The slider target of a re-synchronisation; presetZoom is used when EPTZ is on.
    static int zoomResyncTarget(const SCENE_CHILD_INFO& child, int functionType, int presetZoom);
    // The widgets the window mode hides, in the order it hides them.
    QList<QWidget*> windowModeWidgets() const;

    // ---- Shared members ----
    std::atomic<bool> m_bUpdatingZoomSlider{false};
    MessageDialog* m_pMsgNetworkError = nullptr;
    MessageDialog* m_pMsgServerError = nullptr;
    MessageDialog* m_pMsgAddProfile = nullptr;
    MessageDialog* m_pMsgRenameProfile = nullptr;
    MessageDialog* m_pMsgDeleteProfile = nullptr;
    MessageDialog* m_pMsgPrivacy = nullptr;
    MessageDialogLarge* m_pMsgLarge = nullptr;
    DialogBalloonMsg* m_pBalloonMsg = nullptr;
    WorkerThread m_workerThread;
    bool m_bIgnoreNextShowEvent = true;
    std::atomic<bool> m_bNoRectMode{false};
    std::atomic<bool> m_bStartupDone{false};
    DialogVideoControl* m_pDialogVideoControl = nullptr;
    DialogMsgForNoRectWindowMode* m_pToastNoRectMode = nullptr;
    DialogMsgForSnapshot* m_pToastSnapshot = nullptr;
    DialogToast* m_pToastHotKey = nullptr;
    DialogWindowsRect* m_pDialogWindowsRect = nullptr;
    std::unique_ptr<PanelShellCalls> m_panelShellCalls;

signals:
    void mainUiStateChanged(MAIN_UI_STATE nState);
    void updateKeystoneRect();

public slots:
    void showResourceWarningMessage(QString strType, int persent);
    void hotKeyNotEffectMsg(int nFuncBtnType);
    // The window's close handling; the close buttons call it with no event.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onDeviceInsert(QString strDeviceId);
    void onDeviceRemove(QString strDeviceId);
    void on_capturePushButton_clicked();
    void onTakeSnapshot();
    void onSystemSuspend();
    void onSystemWakeup();
    void onSystemWakeupSleep();
    void onGraphRun();
    void on_videoSettingPushButton_clicked();
    void onUiDeviceTabUpdated();
    void onUiDeviceTabCurrentChanged(int index);
    void on_btnMaxWindow_clicked();
    void on_btnMinWIndow_clicked();
    void on_btnNormalWindow_clicked();
    void on_btnCloseWindow_clicked();
    void substractZoomValue();
    void addZoomValue();
    void on_btnRectAdd_pressed();
    void on_btnRectAdd_released();
    void on_btnRectSubstract_pressed();
    void on_btnRectSubstract_released();
    void on_zoomSlider_valueChanged(int value);
    void on_zoomSlider_sliderPressed();
    void on_zoomSlider_sliderReleased();
    void on_btnLogo_clicked();
    void on_exchangeSourcePushButton_clicked();
    void on_hideRectyPushButton_clicked();
    void on_btnMinWIndow_MacOs_clicked();
    void on_btnMaxWindow_MacOs_clicked();
    void on_btnNormalWindow_MacOs_clicked();
    void on_btnCloseWindow_MacOs_clicked();
    void onZoomValueChanged(int nValue);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Tells the graph whether the preview can be seen (shown and not minimised).
    void updatePreviewShown();
    void changeEvent(QEvent* event) override;

private:
    PreviewGraph* graph() const;
    void publishState(MAIN_UI_STATE state);
    void enterNoDeviceState();
    void applyZoomValue(int value);
    void stepZoom(int direction);
    QPoint toastPosition(const QWidget* toast) const;
    void sendScreenSize();
    void resizeOutline(const QPoint& pointer);
    void setMaximisedButtons(bool maximised);
    void minimiseWindow();
    void remaximise();

    Ui::LumiscopeV4* ui = nullptr;
    QString m_strSkin = QStringLiteral("Skin00");
    MAIN_UI_STATE m_nMainUiState = MAIN_UI_STATE_NO_DEVICE;
    bool m_bInitGraph = false;
    bool m_bInitUi = false;
    QButtonGroup* m_pDragModeGroup = nullptr;
    ToastPresenter* m_pToasts = nullptr;
    QMap<QString, QWidget*> m_mapDeviceTab;

    // Frame state: the window's event filter reads and writes it, on the GUI thread only.
    bool m_bMousePressed = false;
    bool m_bMoveWindow = false;
    bool m_bResizeTopLeft = false;
    bool m_bResizeTopRight = false;
    bool m_bResizeTopMiddle = false;
    bool m_bResizeMiddleLeft = false;
    bool m_bResizeMiddleRight = false;
    bool m_bResizeBottomLeft = false;
    bool m_bResizeBottomRight = false;
    bool m_bResizeBottomMiddle = false;
    QPoint m_ptMovePressPos;
    QPoint m_ptResizePressPos;
    int m_nMinWidth = 1000;
    int m_nMinHeight = 1000;
    int m_nRestoreState = -1;
    // The window was maximised (or full screen) when it was last minimised.
    bool m_bMaximisedWhenMinimised = false;

    QTimer* m_pTimerZoomAdd = nullptr;
    QTimer* m_pTimerZoomSubstract = nullptr;
    // Rebuilds the device tabs once for a burst of needUpdateTool (one per state change).
    QTimer* m_pTabUpdateTimer = nullptr;
    bool m_bZoomSliderPressed = false;
    bool m_bSwapping = false;
};
