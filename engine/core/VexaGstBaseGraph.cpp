// The base graph: pipeline, bus watch, run cycle, outputs and tear-down.
//
//                      concrete graph (getCaptureElement)
//   video element ──> [capture video tee, unless the graph made its own video tee] ──┬──> preview bin
//                                                                                     │   queue ─> upload ─> colour convert
//                                                                                     │   ─> (scale) ─> draw ─> window sink
//                                                                                     │   (preview off: queue ─> fakesink)
//                                                                                     └──> outputs, "vexasink__<id>" bins
//   audio element ──> audio tee ──> queue ─> fakesink (while no output takes audio)
//
// Threads:
//   graph thread        construction, settings, runGraph (builds everything), stopGraph, destruction
//   run thread          sets PLAYING, waits up to 5 s, emits runGraphStatus
//   engine GLib thread  the bus watch (forwarded end of stream of outputs, audio levels)
//   streaming threads   frame probe, stop probes of outputs
#include "VexaGstBaseGraph.h"
#include "StickerEffectCfgParser.h"

#include <QDateTime>
#include <QMetaType>
#include <mutex>

#include "ClassDescriptionHelper.h"
#include "AudioDevice.h"
#include "GraphHelper.h"
#include "PreviewSink.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstEncoder.h"
#include "VexaGstGlDisplay.h"
#include "VexaGstLog.h"
#include "VexaGstModule.h"
#include "VexaGstRenderer.h"
#include "VexaGstSink.h"
#include "VexaGstStreamSink.h"
#include "VexaGstStreamCore.h"
#include "VexaThread.h"

namespace {
const char* kTag = "BaseGraph";
// The run thread sets the pipeline playing at once: everything it needs is built before the
// thread starts, and a pause here (50 ms once) only put off the preview's first picture.
constexpr int kRunDelayMs = 0;
constexpr GstClockTime kRunWait = 5 * GST_SECOND;
} // namespace

// Shared by the graph and its bus watch. The main loop frees it when the watch is gone, which
// is after any callback still running has returned; the graph detaches itself under the mutex,
// so a callback either finishes before the graph goes on tearing down or never sees it.
struct VexaGstBusWatchGuard {
    // Recursive: held while a message is handled, and what the handling emits may tear the
    // graph down on this thread, which detaches it under the mutex again.
    std::recursive_mutex mutex;
    VexaGstBaseGraph* graph = nullptr;
    GSource* source = nullptr;

    static void destroy(gpointer data) { delete static_cast<VexaGstBusWatchGuard*>(data); }
};

VexaGstBaseGraph::VexaGstBaseGraph(GRAPH_TYPE type, bool previewEnabled)
    : VexaGstGraph(type), m_previewEnabled(previewEnabled)
{
    qRegisterMetaType<SOURCE_STATUS>("SOURCE_STATUS");
    qRegisterMetaType<REMOVE_SOURCE_STATUS>("REMOVE_SOURCE_STATUS");
    qRegisterMetaType<ADD_SOURCE_STATUS>("ADD_SOURCE_STATUS");
    qRegisterMetaType<RUN_GRAPH_STATUS>("RUN_GRAPH_STATUS");
    qRegisterMetaType<ADD_SINK_STATUS>("ADD_SINK_STATUS");
    qRegisterMetaType<DELETE_SINK_STATUS>("DELETE_SINK_STATUS");
    qRegisterMetaType<PAUSE_FILM_SOURCE_STATUS>("PAUSE_FILM_SOURCE_STATUS");
    qRegisterMetaType<STOP_FILM_SOURCE_STATUS>("STOP_FILM_SOURCE_STATUS");
    qRegisterMetaType<PLAY_FILM_SOURCE_STATUS>("PLAY_FILM_SOURCE_STATUS");
    qRegisterMetaType<ADD_FILM_SOURCE_STATUS>("ADD_FILM_SOURCE_STATUS");
    qRegisterMetaType<SNAPSHOT_STATUS>("SNAPSHOT_STATUS");
    qRegisterMetaType<SERVER_SOURCE_CLIENT_STATUS>("SERVER_SOURCE_CLIENT_STATUS");
    qRegisterMetaType<VEXA_MEDIA_TYPE>("VEXA_MEDIA_TYPE");
    qRegisterMetaType<QList<VexaGstFaceLandmark>>("QList<VexaGstFaceLandmark>");
    qRegisterMetaType<QList<QRect>>("QList<QRect>");

    m_deviceMonitor = VexaGstDeviceMonitor::instance();
}

