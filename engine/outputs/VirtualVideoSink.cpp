/*
 * Sends raw video to a virtual camera through a bin whose elements depend on how the input differs
 * from the device's current format. createGraph builds the bin and adds it to the pipeline,
 * connectGraph links it to the upstream pad, and stop() blocks that pad so that detachProbeCb can
 * remove the bin and report through deleteSinkStatus. The camera service may stop on its own at
 * any time; its handler shares a ServiceLink with the sink and takes the assistant pointer from
 * the element under the link's mutex. The atomic flags m_stopping and m_detached keep the teardown
 * from running twice.
 */
#include "VirtualVideoSink.h"

#include <QMutex>

#include "DeviceManager.h"
#include "GraphHelper.h"
#include "GstIterate.h"
#include "GstRef.h"
#include "MacDeviceManager.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"

namespace Medora::Sink {

// What the service-stop handler needs: the element that holds the assistant pointer.
struct VirtualVideoSink::ServiceLink {
    // Guards the two members below, which createGraph and the service's stop handler may reach
    // from different threads.
    QMutex mutex;
    // Null until the bin is built. The reference is owned, so the stop handler can still set the
    // property after the bin is gone.
    GstRef<GstElement> element;
    bool serviceStopped = false;

    // Takes the assistant from the element; returns once no frame is being handed to it.
    void releaseAssistant()
    {
        // Both callers hold the mutex. Without an element there is nothing to take back yet, and
        // serviceStopped carries the stop over to createGraph.
        if (element) {
            g_object_set(element.get(), "virtual-device-manager", static_cast<gpointer>(nullptr), nullptr);
        }
    }
};

namespace {
const char* kTag = "Sink::VirtualVideoSink";

// Searches nested bins too and matches the factory's name, which does not depend on what the
// element itself is called. Returns a new reference for the caller to adopt, or null.
GstElement* findVirtualSinkElement(GstElement* bin)
{
    GstElement* found = nullptr;
    walkIterator(gst_bin_iterate_recurse(GST_BIN(bin)), [&found](gpointer object) {
        auto* element = GST_ELEMENT(object);
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "vexavirtualvideosink") == 0) {
            found = GST_ELEMENT(gst_object_ref(element));
        }
        // Ends the walk at the first match; a second one would overwrite the pointer and lose its
        // reference.
        return found == nullptr;
    });
    return found;
}

// Gives the sink a device object of its own, independent of the caller's lifetime. A MacDevice is
// copied whole; from another kind only the id, name and property are carried over.
std::unique_ptr<Medora::Lumiscope::MacDevice> copyDevice(Medora::VideoDevice* device)
{
    if (!device) {
        return nullptr;
    }
    if (auto* mac = dynamic_cast<Medora::Lumiscope::MacDevice*>(device)) {
        return std::make_unique<Medora::Lumiscope::MacDevice>(*mac);
    }
    auto copy = std::make_unique<Medora::Lumiscope::MacDevice>(device->getId(), 0);
    copy->setName(device->getName());
    copy->addProperty(device->getProperty());
    return copy;
}
} // namespace

VirtualVideoSink::VirtualVideoSink(int id, GstElement* pipeline, Medora::VideoDevice* device, VIDEO_OUTPUT output)
    : VexaGstSink(SINK_TYPE_VIRTUAL_VIDEO, id, pipeline, nullptr), m_device(copyDevice(device)), m_videoOutput(output)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
}

VirtualVideoSink::~VirtualVideoSink()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // The connection's context object is the manager, not this sink, so it would not end with the
    // sink by itself.
    if (m_serviceStopping) {
        QObject::disconnect(m_serviceStopping);
    }
}

QString VirtualVideoSink::getDeviceId() const
{
    return m_device ? m_device->getId() : QString();
}

