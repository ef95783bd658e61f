// Snapshots: one still picture of the composed output or of one source, written to a JPEG or
// PNG file. A camera saves its next decoded frame and reports later; films, network streams and
// SRT listeners write their last decoded frame at once and report before takeSnapshot returns.
// The output snapshot takes the next frame on the frame pad (the probe only wraps the buffer),
// writes it on the engine's GLib thread and reports takeSnapshotStatus(status, -1).
// It always ends: with the written file, with status 1 on a failure, when no frame comes within
// kSnapshotTimeoutMs (a stopped or stalled graph), or when the graph stops.
#include <QMutexLocker>
#include <mutex>

#include "GraphHelper.h"
#include "GstRef.h"
#include "ImageHelper.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"
#include "VexaGstStreamCore.h"
#include "MediaSource.h"
#include "UriMediaSource.h"
#include "VideoCaptureSource.h"

namespace {
const char* kTag = "BaseGraph";
constexpr GstClockTime kDownloadWait = 5 * GST_SECOND;
} // namespace

struct VexaGstBaseGraph::OutputSnapshot {
    std::mutex mutex;
    VexaGstBaseGraph* graph = nullptr; // null once the snapshot has ended
    IMAGE_FORMAT format = IMAGE_FORMAT_PNG;
    QString path;
    bool glMemory = false;
    GstRef<GstPad> pad;
    gulong probeId = 0;
    GstRef<GstSample> sample;
    GSource* timeout = nullptr;

    ~OutputSnapshot()
    {
        sample.reset();
        pad.reset();
        if (timeout) {
            g_source_unref(timeout);
        }
    }

    // Ends the snapshot once, with the mutex held: the graph's pending state is cleared before
    // the status goes out, so that a receiver may start the next one at once.
    void finish(SNAPSHOT_STATUS status)
    {
        VexaGstBaseGraph* owner = graph;
        if (!owner) {
            return;
        }
        graph = nullptr;
        if (probeId && pad) {
            gst_pad_remove_probe(pad.get(), probeId);
        }
        probeId = 0;
        sample.reset();
        if (timeout) {
            g_source_destroy(timeout);
        }
        {
            QMutexLocker locker(&owner->m_snapshotLock);
            if (owner->m_snapshot.get() == this) {
                owner->m_snapshot.reset(); // the caller still holds its own handle
            }
            owner->m_snapshotPending = false;
        }
        // Taken (or given up): a hidden preview's mixer rests again.
        owner->updateRest();
        Q_EMIT owner->takeSnapshotStatus(status, -1);
    }
};

namespace {
using SnapshotHandle = std::shared_ptr<VexaGstBaseGraph::OutputSnapshot>;

SnapshotHandle handleOf(void* data)
{
    return *static_cast<SnapshotHandle*>(data);
}

void deleteHandle(gpointer data)
{
    delete static_cast<SnapshotHandle*>(data);
}

GMainContext* engineContext()
{
    return gloop ? g_main_loop_get_context(gloop) : nullptr;
}
} // namespace