VexaGstBaseGraph::~VexaGstBaseGraph()
{
    m_destroying = true;
    // The default-output watcher reports on the audio service's thread: it goes first.
    delete m_systemAudioMonitor;
    m_systemAudioMonitor = nullptr;
    delete m_audioReadyThread;
    m_audioReadyThread = nullptr;
    delete m_sourceRemovalThread;
    m_sourceRemovalThread = nullptr;
    delete m_filmStartThread;
    m_filmStartThread = nullptr;
    // Tear down first: the window sink's handlers are disconnected and the pipeline is in NULL
    // before anything its callbacks use is deleted.
    VexaGstBaseGraph::stopGraph();
    {
        QMutexLocker locker(&m_animationLock);
        qDeleteAll(m_animationEffects);
        m_animationEffects.clear();
    }
    delete m_renderer;
    m_renderer = nullptr;
    if (m_ownsPreviewBin && m_previewBin) {
        gst_object_unref(m_previewBin);
    }
    m_previewBin = nullptr;
    if (m_ownsVideoFakeSinkBin && m_videoFakeSinkBin) {
        gst_object_unref(m_videoFakeSinkBin);
    }
    m_videoFakeSinkBin = nullptr;
    delete m_graphVideoSourceInfo;
    m_graphVideoSourceInfo = nullptr;
}

// --- Build and run -------------------------------------------------------------------------

bool VexaGstBaseGraph::runGraph(VexaGstRenderer* renderer)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Enter");
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "%s", Medora::ClassDescriptionHelper::toString(renderer).toUtf8().constData());
    if (m_running || (m_runThread && m_runThread->isRunning())) {
        return true; // running, or starting: the renderer is not used
    }
    if (!renderer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Renderer is null.");
        return false;
    }
    if (renderer->getType() != VexaGstRenderer::QWIDGET) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown renderer type %d", static_cast<int>(renderer->getType()));
        return false;
    }
    delete m_renderer;
    m_renderer = new VexaGstQWidgetRenderer(static_cast<VexaGstQWidgetRenderer*>(renderer)->getView());
    if (!createAndRunPreviewGraph()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create and run graph");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::runGraph()
{
    if (m_running || (m_runThread && m_runThread->isRunning())) {
        return true;
    }
    if (!createAndRunPreviewGraph()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create and run graph");
        return false;
    }
    return true;
}

int VexaGstBaseGraph::getLastError()
{
    return VexaGstErrorCode::lastError;
}

bool VexaGstBaseGraph::createAndRunPreviewGraph()
{
    if (!VexaGstStreamCore::checkUsable(kTag, "createAndRunPreviewGraph")) {
        return false;
    }
    if (m_pipeline) {
        // What an earlier failed build or start left behind goes before a new build.
        stopGraph();
    }
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    m_bus = GstRef<GstBus>::adopt(gst_pipeline_get_bus(GST_PIPELINE(m_pipeline)));

    // The watch is served by the engine's GLib main-loop thread.
    auto* guard = new VexaGstBusWatchGuard;
    guard->graph = this;
    guard->source = gst_bus_create_watch(m_bus.get());
    g_source_set_callback(guard->source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(busMessageCb)),
                          guard, VexaGstBusWatchGuard::destroy);
    g_source_attach(guard->source, gloop ? g_main_loop_get_context(gloop) : nullptr);
    m_busWatch = guard;
    // Failed writes of outputs are seen on the writing thread, before the failure returns
    // upstream into the graph; GL elements asking for a display get the process's one.
    GstBusSyncHandler syncHandler = [](GstBus* bus, GstMessage* message, gpointer graph) {
        if (VexaGstGlDisplay::answerRequest(message)) {
            gst_message_unref(message); // answered: a dropped message is the handler's to release
            return GST_BUS_DROP;
        }
        return busSyncCb(bus, message, graph);
    };
    gst_bus_set_sync_handler(m_bus.get(), syncHandler, this, nullptr);

    if (!createSourceGraph()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create source graph.");
        return false;
    }
    updateSourceInfo();
    if (!connectPreviewSink()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create preview graph.");
        return false;
    }
    m_runThread = new VexaThread();
    m_runThread->startThread(kRunDelayMs, runGraphCallback, this);
    return true;
}