bool VirtualVideoSink::createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC, InputFormat* format)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    m_hasVideo = videoCodec == MEDIA_CODEC_RAW_VIDEO;
    m_hasAudio = false;
    if (videoCodec != MEDIA_CODEC_RAW_VIDEO) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The virtual video sink codec must be raw. Input: %d", videoCodec);
        return false;
    }
    auto* input = dynamic_cast<RawVideoInputFormat*>(format);
    if (!input) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The video input format is NULL.");
        return false;
    }
    // The chain must end in exactly the format, size and rate read here, so a manager of another
    // kind, a missing device or a failed query ends the build.
    auto* manager = dynamic_cast<Medora::Lumiscope::MacDeviceManager*>(Medora::Lumiscope::DeviceManager::getInstance());
    VIDEO_FORMAT deviceFormat = VIDEO_FORMAT_YUY2;
    QSize deviceSize;
    VexaGstFrameRate deviceRate;
    if (!manager || !m_device || !manager->getCurrentFormat(m_device->getId(), deviceFormat, deviceSize, deviceRate)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Get current video format fail.");
        return false;
    }

    // For example, a system-memory input of another format at 1920x1080 and 30 fps, with a device
    // at 1280x720 and 30 fps, gives queue, upload, convert, download, videoscale, capsfilter and
    // sink; videorate is left out.
    const bool formatDiffers = input->format != deviceFormat;
    const bool inSystemMemory = input->memoryType == 0;
    const bool needScale = input->resolution != deviceSize;
    const bool needRate = input->frameRate.getFrameRate() != deviceRate.getFrameRate();

    QList<ElementDescriptor> list;
    ElementDescriptor queue(QStringLiteral("queue"));
    // 2 means leaky downstream: a full queue drops its oldest buffers, so a slow camera does not
    // hold up the branch's source.
    queue.addProperty(QStringLiteral("leaky"), 2);
    list << queue;
    // Upload serves only the GPU conversion: frames already in GPU memory do not need it, nor do
    // frames whose format matches.
    if (inSystemMemory && formatDiffers) {
        list << ElementDescriptor(GraphHelper::getMixerUploadName(m_videoOutput));
    }
    if (formatDiffers) {
        list << ElementDescriptor(GraphHelper::getGpuColorConvertName(m_videoOutput));
    }
    // videoscale, videorate and the plain video/x-raw caps work on system memory, so frames are
    // brought back after a conversion or when they came in elsewhere.
    if (formatDiffers || !inSystemMemory) {
        list << ElementDescriptor(GraphHelper::getMixerDownloadName(m_videoOutput));
    }
    // The format is always fixed, size and rate only when an element was added to change them. In
    // the example above the caps gain width=1280 and height=720 but no framerate.
    QString caps = QStringLiteral("video/x-raw, format=%1").arg(GraphHelper::getVideoFormatName(deviceFormat));
    if (needScale) {
        list << ElementDescriptor(QStringLiteral("videoscale"));
        caps += QStringLiteral(", width=%1, height=%2").arg(deviceSize.width()).arg(deviceSize.height());
    }
    if (needRate) {
        list << ElementDescriptor(QStringLiteral("videorate"));
        caps += QStringLiteral(", framerate=%1/%2").arg(deviceRate.getFrameRateN()).arg(deviceRate.getFrameRateD());
    }
    ElementDescriptor capsFilter(QStringLiteral("capsfilter"));
    capsFilter.addProperty(QStringLiteral("caps"), caps.toUtf8().constData());
    list << capsFilter;
    // Listen for the service's stop before taking its assistant, so that no stop falls between.
    auto link = std::make_shared<ServiceLink>();
    // The direct connection runs the handler inside the manager's emission, so the element has let
    // go of the assistant before the emission returns. The handler captures the link and not the
    // sink, so it never depends on the sink's lifetime.
    QMetaObject::Connection stopping = QObject::connect(
        manager, &Medora::Lumiscope::MacDeviceManager::serviceStopping, manager,
        [link]() {
            QMutexLocker locker(&link->mutex);
            link->serviceStopped = true;
            VEXA_LOG(kTag, LOG_LEVEL_INFO, "The virtual camera service stops: the output's stream ends.");
            link->releaseAssistant();
        },
        Qt::DirectConnection);
    ElementDescriptor sink(QStringLiteral("vexavirtualvideosink"));
    // Frames are handed over as they arrive instead of waiting for their time on the pipeline
    // clock.
    sink.addProperty(QStringLiteral("sync"), false);
    sink.addProperty(QStringLiteral("max-frame-queue-size"), 1u);
    sink.addProperty(QStringLiteral("virtual-device-manager"), static_cast<void*>(manager->getInternalManager()));
    sink.addProperty(QStringLiteral("device-guid"), static_cast<unsigned long long>(m_device->getGuid()));
    list << sink;

    GstElement* bin = nullptr;
    if (!GraphHelper::createSinkBin(&bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create the virtual video sink.");
        // The connection is not stored in the sink yet, so the destructor could not end it; it
        // would stay with the manager and keep the link alive.
        QObject::disconnect(stopping);
        return false;
    }
    {
        // The element pushes nothing before it plays (below): a stop reported meanwhile is
        // applied here.
        QMutexLocker locker(&link->mutex);
        link->element = GstRef<GstElement>::adopt(findVirtualSinkElement(bin));
        if (link->serviceStopped) {
            link->releaseAssistant();
        }
    }
    if (m_serviceStopping) {
        QObject::disconnect(m_serviceStopping); // a bin built again replaces the earlier one
    }
    // Stored before the bin is added, so that the destructor still ends the connection if adding
    // fails.
    m_serviceLink = link;
    m_serviceStopping = stopping;
    if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add the virtual video sink to the pipeline.");
        return false;
    }
    m_sinkBin = bin;
    gst_element_sync_state_with_parent(bin);
    return true;
}

