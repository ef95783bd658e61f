// The process-wide owner of the main window and of the tray icon. It creates the main window,
// puts the program's icon with an open and a close entry into the system tray (a
// StatusNotifierItem where a watcher runs, an X11 tray icon otherwise), and shows the main
// window on request: the first time sized to the screen, each time after the camera
// permission flow and with the graph started. Closing from the tray menu ends the program.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSystemTrayIcon>
#include <QThread>

#include "Privacychecker.h"

class LumiscopeV4;
class QAction;
class QMenu;

class TrayIconController : public QMainWindow {
    Q_OBJECT
public:
    static TrayIconController* singleton();

    void showMainWindow();
    bool initUi();

    LumiscopeV4* mainWindow() const { return m_pMainWindow; }
    QSystemTrayIcon* trayIcon() const { return m_pTrayIcon; }
    QAction* openAction() const { return m_pOpenAction; }
    QAction* closeAction() const { return m_pCloseAction; }
    bool isIniting() const { return m_bIsIniting; }

    // The first show's window geometry for a screen of W x H at `dpi`: 1604x904 above
    // 2560x1440, 1366x768 from 1920x1080, centred; an invalid rectangle leaves the window as
    // it is.
    static QRect firstShowGeometry(int screenWidth, int screenHeight, double dpi);

public slots:
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void trayIconClicked();
    void onOpenClick();
    void onCloseClick();
    // Ends the program in order (the tray's Close and a termination signal): the audio
    // controller and the worker thread go, then the event loop ends.
    void quitApplication();
    void onInitUi();
    void onPrivacySettingClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    TrayIconController();
    void createActions();
    void createTrayIcon();

    QMenu* m_pTrayMenu = nullptr;
    QAction* m_pOpenAction = nullptr;
    QAction* m_pCloseAction = nullptr;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    LumiscopeV4* m_pMainWindow = nullptr;
    bool m_bIsIniting = false;
    QThread m_workerThread;
    bool m_bFirstShow = true;
    Privacychecker m_privacyChecker;
};