bool VexaGstBaseGraph::takeSnapshot(int sourceId, IMAGE_FORMAT format, QString path)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, format: %d, path: %s", sourceId, static_cast<int>(format),
             path.toUtf8().constData());
    if (format != IMAGE_FORMAT_JPEG && format != IMAGE_FORMAT_PNG) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "image format not supported");
        return false;
    }
    if (sourceId != -1) {
        Source* source =
            findSource(sourceId, SOURCE_TYPE_VIDEO_CAPTURE | SOURCE_TYPE_FILM | SOURCE_TYPE_NETWORK | SOURCE_TYPE_SERVER);
        if (!source) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d not found", sourceId);
            return false;
        }
        switch (source->getType()) {
        case SOURCE_TYPE_VIDEO_CAPTURE: {
            auto* camera = dynamic_cast<VideoCaptureSource*>(source);
            if (!camera || !camera->takeSnapshot(format, path)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to take snapshot");
                return false;
            }
            return true; // the camera reports through takeSnapshotStatus, relayed by the graph
        }
        case SOURCE_TYPE_FILM:
        case SOURCE_TYPE_NETWORK: {
            // The last decoded frame, written at once.
            auto* media = dynamic_cast<UriMediaSource*>(source);
            if (!media || !media->takeSnapshot(format, path)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to take snapshot");
                return false;
            }
            Q_EMIT takeSnapshotStatus(SNAPSHOT_OK, sourceId);
            return true;
        }
        default: {
            auto* listener = dynamic_cast<Medora::Source2::MediaSource*>(source);
            if (!listener || !listener->takeSnapshot(0, format, path)) {
                return false;
            }
            Q_EMIT takeSnapshotStatus(SNAPSHOT_OK, sourceId);
            return true;
        }
        }
    }

    QMutexLocker locker(&m_snapshotLock);
    if (m_snapshot) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "snapshot is ongoing, try it later");
        return false;
    }
    if (!m_framePad || !m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Graph is not running.");
        return false;
    }
    locker.unlock();
    // The snapshot takes the next composed frame: a resting mixer composes again first.
    leaveRest();
    locker.relock();
    if (m_snapshot) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "snapshot is ongoing, try it later");
        return false;
    }
    auto job = std::make_shared<OutputSnapshot>();
    job->graph = this;
    job->format = format;
    job->path = path;
    job->glMemory = m_videoOutput == VIDEO_OUTPUT_OPENGL;
    job->pad = GstRef<GstPad>::ref(m_framePad.get());
    m_snapshot = job;
    m_snapshotPending = true;
    std::lock_guard<std::mutex> jobLock(job->mutex);
    job->timeout = g_timeout_source_new(kSnapshotTimeoutMs);
    g_source_set_callback(job->timeout, snapshotTimeoutCb, new SnapshotHandle(job), deleteHandle);
    g_source_attach(job->timeout, engineContext());
    job->probeId = gst_pad_add_probe(job->pad.get(), GST_PAD_PROBE_TYPE_BUFFER, snapshotProbeCallback,
                                     new SnapshotHandle(job), deleteHandle);
    return true;
}

GstPadProbeReturn VexaGstBaseGraph::snapshotProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    SnapshotHandle job = handleOf(data);
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->graph || job->probeId == 0 || job->sample) {
        return GST_PAD_PROBE_REMOVE; // ended, or this frame came after the one taken
    }
    job->probeId = 0;
    auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
    if (caps && job->glMemory) {
        // The sample describes plain raw video: mapping the GL buffer reads it back.
        gchar* text = gst_caps_to_string(caps.get());
        QString plain = QString::fromUtf8(text).remove(QStringLiteral("(memory:GLMemory)"));
        g_free(text);
        caps = GstRef<GstCaps>::adopt(gst_caps_from_string(plain.toUtf8().constData()));
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    auto sample = GstRef<GstSample>::adopt(caps && buffer ? gst_sample_new(buffer, caps.get(), nullptr, nullptr)
                                                          : nullptr);
    caps.reset();
    if (!sample) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "snapshot sample is null");
        job->finish(SNAPSHOT_FAILED);
        return GST_PAD_PROBE_REMOVE;
    }
    job->sample = std::move(sample);
    GSource* idle = g_idle_source_new();
    g_source_set_callback(idle, takeSnapshotCb, new SnapshotHandle(job), deleteHandle);
    g_source_attach(idle, engineContext());
    g_source_unref(idle);
    return GST_PAD_PROBE_REMOVE;
}

gboolean VexaGstBaseGraph::takeSnapshotCb(void* data)
{
    SnapshotHandle job = handleOf(data);
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->graph) {
        return G_SOURCE_REMOVE;
    }
    SNAPSHOT_STATUS status = SNAPSHOT_FAILED;
    if (!job->sample) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "snapshot sample is null");
    } else {
        status = job->graph->saveSnapshotSample(job->sample.get(), job->format, job->path);
    }
    job->finish(status);
    return G_SOURCE_REMOVE;
}