bool VexaGstBaseGraph::createSourceGraph()
{
    GstElement* video = nullptr;
    GstElement* audio = nullptr;
    if (!getCaptureElement(m_pipeline, &video, &audio)) {
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "failed to get video capture source element");
        return false;
    }
    if (video && !m_videoTee) {
        if (!g_str_has_prefix(GST_ELEMENT_NAME(video), "tee")) {
            m_captureVideoTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
            if (!m_captureVideoTee) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tee element");
                return false;
            }
            if (!gst_element_link(video, m_captureVideoTee)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to tee element");
                return false;
            }
        }
    }
    if (audio) {
        m_audioTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
        if (!m_audioTee) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tee element");
            return false;
        }
        // Outputs and the fake branch come and go: for a moment no branch may be linked (an
        // output undone while the fake branch's removal was still waiting), and a push that
        // finds none would stop the audio's streaming thread for good.
        g_object_set(m_audioTee, "allow-not-linked", TRUE, nullptr);
        if (!gst_element_link(audio, m_audioTee)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to tee element");
            return false;
        }
        m_hasAudio = true;
    }
    return true;
}

int VexaGstBaseGraph::runGraphCallback(void* data)
{
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    bool started = true;
    if (!graph->m_deferredStart) {
        GstStateChangeReturn ret = gst_element_set_state(graph->m_pipeline, GST_STATE_PLAYING);
        if (ret == GST_STATE_CHANGE_ASYNC) {
            // Still asynchronous after the wait counts as started; only a failure does not.
            ret = gst_element_get_state(graph->m_pipeline, nullptr, nullptr, kRunWait);
        }
        if (ret == GST_STATE_CHANGE_FAILURE) {
            started = false;
        } else {
            graph->m_running = true;
        }
    }
    RUN_GRAPH_STATUS status = RUN_GRAPH_OK;
    if (started) {
        graph->updateSourceInfo();
    } else {
        // The element's own error is usually still queued on the bus, which the stop below
        // flushes: it is handled now, so that the reason of the failure is not lost.
        if (graph->m_bus && graph->m_busWatch) {
            while (GstMessage* message = gst_bus_pop_filtered(
                       graph->m_bus.get(), static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_WARNING))) {
                busMessageCb(graph->m_bus.get(), message, graph->m_busWatch);
                gst_message_unref(message);
            }
        }
        gst_element_set_state(graph->m_pipeline, GST_STATE_NULL);
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to run graph.");
        status = RUN_GRAPH_FAILED;
    }
    if (!graph->m_deferredStart) {
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Run graph procedure completed. Status: %d", static_cast<int>(status));
        Q_EMIT graph->runGraphStatus(status);
    }
    return 0;
}

