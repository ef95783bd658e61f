/*
 * Owns the main window and the tray icon and runs the path from a request to show the window to a
 * running graph. Tray clicks lead to showMainWindow(), which sizes the window once, calls initUi()
 * for the camera permission and the graph, and then shows or hides the window by its result. The
 * preview graph can also ask for initUi() through a queued signal, without the showing. Leaving
 * goes through quitApplication(), which must stop the worker thread before the event loop ends.
 */
#include "TrayIconController.h"

#include "AppLog.h"
#include "AudioController.h"
#include "MessageDialog.h"
#include "GlobalSettingController.h"
#include "LumiscopeGa.h"
#include "LumiscopeV4.h"
#include "PreviewGraph.h"
#include "ProcessSingleton.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDesktopWidget>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QScreen>

#include <exception>

namespace {

// A text of the "TrayIconController" translation context; the English text while no
// translation of the id is installed.
QString trayText(const char* id, const char* english)
{
    // translate() returns the id itself when it finds no translation, so equality with the id
    // marks a missing text.
    const QString text = QCoreApplication::translate("TrayIconController", id);
    return text == QLatin1String(id) ? QString::fromUtf8(english) : text;
}

void sendClick(const QString& name)
{
    try {
        LumiscopeGa::singleton()->sendClickEvent(name);
    } catch (...) {
        // Analytics never stop the program.
    }
}

} // namespace

TrayIconController* TrayIconController::singleton()
{
    // The constructor is private; the lambda may call it because it is written inside a member
    // function.
    return processSingleton<TrayIconController>([] { return new TrayIconController(); });
}

QRect TrayIconController::firstShowGeometry(int screenWidth, int screenHeight, double dpi)
{
    // The size scaled by dpi / 96 picks the case, but the centring uses the unscaled size.
    // 3840x2160 at 96 dpi gives 1604x904 at (1118, 628). 1600x900 at 120 dpi counts as 2000x1125
    // and gives 1366x768 at (117, 66). Exactly 2560x1440 at 96 dpi falls into the second case,
    // since the first comparison is strict.
    const double w = screenWidth * dpi / 96.0;
    const double h = screenHeight * dpi / 96.0;
    if (w > 2560 && h > 1440) {
        return QRect((screenWidth - 1604) / 2, (screenHeight - 904) / 2, 1604, 904);
    }
    if (w >= 1920 && h >= 1080) {
        return QRect((screenWidth - 1366) / 2, (screenHeight - 768) / 2, 1366, 768);
    }
    // A default QRect is invalid, which showMainWindow() takes as "leave size and position alone".
    return QRect();
}

TrayIconController::TrayIconController() : QMainWindow(nullptr)
{
    m_pMainWindow = new LumiscopeV4(nullptr); // never deleted
    createTrayIcon();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_pTrayIcon->show();
    } else {
        LOG(WARNING) << "no system tray: the program is reached through its window and a second start";
    }
    LumiscopeV4::singleton(m_pMainWindow);

    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect geometry = screen->geometry();
        const QString resolution = QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height());
        LumiscopeGa::singleton()->updateScreenResolution(resolution);
        qInfo() << "TrayIconController" << "[GA Info][ScreenResolution]" << resolution;
    }

    // A plain QThread: it runs just an event loop until quitApplication() asks it to quit.
    m_workerThread.start(QThread::InheritPriority);

    // Queued because initUi() can sit in a modal dialog, which must not happen inside the
    // emitter's call.
    connect(PreviewGraph::instance(), &PreviewGraph::initUi, this, &TrayIconController::onInitUi, Qt::QueuedConnection);

    // onCloseClick() sets this state to 1 and sends no event itself. The event goes out here when
    // a 1 is found, and the reset keeps it from being counted again.
    if (GlobalSettingController::singleton()->getTrayIconCloseState() == 1) {
        sendClick(QStringLiteral("TrayIcon_Close"));
        GlobalSettingController::singleton()->setTrayIconCloseState(0);
    }

    // Connected once, so the main window must have created m_pMsgPrivacy by the end of its own
    // constructor.
    connect(m_pMainWindow->m_pMsgPrivacy, &MessageDialog::leftButtonClicked, this,
            &TrayIconController::onPrivacySettingClicked);
    // Lets the checker close the dialog that initUi() is waiting on, without a click by the user.
    connect(&m_privacyChecker, &Privacychecker::privacyEnabled, m_pMainWindow->m_pMsgPrivacy,
            &MessageDialog::onCloseDialog);
}