gboolean VexaGstBaseGraph::snapshotTimeoutCb(void* data)
{
    SnapshotHandle job = handleOf(data);
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->graph || job->sample) {
        return G_SOURCE_REMOVE; // ended, or caught and being written
    }
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no frame for the snapshot within %d ms", kSnapshotTimeoutMs);
    job->finish(SNAPSHOT_FAILED);
    return G_SOURCE_REMOVE;
}

void VexaGstBaseGraph::cancelSnapshot()
{
    SnapshotHandle job;
    {
        QMutexLocker locker(&m_snapshotLock);
        job = m_snapshot;
    }
    if (!job) {
        return;
    }
    std::lock_guard<std::mutex> lock(job->mutex);
    if (job->graph) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "snapshot given up: the graph stops");
        job->finish(SNAPSHOT_FAILED);
    }
}

SNAPSHOT_STATUS VexaGstBaseGraph::saveSnapshotSample(GstSample* sample, IMAGE_FORMAT format, const QString& path)
{
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        const auto rgb = GstRef<GstSample>::adopt(downloadVulkanSampleToRgbSample(sample));
        if (!rgb) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "rgb sample is null");
            return SNAPSHOT_FAILED;
        }
        SNAPSHOT_STATUS status = SNAPSHOT_FAILED;
        const QSize size = GraphHelper::getCapsResolution(gst_sample_get_caps(rgb.get()));
        GstBuffer* buffer = gst_sample_get_buffer(rgb.get());
        GstMapInfo map;
        if (!buffer) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get buffer");
        } else if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to map buffer");
        } else {
            status = ImageHelper::saveRgb24ToImage(map.data, size, format, path) ? SNAPSHOT_OK : SNAPSHOT_FAILED;
            gst_buffer_unmap(buffer, &map);
        }
        return status;
    }
    const VIDEO_FORMAT videoFormat = GraphHelper::getPadVideoFormat(gst_sample_get_caps(sample));
    if (!ImageHelper::saveRawSampleToImage(videoFormat, sample, format, path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save image");
        return SNAPSHOT_FAILED;
    }
    return SNAPSHOT_OK;
}

GstSample* VexaGstBaseGraph::downloadVulkanSampleToRgbSample(GstSample* sample)
{
    QList<ElementDescriptor> list;
    ElementDescriptor appsrc(QStringLiteral("appsrc"));
    ElementDescriptor appsink(QStringLiteral("appsink"));
    appsink.addProperty(QStringLiteral("caps"), "video/x-raw,format=RGB");
    list << appsrc << ElementDescriptor(QStringLiteral("vulkandownload")) << ElementDescriptor(QStringLiteral("videoconvert"))
         << appsink;
    GstElement* made = nullptr;
    if (!GraphHelper::createTransformPipeline(&made, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert frame");
        return nullptr;
    }
    const auto pipeline = GstRef<GstElement>::adopt(made);
    GstSample* result = nullptr;
    auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        GstElement* src = list.first().getElement();
        GstElement* sink = list.last().getElement();
        g_object_set(src, "caps", gst_sample_get_caps(sample), nullptr);
        g_object_set(src, "emit-signals", TRUE, nullptr);
        g_object_set(sink, "emit-signals", TRUE, nullptr);
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(src, "push-buffer", gst_sample_get_buffer(sample), &flow);
        // Bounded: this runs on the engine's GLib thread, which every graph's bus needs.
        const auto message = GstRef<GstMessage>::adopt(gst_bus_timed_pop_filtered(
            bus.get(), kDownloadWait, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE)));
        if (!message) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert frame");
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert frame");
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE) {
            g_signal_emit_by_name(sink, "pull-preroll", &result);
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown message type");
        }
    }
    bus.reset();
    // Stopped before its reference goes.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return result;
}
