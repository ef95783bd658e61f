// The editing graph's preview and playback: the editing pipeline in preview mode drawing into
// the caller's widget, started on a worker thread, reported ready about 600 ms after it reached
// its state; play, pause, seek, position, snapshot, stop; and the bus watch that the render
// shares.
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <ges/ges.h>
#include <gst/video/videooverlay.h>

#include "EditingFilmInfo.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "ImageHelper.h"
#include "VexaGstEditingGraph.h"
#include "VexaGstLog.h"
#include "VexaGstRenderer.h"
#include "VexaThread.h"

namespace {
const char* kTag = "EditingGraph";
const char* kBusyText = "Wait for the graph to stop before performing the operation";
} // namespace

bool VexaGstEditingGraph::setVideoRenderer(VexaGstRenderer* renderer)
{
    if (!renderer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid renderer");
        return false;
    }
    m_renderer.reset();
    if (renderer->getType() != VexaGstRenderer::QWIDGET) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown renderer type %d", static_cast<int>(renderer->getType()));
        return false;
    }
    m_renderer = std::make_unique<VexaGstQWidgetRenderer>(static_cast<VexaGstQWidgetRenderer*>(renderer)->getView());
    return true;
}

bool VexaGstEditingGraph::getVideoSink(GstElement** sink)
{
    if (!m_renderer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video renderer not set");
        return false;
    }
    if (m_renderer->getType() != VexaGstRenderer::QWIDGET) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown renderer type %d", static_cast<int>(m_renderer->getType()));
        return false;
    }
    GstElement* element = gst_element_factory_make("glimagesink", nullptr);
    if (!element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create videosink");
        return false;
    }
    gst_object_ref_sink(element);
    QWidget* view = m_renderer->getView();
    if (view) {
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(element), static_cast<guintptr>(view->winId()));
    }
    *sink = element;
    return true;
}

bool VexaGstEditingGraph::getAudioSink(GstElement** sink)
{
    const QByteArray name = GraphHelper::getPlatformElementName(QStringLiteral("osxaudiosink")).toUtf8();
    GstElement* element = gst_element_factory_make(name.constData(), nullptr);
    if (!element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create %s", "osxaudiosink");
        *sink = nullptr;
        return true;
    }
    gst_object_ref_sink(element);
    g_object_set(element, "sync", TRUE, nullptr);
    *sink = element;
    return true;
}

bool VexaGstEditingGraph::preview(bool play)
{
    // Forget the sinks of an earlier preview that has stopped.
    if (!isBusy()) {
        m_videoSink.reset();
        m_audioSink.reset();
    }
    // The earlier worker may still wait for the mutex.
    if (m_previewThread) {
        m_previewThread->wait();
    }
    QMutexLocker locker(&m_mutex);
    const char* refusal = nullptr;
    GstElement* videoSink = nullptr;
    GstElement* audioSink = nullptr;
    if (isBusy()) {
        // A refusal leaves a running preview or render alone.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", kBusyText);
        return false;
    }
    if (m_filmTimeline.isEmpty()) {
        refusal = "No clip found";
    } else if (!getVideoSink(&videoSink)) {
        refusal = "Failed to create video sink";
    }
    if (!refusal) {
        getAudioSink(&audioSink);
        m_previewFlag = play;
        // The graph owns the sinks from here on (a refusal above made none).
        m_videoSink = GstRef<GstElement>::adopt(videoSink);
        m_audioSink = GstRef<GstElement>::adopt(audioSink);
        m_pipeline = GstRef<GESPipeline>::adopt(ges_pipeline_new());
        ges_pipeline_preview_set_video_sink(m_pipeline.get(), m_videoSink.get());
        if (m_audioSink) {
            ges_pipeline_preview_set_audio_sink(m_pipeline.get(), m_audioSink.get());
        }
        m_timelineObject = GstRef<GESTimeline>::adopt(ges_timeline_new_audio_video());
        if (!createTimeline(nullptr)) {
            refusal = "Failed to create timeline";
        } else if (!ges_timeline_commit_sync(m_timelineObject.get()) || !ges_pipeline_set_timeline(m_pipeline.get(), m_timelineObject.get())) {
            refusal = "Failed to set timeline";
        }
    }
    if (refusal) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", refusal);
        // Only what this call built.
        if (isBusy()) {
            locker.unlock();
            stopPlaybackPipeline();
        }
        return false;
    }
    m_renderPath.clear();
    m_renderCompleted = false;
    addBusWatch();
    m_previewThread.reset();
    if (m_renderer) {
        m_renderer->setVisible(false);
    }
    m_previewThread = std::make_unique<VexaThread>();
    m_previewThread->startThread(0, &VexaGstEditingGraph::previewStart, this);
    return true;
}