bool VirtualVideoSink::connectGraph(GstPad* video, GstPad*)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    // Without a video pad there is nothing to link, and that counts as success.
    if (!video) {
        return true;
    }
    const auto sinkPad = GstRef<GstPad>::adopt(m_sinkBin ? gst_element_get_static_pad(m_sinkBin, "sink") : nullptr);
    if (!sinkPad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get the virtual video sink pad.");
        return false;
    }
    if (gst_pad_link(video, sinkPad.get()) != GST_PAD_LINK_OK) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to the virtual sink bin.");
        return false;
    }
    return true;
}

void VirtualVideoSink::stop()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (m_stopping.exchange(true)) {
        return; // the first stop's detach reports for both
    }
    const auto sinkPad = GstRef<GstPad>::adopt(m_sinkBin ? gst_element_get_static_pad(m_sinkBin, "sink") : nullptr);
    // The peer of the bin's entrance is the upstream pad, null if the bin was never linked. No
    // data can then be in flight from there, so the bin is removed right here and the failure
    // reported without a probe.
    const auto teePad = GstRef<GstPad>::adopt(sinkPad ? gst_pad_get_peer(sinkPad.get()) : nullptr);
    if (!teePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get the virtual sink bin src pad.");
        if (m_sinkBin) {
            GraphHelper::removeElement(m_pipeline, &m_sinkBin);
        }
        Q_EMIT deleteSinkStatus(DELETE_SINK_FAILED, m_id);
        return;
    }
    // The rest happens in detachProbeCb, on a streaming thread or, if the pad is idle, already
    // within this call. The result arrives only through deleteSinkStatus.
    gst_pad_add_probe(teePad.get(), GST_PAD_PROBE_TYPE_BLOCKING, &VirtualVideoSink::detachProbeCb, this, nullptr);
}

GstPadProbeReturn VirtualVideoSink::detachProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<VirtualVideoSink*>(data);
    // The probe is removed by its id here, so the return value below need not do it and the pad is
    // unblocked when the callback ends.
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    if (self->m_detached.exchange(true)) {
        return GST_PAD_PROBE_OK;
    }
    const int id = self->m_id;
    DELETE_SINK_STATUS status = DELETE_SINK_OK;
    const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(pad));
    if (!peer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get the virtual sink bin src pad.");
        status = DELETE_SINK_FAILED;
    } else {
        // The order matters: unlinking first keeps buffers from entering a bin that is being
        // removed, and the tee pad is released last because it is needed until then. If unlinking
        // fails, both stay in place and the status says so.
        if (!gst_pad_unlink(pad, peer.get())) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to disconnet from the virtual video sink.");
            status = DELETE_SINK_FAILED;
        } else {
            GraphHelper::removeElement(self->m_pipeline, &self->m_sinkBin);
            GraphHelper::releaseTeePad(pad);
        }
    }
    // The receiver may delete this sink: nothing touches it after the emission.
    Q_EMIT self->deleteSinkStatus(status, id);
    return GST_PAD_PROBE_OK;
}

} // namespace Medora::Sink