void TrayIconController::createActions()
{
    // The "&" makes the first letter the menu entry's keyboard mnemonic.
    m_pOpenAction = new QAction(QStringLiteral("&") + trayText("LAB_ENABLE", "Enable"), this);
    connect(m_pOpenAction, &QAction::triggered, this, &TrayIconController::onOpenClick);
    m_pCloseAction = new QAction(QStringLiteral("&") + trayText("LAB_BTN_CLOSE", "Close"), this);
    connect(m_pCloseAction, &QAction::triggered, this, &TrayIconController::onCloseClick);
}

void TrayIconController::createTrayIcon()
{
    createActions();
    m_pTrayMenu = new QMenu(); // no parent: a tray menu is a top-level popup; never deleted
    m_pTrayMenu->addAction(m_pOpenAction);
    m_pTrayMenu->addAction(m_pCloseAction);
    m_pTrayIcon = new QSystemTrayIcon(this);
    m_pTrayIcon->setToolTip(QStringLiteral("Tessaline Lumiscope 4"));
    m_pTrayIcon->setContextMenu(m_pTrayMenu);
    m_pTrayIcon->setIcon(QIcon(QStringLiteral(":/Resource/Skin00/UIKit/app_lumiscope_icon.png")));
    connect(m_pTrayIcon, &QSystemTrayIcon::messageClicked, this, &TrayIconController::trayIconClicked);
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &TrayIconController::trayIconActivated);
}

void TrayIconController::showMainWindow()
{
    LOG(INFO) << "+";
    // initUi() may run a dialog's event loop, in which another tray click can arrive here. The
    // flag stops that nested call from starting the sequence again; it just raises the window.
    if (m_bIsIniting || !m_pMainWindow->isHide()) {
        LOG(INFO) << "-, bIsIniting";
        m_pMainWindow->raiseToTop();
        return;
    }
    m_bIsIniting = true;
    try {
        if (m_bFirstShow) {
            const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const double dpi = screen->logicalDotsPerInchX();
                const QRect geometry = screen->geometry();
                qInfo() << "showMainWindow" << geometry << 96.0 / dpi;
                const QRect target = firstShowGeometry(geometry.width(), geometry.height(), dpi);
                if (target.isValid()) {
                    m_pMainWindow->resize(target.size());
                    m_pMainWindow->move(target.topLeft());
                }
            }
            m_bFirstShow = false;
        }
        // Set before show(), which delivers its show event at once. The brief show and hide create
        // the native window before initUi() works with it.
        m_pMainWindow->m_bIgnoreNextShowEvent = true;
        m_pMainWindow->show();
        m_pMainWindow->hide();
        if (!initUi()) {
            m_pMainWindow->showMinimized();
            m_pMainWindow->hide();
        } else if (m_pMainWindow->isMaximized()) {
            m_pMainWindow->showNormal();
            m_pMainWindow->resize(width() + 1, height() + 1);
            m_pMainWindow->resize(width() - 1, height() - 1);
            m_pMainWindow->showMaximized();
        } else {
            // Maximised then normal, as the window managers need to place a frameless window.
            m_pMainWindow->showMaximized();
            m_pMainWindow->showNormal();
        }
    } catch (const std::exception& e) {
        LOG(ERR) << "exception! " << e.what();
    } catch (...) {
        LOG(ERR) << "exception!";
    }
    // Reached after an exception too, as both handlers above fall through to it. If the flag
    // stayed true, later requests would only raise the window.
    m_bIsIniting = false;
    LOG(INFO) << "-";
}