void VexaGstBaseGraph::stopGraph()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    // Detection workers read frames of the pipeline: they end before it stops.
    stopSourceFeatures();
    // Changes still waiting for data end now (as failed): their callers are not left waiting.
    cancelElementChanges();
    cancelSnapshot();
    disconnectWindowHandlers();
    {
        // The mixer's pad goes with the pipeline; a later run rests again as its preview asks.
        QMutexLocker rest(&m_restLock);
        m_restPad.reset();
        m_restProbeId = 0;
        m_atRest = false;
        m_previewStarted = false;
    }

    delete m_runThread; // waits for a start in progress (its wait)
    m_runThread = nullptr;

    m_stopping = true;
    if (m_pipeline) {
        GraphHelper::stopStreamingThreads(m_pipeline);
    }
    {
        // A deferred output attach (a stream's or a recording's) runs on the video's streaming
        // thread, holding the gate: the flush above sends back whatever it waits for downstream,
        // and the video's thread has ended, so one under way has finished. Later ones (from a
        // pad that outlives the pipeline) find the gate closed and only free what they carried.
        const std::shared_ptr<DetachGate> closing =
            std::atomic_exchange(&m_attachGate, std::make_shared<DetachGate>());
        std::lock_guard<std::mutex> gate(closing->lock);
        closing->open = false;
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    }
    // A detach probe may have fired while the streaming threads were going down: its removal
    // worker uses the source and the pipeline, which go below. Probes still installed on pads
    // that outlive the pipeline find the gate closed.
    {
        const std::shared_ptr<DetachGate> closing =
            std::atomic_exchange(&m_detachGate, std::make_shared<DetachGate>());
        std::lock_guard<std::mutex> gate(closing->lock);
        closing->open = false;
    }
    delete m_sourceRemovalThread;
    m_sourceRemovalThread = nullptr;
    // No window handler and no streaming thread uses the drawers any more.
    deleteDrawers();
    if (m_framePad) {
        if (m_frameProbeId) {
            gst_pad_remove_probe(m_framePad.get(), m_frameProbeId);
        }
        m_framePad.reset();
    }
    m_frameProbeId = 0;
    if (m_previewTeePad) {
        GraphHelper::releaseTeePad(m_previewTeePad.get());
        m_previewTeePad.reset();
    }
    if (m_busWatch) {
        // Waits, without a cap, until a callback in progress has left; later ones see no graph.
        {
            std::lock_guard<std::recursive_mutex> lock(m_busWatch->mutex);
            m_busWatch->graph = nullptr;
        }
        GSource* source = m_busWatch->source;
        m_busWatch = nullptr; // freed by the main loop with the source
        g_source_destroy(source);
        g_source_unref(source);
    }
    if (m_bus) {
        gst_bus_set_sync_handler(m_bus.get(), nullptr, nullptr, nullptr);
        m_bus.reset();
    }
    if (m_pipeline) {
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    removeSourceData();
    // The graph owns every source created through it.
    destroySources();

    // The servers go before the outputs that mount streams on them.
    deleteRtspServers();
    QMutexLocker outputs(&m_outputLock);
    m_streamsAwaitingBackup.clear();
    for (VexaGstSink* sink : m_sinks) {
        delete sink->getSinkCallbackData();
        delete sink;
    }
    m_sinks.clear();
    m_audioCountedSinks.clear();
    m_stoppingSinks.clear();
    m_audioSinkCount = 0;
    outputs.unlock();
    // Encoders go after the pipeline: their teardown needs no running pipeline.
    deleteEncoders();

    // Everything below belonged to the released pipeline.
    m_captureVideoTee = nullptr;
    m_videoTee = nullptr;
    m_audioTee = nullptr;
    m_encoderVideoQueue = nullptr;
    m_encoderVideoConvert = nullptr;
    m_audioFakeQueue = nullptr;
    m_audioFakeSink = nullptr;
    m_previewSink = nullptr;
    m_previewDrawElement = nullptr;
    {
        QMutexLocker scale(&m_previewScaleLock);
        m_previewScaleCaps = nullptr;
    }
    m_videoFakeSink = nullptr;
    // Bins of a deferred start whose picture never came are still the graph's own.
    if (m_ownsPreviewBin && m_previewBin) {
        gst_object_unref(m_previewBin);
    }
    m_previewBin = nullptr;
    m_ownsPreviewBin = false;
    if (m_ownsVideoFakeSinkBin && m_videoFakeSinkBin) {
        gst_object_unref(m_videoFakeSinkBin);
    }
    m_videoFakeSinkBin = nullptr;
    m_ownsVideoFakeSinkBin = false;
    {
        QMutexLocker locker(&m_deferredLinkLock);
        m_deferredTee.reset();
        m_deferredBranchesMade = false;
    }
    m_deferredStart = false;
    m_hasAudio = false;
    m_audioMixer = nullptr;
    m_audioSilence = nullptr;
    // A stopped graph is not running: a later runGraph builds it again.
    m_running = false;
    m_stopping = false;
}

