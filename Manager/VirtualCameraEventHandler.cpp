#include "VirtualCameraEventHandler.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include "MacDeviceManager.h" // the engine's virtual camera service (Medora::Lumiscope::DeviceManager)
#include "SceneManager.h"

Q_LOGGING_CATEGORY(lcVcamRelay, "lumi.vcam")

namespace {
QMutex g_instanceLock;
std::atomic<VirtualCameraEventHandler*> g_instance{nullptr};
} // namespace

VirtualCameraEventHandler* VirtualCameraEventHandler::singleton()
{
    QMutexLocker locker(&g_instanceLock);
    if (!g_instance.load()) {
        g_instance.store(new VirtualCameraEventHandler(nullptr));
    }
    return g_instance.load();
}

bool VirtualCameraEventHandler::relayStopping()
{
    VirtualCameraEventHandler* relay = g_instance.load();
    return relay && relay->isStopping();
}

VirtualCameraEventHandler::VirtualCameraEventHandler(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<VIDEO_FORMAT>("VIDEO_FORMAT");
    qRegisterMetaType<VexaGstFrameRate>("VexaGstFrameRate");
    m_thread.setObjectName(QStringLiteral("VirtualCameraRelay"));
    connectSignals();
}

void VirtualCameraEventHandler::connectSignals()
{
    if (!m_connections.isEmpty()) {
        return; // connected once, however often asked
    }
    m_stopping = false;
    Medora::Lumiscope::DeviceManager* service = Medora::Lumiscope::DeviceManager::getInstance();
    if (service) {
        using Service = Medora::Lumiscope::DeviceManager;
        m_connections << connect(service, &Service::streamStart, this, &VirtualCameraEventHandler::onStreamStart,
                                 Qt::QueuedConnection);
        m_connections << connect(service, &Service::streamStop, this, &VirtualCameraEventHandler::onStreamStop,
                                 Qt::QueuedConnection);
        m_connections << connect(service, &Service::formatChange, this, &VirtualCameraEventHandler::onFormatChange,
                                 Qt::QueuedConnection);
    } else {
        qCCritical(lcVcamRelay) << "the virtual camera service does not exist: no client commands";
    }
    if (!m_thread.isRunning()) {
        m_thread.start(QThread::InheritPriority);
    }
    if (thread() != &m_thread) {
        moveToThread(&m_thread); // after a stop and a new connect it is there already
    }
}

void VirtualCameraEventHandler::disConnectSignals()
{
    for (const QMetaObject::Connection& connection : m_connections) {
        disconnect(connection);
    }
    m_connections.clear();
    // A command being handled may be waiting for the graph or for a window step on the main
    // thread (which may be this one): the stop flag makes it give its steps and the queued
    // commands up, then the thread is asked to end and waited for; it is killed only when it
    // does not end in time, and never waited for without a bound.
    m_stopping = true;
    m_thread.quit();
    if (!m_thread.wait(kStopWaitMs)) {
        qCCritical(lcVcamRelay) << "the relay's thread did not end in" << kStopWaitMs << "ms: terminated";
        m_thread.terminate();
        if (!m_thread.wait(kStopWaitMs)) {
            qCCritical(lcVcamRelay) << "the relay's thread did not end after it was terminated";
        }
    }
}

void VirtualCameraEventHandler::queueCommand(const VIRTUAL_DEVICE_COMMAND& command)
{
    {
        QMutexLocker locker(&m_lockCommands);
        m_listCommand.append(command);
    }
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void VirtualCameraEventHandler::drain()
{
    SceneManager::singleton()->startProcessVirtualDeviceCommand();
}

QList<VIRTUAL_DEVICE_COMMAND> VirtualCameraEventHandler::takeCommands()
{
    QMutexLocker locker(&m_lockCommands);
    QList<VIRTUAL_DEVICE_COMMAND> commands;
    commands.swap(m_listCommand);
    return commands;
}

bool VirtualCameraEventHandler::hasCommands()
{
    QMutexLocker locker(&m_lockCommands);
    return !m_listCommand.isEmpty();
}

void VirtualCameraEventHandler::onStreamStart(QString id)
{
    qCInfo(lcVcamRelay) << "onStreamStart" << id;
    queueCommand({id, VIRTUAL_DEVICE_COMMAND_TYPE_START});
}

void VirtualCameraEventHandler::onStreamStop(QString id)
{
    qCInfo(lcVcamRelay) << "onStreamStop" << id;
    queueCommand({id, VIRTUAL_DEVICE_COMMAND_TYPE_STOP});
}

void VirtualCameraEventHandler::onFormatChange(QString id, VIDEO_FORMAT format, QSize resolution,
                                               VexaGstFrameRate frameRate)
{
    qCInfo(lcVcamRelay) << "onFormatChange" << id << int(format) << resolution << frameRate.getFrameRate();
    queueCommand({id, VIRTUAL_DEVICE_COMMAND_TYPE_CHANGE, resolution, frameRate});
}