int VexaGstEditingGraph::previewStart(void* graph)
{
    static_cast<VexaGstEditingGraph*>(graph)->onPreviewStart();
    return 0;
}

void VexaGstEditingGraph::onPreviewStart()
{
    const bool ready = [this] {
        QMutexLocker locker(&m_mutex);
        if (!m_pipeline) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "pipeline is nullptr");
            return false;
        }
        GstElement* pipeline = GST_ELEMENT(m_pipeline.get());
        GstState target = GST_STATE_PLAYING;
        if (!m_previewFlag) {
            // Paused at the first picture: the pipeline runs silently until it has it.
            if (m_audioSink) {
                g_object_set(m_audioSink.get(), "volume", 0.0, nullptr);
            }
            if (!GraphHelper::changePipelineState(pipeline, GST_STATE_PLAYING)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to change pipeline state [%d]", static_cast<int>(GST_STATE_PLAYING));
                return false;
            }
            target = GST_STATE_PAUSED;
        }
        if (!GraphHelper::changePipelineState(pipeline, target)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to change pipeline state [%d]", static_cast<int>(target));
            return false;
        }
        return true;
    }();
    // Reported with the mutex released: a receiver may use the graph.
    if (ready) {
        Q_EMIT previewReady();
    } else {
        Q_EMIT previewTimelineStatus(PREVIEW_TIMELINE_FAILED);
    }
}

void VexaGstEditingGraph::onPreviewReady()
{
    m_readyTicks = 0;
    m_readyTimer.start(100);
}

void VexaGstEditingGraph::onPreviewReadyTimer()
{
    ++m_readyTicks;
    if (m_readyTicks == 1) {
        seek(0);
    } else if (m_readyTicks >= 6) {
        m_readyTimer.stop();
        // A preview stopped meanwhile is not reported ready.
        if (!isBusy()) {
            return;
        }
        m_editingState = STATE_PREVIEWING;
        Q_EMIT previewTimelineStatus(PREVIEW_TIMELINE_OK);
    }
}

void VexaGstEditingGraph::onPreviewTimelineStatus(PREVIEW_TIMELINE_STATUS)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_audioSink) {
            g_object_set(m_audioSink.get(), "volume", 1.0, nullptr);
        }
    }
    if (m_renderer) {
        m_renderer->setVisible(true);
    }
}

bool VexaGstEditingGraph::play()
{
    QMutexLocker locker(&m_mutex);
    if (m_pipeline) {
        gst_element_set_state(GST_ELEMENT(m_pipeline.get()), GST_STATE_PLAYING);
    }
    return true;
}

bool VexaGstEditingGraph::pause()
{
    QMutexLocker locker(&m_mutex);
    if (m_pipeline) {
        gst_element_set_state(GST_ELEMENT(m_pipeline.get()), GST_STATE_PAUSED);
    }
    return true;
}

void VexaGstEditingGraph::stop()
{
    stopPlaybackPipeline();
}

void VexaGstEditingGraph::stopPlaybackPipeline()
{
    // The watch goes first, without the pipeline mutex: a message being handled may be in a
    // slot that takes it.
    removeBusWatch();
    QMutexLocker locker(&m_mutex);
    m_readyTimer.stop();
    if (m_pipeline) {
        gst_element_set_state(GST_ELEMENT(m_pipeline.get()), GST_STATE_NULL);
        m_pipeline.reset();
        for (EditingFilmInfo* film : qAsConst(m_films)) {
            film->releaseClip();
        }
        m_timelineObject.reset();
        m_videoSink.reset();
        m_audioSink.reset();
        const QFileInfo output(m_renderPath);
        if (m_editingState == STATE_RENDERING && !m_renderCompleted && output.isFile() && !output.isSymLink()) {
            // An unfinished render is no file: what was written goes (only ever a plain file:
            // a device or a link named as the output stays).
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "render not completed, removing [%s]", m_renderPath.toUtf8().constData());
            QFile::remove(m_renderPath);
        }
        m_renderPath.clear();
        m_editingState = STATE_STOPPED;
    }
    m_timelineObject.reset();
}