void VexaGstBaseGraph::updateSourceInfo() {}

void VexaGstBaseGraph::removeSourceData() {}

// --- Settings ------------------------------------------------------------------------------

void VexaGstBaseGraph::setVideoOutput(VIDEO_OUTPUT output)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "video output %d", static_cast<int>(output));
    m_videoOutput = output;
}

void VexaGstBaseGraph::setAudioInput(AUDIO_INPUT input)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "audio input %d", static_cast<int>(input));
    m_audioInput = input;
}

void VexaGstBaseGraph::setAudioMixerOutputProperty(int sampleRate, int channels)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "sample rate: %d, channels: %d", sampleRate, channels);
    m_audioSampleRate = sampleRate;
    m_audioChannels = channels;
}

void VexaGstBaseGraph::setVideoMixerOutputProperty(Medora::Graph::VexaGstVideoMixerParam param)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "framerate: %s background: %d",
             param.frameRate.getFrameRate().toUtf8().constData(), static_cast<int>(param.background.color));
    m_imageFrameRate = param.frameRate;
    m_videoMixerParam.background = param.background;
    m_videoMixerParam.frameRate = param.frameRate;
}

// --- Bus -----------------------------------------------------------------------------------

gboolean VexaGstBaseGraph::busMessageCb(GstBus*, GstMessage* message, void* data)
{
    auto* guard = static_cast<VexaGstBusWatchGuard*>(data);
    std::lock_guard<std::recursive_mutex> lock(guard->mutex);
    VexaGstBaseGraph* graph = guard->graph;
    if (!graph || graph->m_destroying) {
        return TRUE;
    }
    graph->m_inBusCallback = true;
    // Errors and warnings change nothing in the graph, but they are never silent.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        if (isError) {
            gst_message_parse_error(message, &error, &debug);
        } else {
            gst_message_parse_warning(message, &error, &debug);
        }
        VEXA_LOG(kTag, isError ? LOG_LEVEL_ERROR : LOG_LEVEL_WARNING, "%s from %s: %s (%s)",
                 isError ? "error" : "warning", GST_MESSAGE_SRC_NAME(message), error ? error->message : "",
                 debug ? debug : "");
        g_clear_error(&error);
        g_free(debug);
    }
    graph->onHandleBusMessage(message, graph);
    graph->m_inBusCallback = false;
    return TRUE;
}

void VexaGstBaseGraph::onHandleBusMessage(GstMessage* message, void*)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
        onMessageElement(message);
    }
}

void VexaGstBaseGraph::onMessageElement(GstMessage* message)
{
    const GstStructure* structure = gst_message_get_structure(message);
    if (!structure) {
        return;
    }
    if (gst_structure_has_name(structure, "level")) {
        updateAudioLevels(message, structure);
        return;
    }
    if (!gst_structure_has_name(structure, "GstBinForwarded")) {
        return;
    }
    GstMessage* taken = nullptr;
    if (!gst_structure_get(structure, "message", GST_TYPE_MESSAGE, &taken, nullptr) || !taken) {
        return;
    }
    const auto wrapped = GstRef<GstMessage>::adopt(taken);
    if (GST_MESSAGE_TYPE(wrapped.get()) == GST_MESSAGE_EOS) {
        GstObject* from = GST_MESSAGE_SRC(wrapped.get());
        QString name;
        if (const auto parent = GstRef<GstObject>::adopt(from ? gst_object_get_parent(from) : nullptr)) {
            name = QString::fromUtf8(GST_OBJECT_NAME(parent.get()));
        }
        if (name.contains(QLatin1String("vexasink__"))) {
            bool ok = false;
            const int sinkId = name.split(QStringLiteral("__")).value(1).toInt(&ok, 10);
            if (ok) {
                onStreamSinkStopped(sinkId);
            }
        }
    } else if (GST_MESSAGE_TYPE(wrapped.get()) == GST_MESSAGE_SEGMENT_DONE) {
        // A looping film: back to the start without a gap.
        GstObject* from = GST_MESSAGE_SRC(wrapped.get());
        GstElement* element = GST_IS_ELEMENT(from) ? GST_ELEMENT(from) : nullptr;
        if (element) {
            gst_element_seek(element, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_SEGMENT, GST_SEEK_TYPE_SET, 0,
                             GST_SEEK_TYPE_END, 0);
        }
    }
}

