/*
 * Publishes a virtual camera device and feeds it from the running graph while a client streams.
 * The service's start and stop signals switch the streaming flag, attach and detach set the graph
 * pointer, and one lock guards both together with the sink id. A sink is created only on the way
 * through attach, so a client that starts while a graph already runs gets its picture at the next
 * attach call, for which clientStarted gives the cue.
 */
#include "VirtualCameraOutput.h"

#include "AppLog.h"
#include "MacDeviceManager.h" // the engine's virtual camera service (and its DeviceManager base)
#include "VexaGstPipGraph.h"
#include "VirtualDevice.h"

bool VirtualCameraOutput::publish()
{
    auto* manager = Medora::Lumiscope::DeviceManager::getInstance();
    if (!manager || !manager->startService()) {
        LOG(ERR) << "the virtual camera service does not start";
        return false;
    }
    // A new device starts in its last-listed mode: the graph's output, 1920x1080 at 30 frames
    // a second, comes last so that a client gets the picture as the graph makes it.
    Medora::VideoProperty property;
    for (const QSize& size : {QSize(3840, 2160), QSize(1280, 720), QSize(1920, 1080)}) {
        for (int rate : {60, 30}) {
            property.addSupportedProperty(VIDEO_FORMAT_BGRA, size, VexaGstFrameRate(rate, 1));
        }
    }
    QString deviceId;
    if (!manager->createDevice(virtualCameraName(), virtualCameraName(), property, deviceId)) {
        LOG(ERR) << "the virtual camera device cannot be published";
        return false;
    }
    {
        // Stored before the signals are connected, because both slots compare against this id and
        // ignore other devices.
        QMutexLocker guard(&m_lock);
        m_deviceId = deviceId;
    }
    connect(manager, &Medora::Lumiscope::DeviceManager::streamStart, this, &VirtualCameraOutput::onStreamStart,
            Qt::QueuedConnection);
    connect(manager, &Medora::Lumiscope::DeviceManager::streamStop, this, &VirtualCameraOutput::onStreamStop,
            Qt::QueuedConnection);
    LOG(INFO) << "virtual camera published: " << deviceId;
    return true;
}

bool VirtualCameraOutput::isStreaming() const
{
    QMutexLocker guard(&m_lock);
    return m_streaming;
}

void VirtualCameraOutput::attach(VexaGstPipGraph* graph)
{
    QMutexLocker guard(&m_lock);
    if (graph != m_graph) {
        m_graph = graph;
        m_sinkId = -1; // a new graph has no sink of ours yet
    }
    // Runs for an unchanged graph too: an existing sink is kept, while a negative id left by a
    // failed attempt lets this call try again.
    addSinkLocked();
}

void VirtualCameraOutput::detach(VexaGstPipGraph* graph)
{
    QMutexLocker guard(&m_lock);
    // A late call for a graph that was already replaced must not drop the new one; null detaches
    // whichever graph is set.
    if (graph && graph != m_graph) {
        return;
    }
    m_graph = nullptr;
    m_sinkId = -1;
}

void VirtualCameraOutput::addSinkLocked()
{
    if (!m_graph || !m_streaming || m_sinkId >= 0 || m_deviceId.isEmpty()) {
        return;
    }
    m_sinkId = m_graph->addVirtualVideoSink(m_deviceId);
    if (m_sinkId < 0) {
        LOG(ERR) << "addVirtualVideoSink fail!";
    } else {
        LOG(INFO) << "addVirtualVideoSink id = " << m_deviceId;
    }
}

void VirtualCameraOutput::onStreamStart(const QString& id)
{
    {
        QMutexLocker guard(&m_lock);
        if (id != m_deviceId) {
            return;
        }
        m_streaming = true;
    }
    // Emitted with the lock released: QMutex is not recursive, so a directly connected slot that
    // calls attach or isStreaming would deadlock.
    emit clientStarted();
}

void VirtualCameraOutput::onStreamStop(const QString& id)
{
    {
        QMutexLocker guard(&m_lock);
        if (id != m_deviceId) {
            return;
        }
        m_streaming = false;
        // Done under the lock, so detach cannot return while the graph is still being used here.
        if (m_graph && m_sinkId >= 0) {
            m_graph->deleteSink(m_sinkId);
        }
        m_sinkId = -1;
    }
    emit clientStopped();
}
