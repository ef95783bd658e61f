// The scene manager's virtual camera: the device it publishes, the sink that carries the
// graph's output to it, and the commands of the relay (client start, stop, format change).
#include "SceneManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "GlobalSettingController.h"
#include "MacDeviceManager.h" // the engine's virtual camera service
#include "SceneAnalytics.h"
#include "VexaGstPipGraph.h"
#include "VirtualCameraEventHandler.h"

Q_DECLARE_LOGGING_CATEGORY(lcScene)

namespace {

const QString kVirtualCameraName = QStringLiteral("Tessaline Lumiscope 4 Virtual Camera");

// The sizes the device offers, in the order it lists them.
QList<QSize> offeredSizes(bool lowSpecification)
{
    if (lowSpecification) {
        return {QSize(1280, 720), QSize(1920, 1080), QSize(3840, 2160)};
    }
    return {QSize(1920, 1080), QSize(1280, 720), QSize(3840, 2160)};
}

} // namespace

void SceneManager::setVirtualCameraWindow(VirtualCameraWindow window)
{
    QMutexLocker locker(&m_lockVirtualCameraWindow);
    m_virtualCameraWindow = std::move(window);
}

QString SceneManager::virtualDeviceId() const
{
    QMutexLocker locker(&m_lockVirtualCameraWindow);
    return mVirtualDeviceId;
}

bool SceneManager::isOfferedVirtualCameraMode(QSize size, const VexaGstFrameRate& rate)
{
    const bool sizeOffered = offeredSizes(false).contains(size);
    const bool rateOffered = (rate.getFrameRateN() == 30 || rate.getFrameRateN() == 60) && rate.getFrameRateD() == 1;
    return sizeOffered && rateOffered;
}

bool SceneManager::createVirtualDevice()
{
    if (m_bIsExistVirtualDevice) {
        qCInfo(lcScene) << "m_bIsExistVirtualDevice";
        return true;
    }
    Medora::VideoProperty property;
    for (const QSize& size : offeredSizes(GlobalSettingController::singleton()->bIsNeedDowngradeDefault)) {
        for (int rate : {30, 60}) {
            property.addSupportedProperty(VIDEO_FORMAT_BGRA, size, VexaGstFrameRate(rate, 1));
        }
    }
    Medora::Lumiscope::DeviceManager* service = Medora::Lumiscope::DeviceManager::getInstance();
    QString deviceId;
    const bool result = service && service->startService()
                        && service->createDevice(kVirtualCameraName, kVirtualCameraName, property, deviceId);
    if (!result) {
        qCCritical(lcScene) << "!bResult";
        return false;
    }
    {
        QMutexLocker locker(&m_lockVirtualCameraWindow);
        mVirtualDeviceId = deviceId;
    }
    qCInfo(lcScene) << "mVirtualDeviceId = " << deviceId;
    // Programs that read cameras through V4L2 see the virtual camera only through a
    // v4l2loopback device: say once which one, or how to get one.
    if (auto* mac = qobject_cast<Medora::Lumiscope::MacDeviceManager*>(service)) {
        const QString node = mac->loopbackNode(deviceId);
        if (!node.isEmpty()) {
            qCInfo(lcScene) << "the virtual camera is also written to the v4l2loopback device" << node;
        } else {
            qCWarning(lcScene) << "no free v4l2loopback device: programs that read cameras through V4L2 do not "
                                  "see the virtual camera (install v4l2loopback-dkms and load it with: modprobe "
                                  "v4l2loopback exclusive_caps=1 card_label=\"Lumiscope Virtual Camera\")";
        }
    }
    m_bIsExistVirtualDevice = true;
    return true;
}

void SceneManager::deleteVirtualDevice()
{
    if (!m_bIsExistVirtualDevice) {
        qCInfo(lcScene) << "!m_bIsExistVirtualDevice";
        return;
    }
    if (Medora::Lumiscope::DeviceManager* service = Medora::Lumiscope::DeviceManager::getInstance()) {
        service->destroyDevice(virtualDeviceId());
    }
    m_bIsExistVirtualDevice = false;
}

void SceneManager::markVirtualSinkPresent()
{
    if (!mIsVirtualSinkExist) {
        m_nVirtualSinkStartTime = QDateTime::currentSecsSinceEpoch();
    }
    mIsVirtualSinkExist = true;
}

