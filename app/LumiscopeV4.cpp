#include "LumiscopeV4.h"

#include "AppLog.h"
#include "CameraPrivacyDialog.h"
#include "PreviewGraph.h"
#include "SystemStateMonitor.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

LumiscopeV4::LumiscopeV4(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LumiscopeV4"));
    setWindowTitle(QStringLiteral("Tessaline Lumiscope 4"));
    resize(1140, 640);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pPreview = new QWidget(central);
    m_pPreview->setObjectName(QStringLiteral("screenWidget"));
    m_pPreview->setFocusPolicy(Qt::ClickFocus);
    m_pPreview->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));
    m_pPreview->setAttribute(Qt::WA_NativeWindow);
    layout->addWidget(m_pPreview);
    setCentralWidget(central);

    m_pMsgPrivacy = new CameraPrivacyDialog(this);

    graph()->createVirtualDevice();

    SystemStateMonitor* monitor = SystemStateMonitor::singleton();
    connect(monitor, &SystemStateMonitor::systemSuspend, this, &LumiscopeV4::onSystemSuspend, Qt::QueuedConnection);
    connect(monitor, &SystemStateMonitor::systemWakeup, this, &LumiscopeV4::onSystemWakeup, Qt::QueuedConnection);
}

LumiscopeV4* LumiscopeV4::singleton(LumiscopeV4* window)
{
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

void LumiscopeV4::initUi()
{
    if (m_bInitUi) {
        return;
    }
    m_bInitUi = true;
}

void LumiscopeV4::raiseToTop()
{
    if (isHidden()) {
        return;
    }
    // Briefly on top of every window, so that the window manager lets it come forward.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    raise();
    activateWindow();
}

void LumiscopeV4::initGraph()
{
    if (!graph()->hasCaptureDevices()) {
        LOG(WARNING) << "no capture device: the preview stays empty";
        return;
    }
    if (graph()->isGraphRunning()) {
        return;
    }
    if (!graph()->startGraph(m_pPreview)) {
        LOG(ERR) << "startGraph fail!";
    }
}

void LumiscopeV4::onSystemSuspend()
{
    LOG(INFO) << "system suspend: stopping the graph";
    graph()->stopGraph();
}

void LumiscopeV4::onSystemWakeup()
{
    LOG(INFO) << "system wake-up";
    QTimer::singleShot(kRestartDelayMs, this, [this] {
        if (!m_bStartupDone || isHidden()) {
            return; // the next show starts the graph
        }
        if (graph()->hasCaptureDevices()) {
            initGraph();
        }
    });
}

void LumiscopeV4::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
    graph()->stopGraph();
}

void LumiscopeV4::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_bIgnoreNextShowEvent) {
        m_bIgnoreNextShowEvent = false;
    }
}