bool VexaGstEditingGraph::seek(long long position)
{
    QMutexLocker locker(&m_mutex);
    if (m_pipeline) {
        gst_element_seek(GST_ELEMENT(m_pipeline.get()), 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                         static_cast<gint64>(position) * GST_MSECOND, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    }
    return true;
}

int VexaGstEditingGraph::getPosition()
{
    QMutexLocker locker(&m_mutex);
    gint64 position = 0;
    if (!m_pipeline || !gst_element_query_position(GST_ELEMENT(m_pipeline.get()), GST_FORMAT_TIME, &position)) {
        return 0;
    }
    return static_cast<int>(position / GST_MSECOND);
}

bool VexaGstEditingGraph::takeSnapshot(int width, int height, IMAGE_FORMAT format, QString path)
{
    QMutexLocker locker(&m_mutex);
    if (format != IMAGE_FORMAT_JPEG && format != IMAGE_FORMAT_PNG) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "image format[%d] is not supported", static_cast<int>(format));
        return false;
    }
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "graph is not running");
        return false;
    }
    // A seek or a start still prerolling: the sink's last picture is not yet the one of the
    // sought time. Its end is waited for (bounded); a picture not ready by then is refused, not
    // answered with the one shown before.
    const GstStateChangeReturn state = gst_element_get_state(GST_ELEMENT(m_pipeline.get()), nullptr, nullptr, 30 * GST_SECOND);
    if (state == GST_STATE_CHANGE_FAILURE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get pipeline state");
        return false;
    }
    if (state == GST_STATE_CHANGE_ASYNC) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the picture of the current position is still being prepared: no snapshot");
        return false;
    }
    GstSample* lastSample = nullptr;
    if (m_videoSink) {
        g_object_get(m_videoSink.get(), "last-sample", &lastSample, nullptr);
    }
    const auto sample = GstRef<GstSample>::adopt(lastSample);
    if (!sample) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get last sample of video sink");
        return false;
    }
    const bool saved = ImageHelper::saveGlSampleToImage(sample.get(), format, QSize(width, height), path);
    if (!saved) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save image");
        return false;
    }
    return true;
}

void VexaGstEditingGraph::addBusWatch()
{
    // m_mutex held. The previous pipeline's watch is gone: stopPlaybackPipeline removes it before
    // the graph is free for the next preview or render.
    const auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(GST_ELEMENT(m_pipeline.get())));
    auto watch = std::make_shared<BusWatch>();
    watch->graph = this;
    gst_bus_add_watch_full(bus.get(), G_PRIORITY_DEFAULT, &VexaGstEditingGraph::busMessageCb,
                           new std::shared_ptr<BusWatch>(watch),
                           [](gpointer data) { delete static_cast<std::shared_ptr<BusWatch>*>(data); });
    m_busWatch = watch;
}

void VexaGstEditingGraph::removeBusWatch()
{
    std::shared_ptr<BusWatch> watch;
    GstRef<GstBus> bus;
    {
        QMutexLocker locker(&m_mutex);
        watch.swap(m_busWatch);
        if (watch && m_pipeline) {
            bus = GstRef<GstBus>::adopt(gst_element_get_bus(GST_ELEMENT(m_pipeline.get())));
        }
    }
    if (!watch) {
        return;
    }
    {
        QMutexLocker guard(&watch->mutex);
        watch->graph = nullptr;
    }
    // The watch may already be gone (end of stream or an error removes it).
    if (bus) {
        gst_bus_remove_watch(bus.get());
    }
}

gboolean VexaGstEditingGraph::busMessageCb(GstBus*, GstMessage* message, void* data)
{
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) {
        return TRUE;
    }
    BusWatch* watch = static_cast<std::shared_ptr<BusWatch>*>(data)->get();
    QMutexLocker guard(&watch->mutex);
    if (watch->graph) {
        watch->graph->handleBusMessage(message);
    }
    return FALSE;
}

void VexaGstEditingGraph::handleBusMessage(GstMessage* message)
{
    const int state = m_editingState;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        if (state == STATE_PREVIEWING) {
            Q_EMIT playCompleted();
        } else if (state == STATE_RENDERING) {
            m_progressMax = 100;
            m_renderCompleted = true;
            Q_EMIT saveCompleted();
        }
        return;
    }
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "pipeline error from %s: %s (%s)", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
             error ? error->message : "", debug ? debug : "");
    g_clear_error(&error);
    g_free(debug);
    if (state == STATE_RENDERING) {
        Q_EMIT saveFailed();
    } else {
        Q_EMIT previewTimelineStatus(PREVIEW_TIMELINE_FAILED);
    }
}