void SceneManager::addVirtualSink()
{
    if (mIsVirtualSinkExist) {
        qCInfo(lcScene) << "-, mIsVirtualSinkExist";
        return;
    }
    markVirtualSinkPresent();
    if (!m_pGraph) {
        // The graph's successful run adds the sink while a client streams.
        startGraph(nullptr);
        return;
    }
    // A graph still being started (the window opening as a client starts) is left to its run
    // report, which adds the sink while a client streams: added here as well, before that
    // report, the graph got the sink twice; the engine refused the second as a device in use,
    // and the sink that was made stayed in the graph unrecorded, so that a client's stop never
    // removed it and every later start was refused.
    waitForLockGraphControlFinished();
    // A deletion of the previous sink still under way keeps the device in use; the engine
    // refuses a second sink for it until that deletion is reported.
    waitForLockGraphSinkSourceFinished();
    std::lock_guard<std::mutex> graphLock(m_lockGraph);
    if (!m_pGraph) {
        mIsVirtualSinkExist = false;
        return;
    }
    if (m_nVirtualSinkId >= 0) {
        qCInfo(lcScene) << "the virtual camera sink was added by the graph's run";
        return;
    }
    if (!m_bIsGraphRun) {
        // Started after the wait above, or failed and run again: its run report adds the sink.
        qCInfo(lcScene) << "the graph is not running yet: its run adds the virtual camera sink";
        return;
    }
    const int sinkId = m_pGraph->addVirtualVideoSink(virtualDeviceId());
    m_nVirtualSinkId = sinkId;
    if (sinkId != -1) {
        // The sink's report may be handled on the scene manager's thread before this line.
        lockGraphEventUnlessReported(GRAPH_EVENT_TYPE_SINK_ADD, sinkId);
        qCInfo(lcScene) << "addVirtualVideoSink id = " << virtualDeviceId();
    } else {
        // Not left marked present: a later start or add tries again.
        qCCritical(lcScene) << "addVirtualVideoSink fail!";
        mIsVirtualSinkExist = false;
    }
}

void SceneManager::removeVirtualSink()
{
    const int sinkId = m_nVirtualSinkId;
    if (m_pGraph && sinkId != -1) {
        std::lock_guard<std::mutex> graphLock(m_lockGraph);
        if (m_pGraph) {
            lockGraphEvent(GRAPH_EVENT_TYPE_SINK_DELETE, sinkId);
            if (!m_pGraph->deleteSink(sinkId)) {
                unlockGraphEvent(GRAPH_EVENT_TYPE_SINK_DELETE, sinkId);
                qCWarning(lcScene) << "deleteSink fail!";
            }
            // The graph has no sink of ours any more: its run report or a later start adds one.
            if (m_nVirtualSinkId == sinkId) {
                m_nVirtualSinkId = -1;
            }
        }
    }
    if (mIsVirtualSinkExist) {
        sendGaVirtualLength();
    }
    mIsVirtualSinkExist = false;
}

bool SceneManager::runOnMainThread(const std::function<void()>& step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() == QThread::currentThread()) {
        step();
        return true;
    }
    // The main thread may itself be waiting for the relay (its stop): the step is queued and
    // waited for in slices, and given up once the relay stops or the bound passes. A step that
    // has begun is always waited for, since it uses the caller's variables.
    struct Call {
        std::mutex lock;
        std::condition_variable changed;
        bool started = false;
        bool finished = false;
        bool abandoned = false;
    };
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        app,
        [call, step] {
            {
                std::lock_guard<std::mutex> guard(call->lock);
                if (call->abandoned) {
                    return;
                }
                call->started = true;
            }
            step();
            std::lock_guard<std::mutex> guard(call->lock);
            call->finished = true;
            call->changed.notify_all();
        },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    std::unique_lock<std::mutex> guard(call->lock);
    while (!call->finished) {
        call->changed.wait_for(guard, std::chrono::milliseconds(50));
        if (call->started || call->finished) {
            continue;
        }
        const bool stopping = VirtualCameraEventHandler::relayStopping();
        if (stopping || clock.elapsed() > kGraphEventWaitBoundMs) {
            call->abandoned = true;
            qCWarning(lcScene) << "a window step was given up:"
                               << (stopping ? "the relay stops" : "the main thread did not answer");
            return false;
        }
    }
    return true;
}