// --- Outputs -------------------------------------------------------------------------------

VexaGstSink* VexaGstBaseGraph::findSink(int sinkId, bool take)
{
    QMutexLocker lock(&m_outputLock);
    for (int i = 0; i < m_sinks.size(); ++i) {
        if (m_sinks.at(i)->getId() == sinkId) {
            return take ? m_sinks.takeAt(i) : m_sinks.at(i);
        }
    }
    return nullptr;
}

void VexaGstBaseGraph::deleteSinkNow(VexaGstSink* sink)
{
    const int id = sink->getId();
    sink->onStopGraph();
    delete sink->getSinkCallbackData();
    delete sink;
    Q_EMIT deleteSinkStatus(takeRemovalStatus(id), id);
    // The last output gone, a hidden preview's mixer rests again.
    updateRest();
}

bool VexaGstBaseGraph::deleteSink(int sinkId)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "sink id: %d", sinkId);
    QMutexLocker lock(&m_outputLock);
    VexaGstSink* sink = findSink(sinkId, false);
    if (!sink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "sink not found [id: %d]", sinkId);
        return false;
    }
    // An output whose bin is not fed (its link failed or it was never linked) would never see
    // the end of stream that reports its removal: it goes at once.
    GstElement* bin = sink->getBin();
    bool fed = false;
    if (const auto binPad = GstRef<GstPad>::adopt(bin ? gst_element_get_static_pad(bin, "sink") : nullptr)) {
        fed = gst_pad_is_linked(binPad.get());
    }
    if (sink->getType() == VexaGstSink::SINK_TYPE_PREVIEW && (!fed || !m_running)) {
        findSink(sinkId, true);
        deleteSinkNow(sink);
        return true;
    }
    if (sink->getType() == VexaGstSink::SINK_TYPE_VIRTUAL_VIDEO) {
        return deleteVirtualVideoSink(sink);
    }
    if (sink->getType() == VexaGstSink::SINK_TYPE_WEBRTC) {
        return deleteWebrtcSink(sink);
    }
    if (sink->getType() != VexaGstSink::SINK_TYPE_PREVIEW) {
        return deleteEncodedSink(sink);
    }
    sink->stop();
    return true;
}

void VexaGstBaseGraph::onStreamSinkStopped(int sinkId)
{
    QMutexLocker lock(&m_outputLock);
    VexaGstSink* sink = findSink(sinkId, false);
    if (!sink || sink->isEncoderRemovalPending()) {
        return;
    }
    if (VexaGstStreamSink* stream = findSinkByBackupSinkId(sinkId)) {
        onBackupSinkStopped(sink, stream);
        return;
    }
    SinkCallbackData* data = sink->getSinkCallbackData();
    VexaGstEncoder* encoder = data && data->encoderId >= 0 ? findEncoder(data->encoderId, false) : nullptr;
    if (!encoder) {
        m_stoppingSinks.remove(sinkId);
        findSink(sinkId, true);
        deleteSinkNow(sink);
        return;
    }
    const bool last = encoder->getSinkCount() == 1 && encoder->getSinkIds().contains(sinkId);
    if (last) {
        // The encoder takes itself apart; onEncoderRemoved deletes the output then. The
        // callback data goes with the sink, never before it.
        sink->setEncoderRemovalPending(true);
        encoder->removeSink(sinkId);
        return;
    }
    encoder->removeSink(sinkId);
    m_stoppingSinks.remove(sinkId);
    findSink(sinkId, true);
    // Its pads of the encoder's tees go back: the encoder keeps feeding the other outputs.
    sink->releaseUpstreamPads();
    sink->onStopGraph();
    delete sink->getSinkCallbackData();
    delete sink;
    Q_EMIT deleteSinkStatus(takeRemovalStatus(sinkId), sinkId);
}