// Returns false only when the camera is still refused after the dialog; the graph is then not
// started. Can be called again later to retry.
bool TrayIconController::initUi()
{
    LOG(INFO) << "+";
    // Read before the call below, so the extra show and hide happen only when the window was not
    // yet initialised.
    const bool wasInitialised = m_pMainWindow->isInitUi();
    m_pMainWindow->initUi();
    if (!wasInitialised) {
        m_pMainWindow->show();
        m_pMainWindow->hide();
    }
    bool cameraAllowed = m_privacyChecker.isCameraPrivacyEnable();
    LOG(INFO) << "bIsCameraPrivacyEnable = " << (cameraAllowed ? 1 : 0);
    if (!cameraAllowed) {
        // The checker works while exec() blocks here in its own event loop. The dialog ends by the
        // user or by the checker's signal, and its closing does not say which, so the permission
        // is asked again afterwards.
        m_privacyChecker.start();
        m_pMainWindow->m_pMsgPrivacy->exec();
        m_privacyChecker.stop();
        // Waits for the checker to finish, so that it is idle before a later call starts it again.
        m_privacyChecker.wait();
        if (!m_privacyChecker.isCameraPrivacyEnable()) {
            LOG(INFO) << "- camera still refused";
            return false;
        }
        // Permission has just been granted, so the devices are scanned again before initGraph()
        // below.
        PreviewGraph::instance()->rescanDevices();
    }
    // Set only once the camera is allowed, and before the graph starts; the refused path has
    // already returned.
    m_pMainWindow->m_bStartupDone = true;
    m_pMainWindow->initGraph();
    LOG(INFO) << "-";
    return true;
}

void TrayIconController::onInitUi()
{
    LOG(INFO) << "+";
    // The result is dropped: unlike showMainWindow(), a refusal here does not change whether the
    // window is shown.
    initUi();
    LOG(INFO) << "-";
}

void TrayIconController::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        // onOpenClick() sends its own event, so a double click reports both "TrayIcon_Open" and
        // "TrayIcon_DoubleClick_Open".
        onOpenClick();
        sendClick(QStringLiteral("TrayIcon_DoubleClick_Open"));
        break;
    case QSystemTrayIcon::Context:
        m_pTrayMenu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void TrayIconController::trayIconClicked() {}

void TrayIconController::onOpenClick()
{
    LOG(INFO) << "+";
    sendClick(QStringLiteral("TrayIcon_Open"));
    showMainWindow();
    LOG(INFO) << "-";
}

void TrayIconController::onCloseClick()
{
    LOG(INFO) << "+";
    // Stored before quitting, for the constructor to report. A caller that goes straight to
    // quitApplication() leaves the state alone, so only the tray's Close is counted.
    GlobalSettingController::singleton()->setTrayIconCloseState(1);
    quitApplication();
}

void TrayIconController::quitApplication()
{
    LOG(INFO) << "+";
    AudioController::DeleteAudioController();
    // An idle event loop ends at once when asked; no need to kill the thread.
    m_workerThread.quit();
    // Has no time limit, so quit() must come first. The thread must also have ended before its
    // QThread member is destroyed, as Qt aborts the program otherwise.
    m_workerThread.wait();
    QCoreApplication::quit();
}

void TrayIconController::onPrivacySettingClicked()
{
    m_privacyChecker.showPrivacySetting();
}

void TrayIconController::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event to top-level widgets when a translator is installed or removed. The
    // actions keep the text they were given, so it has to be set anew.
    if (event->type() == QEvent::LanguageChange) {
        m_pOpenAction->setText(QStringLiteral("&") + trayText("LAB_FILTER_ENABLE", "Enable"));
        m_pCloseAction->setText(QStringLiteral("&") + trayText("LAB_BTN_CLOSE", "Close"));
    }
}