void SceneManager::virtualCamStartHandler()
{
    VirtualCameraWindow window;
    {
        QMutexLocker locker(&m_lockVirtualCameraWindow);
        window = m_virtualCameraWindow;
    }
    bool passed = false;
    if (window.permissionPassed) {
        runOnMainThread([&] { passed = window.permissionPassed(); });
    }
    if (!passed) {
        emit initUi();
        return;
    }
    runOnMainThread([&] {
        const bool wasInit = window.isInitUi && window.isInitUi();
        if (window.initUi) {
            window.initUi();
        }
        if (!wasInit && window.showAndHide) {
            window.showAndHide();
        }
        if (window.initGraph) {
            window.initGraph();
        }
    });
}

void SceneManager::restartGraphForVirtualCamera()
{
    stopGraph();
    DeviceManager::singleton()->m_bNeedCheckDeviceAvailable = false;
    markVirtualSinkPresent();
    virtualCamStartHandler();
    QTimer::singleShot(2000, DeviceManager::singleton(), [] { DeviceManager::singleton()->onNeedCheckDeviceAvailable(); });
}

void SceneManager::startProcessVirtualDeviceCommand()
{
    VirtualCameraEventHandler* relay = VirtualCameraEventHandler::singleton();
    {
        QMutexLocker locker(&m_lockVirtualDeviceCommand);
        if (m_bIsProcessingVirtualDeviceCommand) {
            return; // the running call sees the new command
        }
        m_bIsProcessingVirtualDeviceCommand = true;
    }
    VirtualCameraWindow window;
    {
        QMutexLocker locker(&m_lockVirtualCameraWindow);
        window = m_virtualCameraWindow;
    }
    auto windowAnswer = [this](const std::function<bool()>& question, bool fallback) {
        bool answer = fallback;
        if (question) {
            runOnMainThread([&] { answer = question(); });
        }
        return answer;
    };

    for (;;) {
        QList<VIRTUAL_DEVICE_COMMAND> commands;
        {
            QMutexLocker locker(&m_lockVirtualDeviceCommand);
            commands = relay->takeCommands();
            if (commands.isEmpty()) {
                m_bIsProcessingVirtualDeviceCommand = false;
                break;
            }
        }
        QList<VIRTUAL_DEVICE_COMMAND> rebuild;
        for (const VIRTUAL_DEVICE_COMMAND& command : commands) {
            if (relay->isStopping()) {
                qCInfo(lcScene) << "the relay stops: command" << command.nType << "dropped";
                continue;
            }
            waitForAllGraphEventFinished();
            QElapsedTimer rerun;
            rerun.start();
            while (m_nRunGraphFailCount > 0 && !relay->isStopping()) {
                if (rerun.elapsed() > kGraphEventWaitBoundMs) {
                    qCCritical(lcScene) << "the graph's reruns did not end in" << kGraphEventWaitBoundMs << "ms";
                    break;
                }
                qCInfo(lcScene) << "wait for rerun graph...";
                QThread::msleep(100);
            }
            switch (command.nType) {
            case VIRTUAL_DEVICE_COMMAND_TYPE_START: {
                qCInfo(lcScene) << "VIRTUAL_DEVICE_COMMAND_TYPE_START";
                if (!mIsVirtualSinkExist) {
                    m_nVirtualSinkStartTime = QDateTime::currentSecsSinceEpoch();
                }
                m_bIsVirtualDeviceStart = true;
                if (m_bIsSuspend) {
                    qCWarning(lcScene) << "m_bIsSuspend";
                    break;
                }
                const bool neverInit = !windowAnswer(window.isInitUi, false);
                const bool hidden = windowAnswer(window.isHide, true);
                if ((neverInit && hidden) || !m_pGraph) {
                    markVirtualSinkPresent();
                    virtualCamStartHandler();
                } else if (m_RunningGraphResolution == m_BaseGraphResolution
                           && m_RunningGraphFrameRate.getFrameRate() == m_BaseGraphFrameRate.getFrameRate()) {
                    addVirtualSink();
                } else {
                    restartGraphForVirtualCamera();
                }
                break;
            }
            case VIRTUAL_DEVICE_COMMAND_TYPE_STOP:
                qCInfo(lcScene) << "VIRTUAL_DEVICE_COMMAND_TYPE_STOP";
                m_bIsVirtualDeviceStart = false;
                if (m_bIsSuspend) {
                    qCWarning(lcScene) << "m_bIsSuspend";
                    break;
                }
                if (windowAnswer(window.isHide, true)) {
                    stopGraph();
                    DeviceManager::singleton()->m_bNeedCheckDeviceAvailable = false;
                    QTimer::singleShot(2000, DeviceManager::singleton(),
                                       [] { DeviceManager::singleton()->onNeedCheckDeviceAvailable(); });
                } else {
                    removeVirtualSink();
                }
                break;
            case VIRTUAL_DEVICE_COMMAND_TYPE_CHANGE: {
                qCInfo(lcScene) << "VIRTUAL_DEVICE_COMMAND_TYPE_CHANGE";
                qCInfo(lcScene) << "m_BaseGraphResolution width = " << m_BaseGraphResolution.width()
                                << "m_BaseGraphResolution height = " << m_BaseGraphResolution.height()
                                << "m_BaseGraphFrameRate = " << m_BaseGraphFrameRate.getFrameRate();
                // Only the modes the device offers become the mixer's output; anything else a
                // client sends is ignored.
                if (!isOfferedVirtualCameraMode(command.resolution, command.frameRate)) {
                    qCWarning(lcScene) << "a client asked for a mode the virtual camera does not offer:"
                                       << command.resolution << command.frameRate.getFrameRateN() << "/"
                                       << command.frameRate.getFrameRateD() << "- ignored";
                    break;
                }
                m_VirtualDeviceFrameRate = VexaGstFrameRate(command.frameRate.getFrameRateN(),
                                                            command.frameRate.getFrameRateD());
                m_VirtualDeviceResolution = command.resolution;
                qCInfo(lcScene) << "list[i].resolution width = " << command.resolution.width()
                                << "list[i].resolution height = " << command.resolution.height()
                                << "list[i].frameRate N = " << command.frameRate.getFrameRateN()
                                << "list[i].frameRate D = " << command.frameRate.getFrameRateD();
                const QString text = QStringLiteral("%1x%2 (%3)")
                                         .arg(m_VirtualDeviceResolution.width())
                                         .arg(m_VirtualDeviceResolution.height())
                                         .arg(m_VirtualDeviceFrameRate.getFrameRate());
                scene_analytics::send([text](LumiscopeGa* ga) { ga->sendVirtualResolutionSetting(text); });
                const bool rateDiffers = m_BaseGraphFrameRate != m_VirtualDeviceFrameRate;
                const bool sizeDiffers = m_bIsAutoResolution && m_BaseGraphResolution != m_VirtualDeviceResolution;
                if (m_pGraph && mIsVirtualSinkExist && (rateDiffers || sizeDiffers)) {
                    m_BaseGraphFrameRate = m_VirtualDeviceFrameRate;
                    if (m_bIsAutoResolution) {
                        m_BaseGraphResolution = m_VirtualDeviceResolution;
                        restartGraphForVirtualCamera();
                    } else {
                        removeVirtualSink();
                        addVirtualSink(); // waits for the deletion above first
                    }
                }
                m_BaseGraphFrameRate = m_VirtualDeviceFrameRate;
                if (m_bIsAutoResolution) {
                    m_BaseGraphResolution = command.resolution;
                }
                qCInfo(lcScene) << "m_bIsAutoResolution" << bool(m_bIsAutoResolution);
                break;
            }
            case VIRTUAL_DEVICE_COMMAND_TYPE_REBUILD:
                qCInfo(lcScene) << "VIRTUAL_DEVICE_COMMAND_TYPE_REBUILD";
                if (m_bIsSuspend) {
                    qCWarning(lcScene) << "m_bIsSuspend";
                    break;
                }
                if (m_pGraph && mIsVirtualSinkExist) {
                    rebuild << command;
                }
                break;
            default:
                qCWarning(lcScene) << "unknown virtual camera command" << command.nType;
                break;
            }
        }
        if (!rebuild.isEmpty()) {
            restartGraphForVirtualCamera();
        }
    }
}
