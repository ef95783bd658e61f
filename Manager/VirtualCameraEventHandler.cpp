#include "VirtualCameraEventHandler.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include "MacDeviceManager.h" // the engine's virtual camera service (Medora::Lumiscope::DeviceManager)
#include "SceneManager.h"

Q_LOGGING_CATEGORY(lcVcamRelay, "lumi.vcam")

VirtualCameraEventHandler* VirtualCameraEventHandler::singleton()
{
    static QMutex lock;
    static VirtualCameraEventHandler* instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance) {
        instance = new VirtualCameraEventHandler(nullptr);
    }
    return instance;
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
    moveToThread(&m_thread);
}

void VirtualCameraEventHandler::disConnectSignals()
{
    for (const QMetaObject::Connection& connection : m_connections) {
        disconnect(connection);
    }
    m_connections.clear();
    // A command being handled may be waiting for the graph: the thread is asked to end and
    // waited for; it is killed only when it does not end in time.
    m_thread.quit();
    if (!m_thread.wait(kStopWaitMs)) {
        qCCritical(lcVcamRelay) << "the relay's thread did not end in" << kStopWaitMs << "ms: terminated";
        m_thread.terminate();
        m_thread.wait();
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
    VIRTUAL_DEVICE_COMMAND command;
    command.strDeviceId = id;
    command.nType = VIRTUAL_DEVICE_COMMAND_TYPE_START;
    queueCommand(command);
}

void VirtualCameraEventHandler::onStreamStop(QString id)
{
    qCInfo(lcVcamRelay) << "onStreamStop" << id;
    VIRTUAL_DEVICE_COMMAND command;
    command.strDeviceId = id;
    command.nType = VIRTUAL_DEVICE_COMMAND_TYPE_STOP;
    queueCommand(command);
}

void VirtualCameraEventHandler::onFormatChange(QString id, VIDEO_FORMAT format, QSize resolution,
                                               VexaGstFrameRate frameRate)
{
    qCInfo(lcVcamRelay) << "onFormatChange" << id << int(format) << resolution << frameRate.getFrameRate();
    VIRTUAL_DEVICE_COMMAND command;
    command.strDeviceId = id;
    command.nType = VIRTUAL_DEVICE_COMMAND_TYPE_CHANGE;
    command.resolution = resolution;
    command.frameRate = frameRate;
    queueCommand(command);
}
