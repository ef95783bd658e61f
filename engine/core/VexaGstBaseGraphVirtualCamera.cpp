// The virtual camera output of a graph: attached synchronously to the graph's video tee (or
// its capture video tee), removed through the sink's own detach probe.
#include "DeviceManager.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"
#include "VirtualVideoSink.h"

namespace {
const char* kTag = "BaseGraph";
// While a virtual camera sink's stop() runs on this thread, a removal reported from inside it
// is finished here once stop() has returned, not on the sink's own call stack.
thread_local QList<VexaGstSink*>* t_deferredDeletes = nullptr;
}

int VexaGstBaseGraph::addVirtualVideoSink(const QString& deviceId)
{
    // An output needs the composed picture: a resting mixer composes again first.
    leaveRest();
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const QByteArray id = deviceId.toUtf8();
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "The virtual video device ID is \"%s\".", id.constData());
    Medora::Lumiscope::DeviceManager* manager = Medora::Lumiscope::DeviceManager::getInstance();
    if (!manager) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get virtual video device manager.");
        return -1;
    }
    Medora::VideoDevice* device = manager->getDeviceDetails(deviceId);
    if (!device) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The virtual video device ID \"%s\" doesn't exist.", id.constData());
        return -1;
    }
    QMutexLocker lock(&m_outputLock);
    for (VexaGstSink* sink : m_sinks) {
        auto* virtualSink = qobject_cast<Medora::Sink::VirtualVideoSink*>(sink);
        // A sink still detaching keeps its device in use until its removal is reported.
        if (sink->getType() == VexaGstSink::SINK_TYPE_VIRTUAL_VIDEO && virtualSink
            && virtualSink->getDeviceId() == deviceId) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The virtual video device ID \"%s\" is in use.", id.constData());
            return -1;
        }
    }
    GstElement* tee = m_videoTee ? m_videoTee : m_captureVideoTee;
    const auto teePad = GstRef<GstPad>::adopt(tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr);
    if (!teePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get the tee src pad.");
        return -1;
    }
    auto* format = new RawVideoInputFormat();
    format->memoryType = GraphHelper::getPadMemoryType(teePad.get());
    format->format = GraphHelper::getPadVideoFormat(teePad.get());
    format->resolution = GraphHelper::getPadResolution(teePad.get());
    format->frameRate = GraphHelper::getPadFrameRate(teePad.get());

    const int sinkId = m_nextSinkId++;
    auto* sink = new Medora::Sink::VirtualVideoSink(sinkId, m_pipeline, device, m_videoOutput);
    bool ok = sink->createGraph(MEDIA_CODEC_RAW_VIDEO, MEDIA_CODEC_NONE, format);
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create the graph.");
    } else if (!(ok = sink->connectGraph(teePad.get(), nullptr))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to connect to the graph.");
    }
    delete format;
    if (!ok) {
        // Undo what the attempt built: its branch leaves the pipeline, the pad goes back.
        GstElement* bin = sink->getBin();
        if (bin) {
            GraphHelper::removeElement(m_pipeline, &bin);
        }
        GraphHelper::releaseTeePad(teePad.get());
        delete sink;
        return -1;
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Add the virtual video sink successfully. [sink id: %d]", sinkId);
    m_sinks.append(sink);
    Q_EMIT addSinkStatus(ADD_SINK_OK, sinkId);
    return sinkId;
}

bool VexaGstBaseGraph::deleteVirtualVideoSink(VexaGstSink* sink)
{
    auto* virtualSink = qobject_cast<Medora::Sink::VirtualVideoSink*>(sink);
    if (!virtualSink) {
        return false;
    }
    if (virtualSink->isStopping()) {
        // Its removal is under way and will be reported once.
        return true;
    }
    // Automatic connection: direct when the sink reports from this thread (then the slot runs,
    // and deletes the sink, inside stop()), queued to the graph's thread otherwise.
    connect(virtualSink, &Medora::Sink::VirtualVideoSink::deleteSinkStatus, this,
            [this](DELETE_SINK_STATUS status, int sinkId) { onDeleteVirtualVideoSinkStatus(status, sinkId); });
    QList<VexaGstSink*> deferred;
    QList<VexaGstSink*>* outer = t_deferredDeletes;
    t_deferredDeletes = &deferred;
    virtualSink->stop();
    t_deferredDeletes = outer;
    qDeleteAll(deferred);
    return true;
}

void VexaGstBaseGraph::onDeleteVirtualVideoSinkStatus(DELETE_SINK_STATUS status, int sinkId)
{
    VexaGstSink* sink = findSink(sinkId, true);
    if (!sink) {
        return;
    }
    auto* virtualSink = qobject_cast<Medora::Sink::VirtualVideoSink*>(sink);
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Delete the virtual video sink ID %d which device ID is \"%s\" from the graph %s",
             sinkId, virtualSink ? virtualSink->getDeviceId().toUtf8().constData() : "",
             status == DELETE_SINK_OK ? "successfully" : "unsuccessfully");
    Q_EMIT deleteSinkStatus(status, sinkId);
    if (t_deferredDeletes) {
        t_deferredDeletes->append(sink);
    } else {
        delete sink;
    }
}
