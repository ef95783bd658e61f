// The picture-in-picture graph.
//
//   videotestsrc (1x1 black, live) -> capsfilter (1x1, mixer rate) -> queue -> upload ─┐
//                                                                                       v
//   source branch: [source's own elements] -> (P010 -> NV12) -> upload bin ──> video mixer
//     upload bin: (videorate, rate caps, face landmarks: cameras) queue -> upload ->     │
//                 memory caps -> colour convert -> mixer format caps                     │
//     then (keystone) -> (rotation/mirror, crop shader) -> mixer request pad             │
//                                                                                       v
//   video mixer -> grid shader (OpenGL) -> capsfilter (output size, rate, colorimetry)
//               -> (animation effect) -> video tee -> preview / virtual camera / encoders
//
// Sources attached before the run are linked while the pipeline is built; later ones are
// linked into the running mixer (addDynamicSource) and leave it through a blocking probe in
// front of their mixer pad (removeDynamicSource). A synchronous attach waits for the first
// buffer at the new mixer pad.
#include "VexaGstPipGraph.h"

#include <QMutex>
#include <gst/base/gstbasetransform.h>
#include <QSemaphore>
#include <atomic>
#include <memory>

#include "AudioCaptureSource.h"
#include "CaptureSource.h"
#include "GlslRepository.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "MediaSource.h"
#include "VideoAudioCaptureSource.h"
#include "MultipleOutputSource.h"
#include "ServerSource.h"
#include "UriMediaSource.h"
#include "ScreenCaptureSource.h"
#include "TextSource.h"
#include "VexaGstImageSource.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaThread.h"
#include "VideoCaptureSource.h"
#include "VideoTestSource.h"
#include "WindowCaptureSource.h"

namespace {
const char* kTag = "PipGraph";
constexpr guint kFirstBufferWaitMs = 3000;

// The wait of a synchronous attach for the first buffer at the mixer pad. Shared by the
// caller, the buffer probe and the time-out, which may still be running when the caller leaves.
struct FirstBufferWait {
    QSemaphore done;
    std::atomic<bool> finished{false};
    std::atomic<bool> timedOut{false};
};
using WaitHandle = std::shared_ptr<FirstBufferWait>;

// Waits for the status callback of a detach the graph starts on its own.
struct InternalDetach {
    QSemaphore done;
    std::atomic<int> status{-1};
};

void onInternalDetach(REMOVE_SOURCE_STATUS status, int, void* data)
{
    auto* wait = static_cast<InternalDetach*>(data);
    wait->status = status;
    wait->done.release();
}

VideoCaptureSource* asCamera(Source* source)
{
    return source->getType() == SOURCE_TYPE_VIDEO_CAPTURE ? dynamic_cast<VideoCaptureSource*>(source) : nullptr;
}

double frameRateValue(const QString& text)
{
    return static_cast<double>(text.toFloat());
}
} // namespace

VexaGstPipGraph::VexaGstPipGraph(QSize outputResolution, bool previewEnabled)
    : VexaGstBaseGraph(GRAPH_TYPE_PIP, previewEnabled)
{
    m_outputResolution = outputResolution;
}

VexaGstPipGraph::~VexaGstPipGraph()
{
    stopGraph();
}

// --- The mixer chain --------------------------------------------------------------------------

bool VexaGstPipGraph::getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!getVideoCaptureElement(pipeline, video)) {
        return false;
    }
    return !audio || getAudioCaptureElement(pipeline, audio);
}

bool VexaGstPipGraph::getVideoCaptureElement(GstElement* pipeline, GstElement** video)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const VexaGstFrameRate rate = m_videoMixerParam.frameRate;
    const bool vulkan = m_videoOutput == VIDEO_OUTPUT_VULKAN;
    const QString memory = GraphHelper::getMixerMemoryName(m_videoOutput);

    ElementDescriptor black(QStringLiteral("videotestsrc"));
    black.addProperty(QStringLiteral("pattern"), 2);
    black.addProperty(QStringLiteral("is-live"), true);
    m_blackSource = GraphHelper::addElementToPipeline(pipeline, black);
    if (!m_blackSource) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create black source element");
        return false;
    }
    const QByteArray blackCapsText =
        QStringLiteral("video/x-raw, width=1, height=1, framerate=%1/%2")
            .arg(rate.getFrameRateN())
            .arg(rate.getFrameRateD())
            .toUtf8();
    ElementDescriptor blackCapsDescriptor(QStringLiteral("capsfilter"));
    blackCapsDescriptor.addProperty(QStringLiteral("caps"), blackCapsText.constData());
    GstElement* blackCaps = GraphHelper::addElementToPipeline(pipeline, blackCapsDescriptor);
    if (!blackCaps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create black source caps element");
        return false;
    }
    GstElement* queue = GraphHelper::addElementToPipeline(pipeline, "queue", nullptr);
    if (!queue) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue element");
        return false;
    }
    GstElement* upload =
        GraphHelper::addElementToPipeline(pipeline, GraphHelper::getMixerUploadName(m_videoOutput).toUtf8().constData(),
                                          nullptr);
    m_videoMixer =
        GraphHelper::addElementToPipeline(pipeline, GraphHelper::getMixerName(m_videoOutput).toUtf8().constData(),
                                          nullptr);
    if (!m_videoMixer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video mixer element");
        return false;
    }
    setBackground(m_videoMixerParam.background);
    {
        m_lastCatchUpRequest = -1;
        m_lastCatchUpLog = -1;
        m_catchUpsUnlogged = 0;
        {
            std::lock_guard<std::mutex> lock(m_inputLateLock);
            m_inputLateSecond = -1;
            m_inputLateNow = m_inputLateBefore = 0;
        }
        if (const auto mixerSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_videoMixer, "src"))) {
            gst_pad_add_probe(mixerSrc.get(), GST_PAD_PROBE_TYPE_BUFFER, mixerLagProbeCb, this, nullptr);
        }
    }

    m_gridShader = nullptr;
    if (m_videoOutput == VIDEO_OUTPUT_OPENGL) {
        GString* shader = GlslRepository::createDrawGridShader();
        ElementDescriptor grid(QStringLiteral("glshader"));
        grid.addProperty(QStringLiteral("fragment"), shader->str);
        m_gridShader = GraphHelper::addElementToPipeline(pipeline, grid);
        GlslRepository::freeShader(shader);
        if (!m_gridShader) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create shader element.");
            return false;
        }
    }
    m_gridShaderReady = false;
    setShowGrid(m_showGrid);
    if (m_gridShader) {
        const auto gridSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_gridShader, "src"));
        gst_pad_add_probe(gridSrc.get(), GST_PAD_PROBE_TYPE_BUFFER, gridShaderReadyCb, this, nullptr);
    }

    QString mixerCaps = QStringLiteral("video/x-raw(%1), width=%2, height=%3, framerate=%4/%5")
                            .arg(memory)
                            .arg(m_outputResolution.width())
                            .arg(m_outputResolution.height())
                            .arg(rate.getFrameRateN())
                            .arg(rate.getFrameRateD());
    if (m_videoOutput == VIDEO_OUTPUT_OPENGL) {
        mixerCaps += QStringLiteral(",colorimetry=") + getColorimetry(m_outputResolution);
    }
    const QByteArray mixerCapsText = mixerCaps.toUtf8();
    ElementDescriptor mixerCapsDescriptor(QStringLiteral("capsfilter"));
    mixerCapsDescriptor.addProperty(QStringLiteral("caps"), mixerCapsText.constData());
    m_mixerCapsFilter = GraphHelper::addElementToPipeline(pipeline, mixerCapsDescriptor);

    m_animationElement = nullptr;
    m_completeEffectHandlerId = 0;
    if (m_animationEnabled) {
        const QByteArray name = GraphHelper::getBeautyfaceName(m_videoOutput).toUtf8();
        m_animationElement = GraphHelper::addElementToPipeline(pipeline, name.constData(), nullptr);
        if (!m_animationElement) {
            // The face effect plug-in is optional: the picture goes on without the effect.
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "no animation effect element (%s), animation effects are off",
                     name.constData());
        } else {
            m_completeEffectHandlerId =
                g_signal_connect(m_animationElement, "complete-effect", G_CALLBACK(completeEffect), this);
            updateEffectCfgFiles();
        }
    }

    m_videoTee = GraphHelper::addElementToPipeline(pipeline, "tee", nullptr);

    QList<GstElement*> chain = {m_blackSource, blackCaps, queue, upload, m_videoMixer};
    if (m_gridShader) {
        chain << m_gridShader;
    }
    chain << m_mixerCapsFilter;
    if (m_animationElement) {
        chain << m_animationElement;
    }
    chain << m_videoTee;
    for (int i = 0; i + 1 < chain.size(); ++i) {
        if (!chain.at(i) || !chain.at(i + 1) || !gst_element_link(chain.at(i), chain.at(i + 1))) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect black source element");
            return false;
        }
    }

    m_mixerOutputInVulkanMemory = vulkan;
    m_mixerOutputInGlMemory = m_videoOutput == VIDEO_OUTPUT_OPENGL;

    delete m_graphVideoSourceInfo;
    m_graphVideoSourceInfo = new VexaGstSourceInfo();
    m_graphVideoSourceInfo->setFrameRate(rate.getFrameRateN(), rate.getFrameRateD());
    m_graphVideoSourceInfo->setSize(m_outputResolution);
    m_graphVideoSourceInfo->setVideoFormat(VIDEO_FORMAT_NV12);

    {
        QMutexLocker locker(&m_sourceListLock);
        for (Source* source : m_graphSources) {
            if (auto* camera = asCamera(source)) {
                // Camera frames are stamped with the mixer chain's running position.
                camera->setReferenceClock(m_blackSource);
            }
            switch (source->getType()) {
            case SOURCE_TYPE_VIDEO_CAPTURE:
            case SOURCE_TYPE_WINDOW:
            case SOURCE_TYPE_SCREEN:
            case SOURCE_TYPE_IMAGE:
            case SOURCE_TYPE_MARQUEE:
            case SOURCE_TYPE_QWIDGET:
            case SOURCE_TYPE_VIDEO_TEST:
            case SOURCE_TYPE_TEXT:
                if (!connectSourceToMixer(source)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect the source %d element",
                             static_cast<int>(source->getType()));
                    return false;
                }
                break;
            case SOURCE_TYPE_FILM:
            case SOURCE_TYPE_NETWORK:
            case SOURCE_TYPE_WEBRTC:
                // Decoding starts now; the streams join the mixers as they are found.
                if (!addUriMediaSource(source, true)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to start the media source %d", source->getId());
                }
                break;
            case SOURCE_TYPE_SERVER:
                // The listener starts now; its tracks join the mixers when a caller sends them.
                if (!source->createGraph(m_pipeline)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to start the server source %d", source->getId());
                }
                break;
            default:
                // Audio joins through the audio mixer, decoded media when its streams are found.
                break;
            }
        }
    }
    *video = m_videoTee;
    return true;
}

namespace {
// The running time of a buffer passing a pad of `element` and the running time now, by the
// element's clock; false while either is unknown.
bool runningTimes(GstPad* pad, GstElement* element, GstBuffer* buffer, GstClockTime* picture, GstClockTime* now)
{
    if (!buffer || !element || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        return false;
    }
    const auto clock = GstRef<GstClock>::adopt(gst_element_get_clock(element));
    if (!clock) {
        return false;
    }
    const GstClockTime time = gst_clock_get_time(clock.get());
    const GstClockTime base = gst_element_get_base_time(element);
    const auto segmentEvent = GstRef<GstEvent>::adopt(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
    if (!segmentEvent || time < base) {
        return false;
    }
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(segmentEvent.get(), &segment);
    *picture = segment ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                       : GST_CLOCK_TIME_NONE;
    *now = time - base;
    return GST_CLOCK_TIME_IS_VALID(*picture);
}
} // namespace

GstPadProbeReturn VexaGstPipGraph::mixerInputProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    auto* graph = static_cast<VexaGstPipGraph*>(data);
    GstClockTime picture = GST_CLOCK_TIME_NONE;
    GstClockTime now = GST_CLOCK_TIME_NONE;
    if (!runningTimes(pad, GST_ELEMENT(GST_OBJECT_PARENT(pad)), GST_PAD_PROBE_INFO_BUFFER(info), &picture, &now)) {
        return GST_PAD_PROBE_OK;
    }
    const qint64 late = now > picture ? static_cast<qint64>(now - picture) : 0;
    const qint64 second = static_cast<qint64>(now / GST_SECOND);
    std::lock_guard<std::mutex> lock(graph->m_inputLateLock);
    if (second != graph->m_inputLateSecond) {
        graph->m_inputLateBefore = second == graph->m_inputLateSecond + 1 ? graph->m_inputLateNow : 0;
        graph->m_inputLateNow = 0;
        graph->m_inputLateSecond = second;
    }
    graph->m_inputLateNow = std::max(graph->m_inputLateNow, late);
    return GST_PAD_PROBE_OK;
}

qint64 VexaGstPipGraph::inputLateness(GstClockTime running)
{
    const qint64 second = static_cast<qint64>(running / GST_SECOND);
    std::lock_guard<std::mutex> lock(m_inputLateLock);
    qint64 late = 0;
    if (second == m_inputLateSecond) {
        late = std::max(m_inputLateNow, m_inputLateBefore);
    } else if (second == m_inputLateSecond + 1) {
        late = m_inputLateNow;
    }
    return std::min(late, kMixerInputLatenessLimitMs * static_cast<qint64>(GST_MSECOND));
}

GstPadProbeReturn VexaGstPipGraph::mixerLagProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    // The sinks of the output do not synchronise to the clock, so nothing else tells the mixer
    // that it is late. A mixer slower than the frame rate (software rendering, a busy machine)
    // would fall further behind with every picture: sources that join or change (a caption, a
    // still picture, a turn) would show only once the output reached their time, and a branch's
    // drain would wait behind it. The mixer drops the pictures it is behind by and goes on at
    // the time of its inputs' latest pictures.
    auto* graph = static_cast<VexaGstPipGraph*>(data);
    // While an encoder takes the picture (a recording, a stream) every picture is kept, late or
    // not: a recording that skipped them lost seconds of its video on a busy machine.
    if (graph->m_encoderCount.load() > 0) {
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstElement* mixer = GST_ELEMENT(GST_OBJECT_PARENT(pad));
    GstClockTime picture = GST_CLOCK_TIME_NONE;
    GstClockTime running = GST_CLOCK_TIME_NONE;
    if (!runningTimes(pad, mixer, buffer, &picture, &running)) {
        return GST_PAD_PROBE_OK;
    }
    // A live pipeline shows a picture its configured latency after the picture's time, and the
    // inputs' pictures come as late as their branches make them: only what comes later than
    // that is lag.
    GstClockTime latency = 0;
    GstObject* top = GST_OBJECT(mixer);
    while (GST_OBJECT_PARENT(top)) {
        top = GST_OBJECT_PARENT(top);
    }
    if (GST_IS_PIPELINE(top)) {
        const GstClockTime configured = gst_pipeline_get_latency(GST_PIPELINE(top));
        latency = GST_CLOCK_TIME_IS_VALID(configured) ? configured : 0;
    }
    const qint64 frame = GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<qint64>(GST_BUFFER_DURATION(buffer))
                                                                : static_cast<qint64>(GST_SECOND / 30);
    const qint64 allowance = static_cast<qint64>(latency) + graph->inputLateness(running) + frame;
    const qint64 behind = static_cast<qint64>(running) - static_cast<qint64>(picture);
    const qint64 lag = behind - allowance;
    const qint64 limit = kMixerLagLimitMs * GST_MSECOND;
    const qint64 last = graph->m_lastCatchUpRequest.load();
    // One request at a time: the next only once the mixer had time to act on the last.
    if (lag <= limit || (last >= 0 && static_cast<qint64>(running) - last < limit)) {
        return GST_PAD_PROBE_OK;
    }
    graph->m_lastCatchUpRequest = static_cast<qint64>(running);
    // A busy machine asks several times a second: one line now and then says how often.
    const int unlogged = graph->m_catchUpsUnlogged.fetch_add(1) + 1;
    const qint64 logged = graph->m_lastCatchUpLog.load();
    if (logged < 0 || static_cast<qint64>(running) - logged >= kMixerLagLogIntervalMs * GST_MSECOND) {
        graph->m_lastCatchUpLog = static_cast<qint64>(running);
        graph->m_catchUpsUnlogged = 0;
        VEXA_LOG(kTag, LOG_LEVEL_INFO,
                 "the mixer is %lld ms behind the clock, its inputs' pictures come up to %lld ms late: it skips "
                 "%lld ms (%d times since the last such line)",
                 static_cast<long long>(behind / GST_MSECOND),
                 static_cast<long long>((allowance - static_cast<qint64>(latency) - frame) / GST_MSECOND),
                 static_cast<long long>(lag / GST_MSECOND), unlogged);
    }
    // Sent off this streaming thread (on GStreamer's own worker threads): the mixer passes the
    // report on upstream, where a branch being detached may hold its pads blocked until the
    // mixer drains it, which this thread would then never do.
    gst_element_call_async(
        mixer,
        [](GstElement* element, gpointer report) {
            if (const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "src"))) {
                gst_pad_send_event(src.get(), static_cast<GstEvent*>(report));
            } else {
                gst_event_unref(static_cast<GstEvent*>(report));
            }
        },
        gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 1.0, lag, picture), nullptr);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn VexaGstPipGraph::gridShaderReadyCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    (void)pad;
    (void)info;
    auto* self = static_cast<VexaGstPipGraph*>(data);
    self->m_gridShaderReady = true;
    if (!self->m_showGrid.load()) {
        gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self->m_gridShader), TRUE);
    }
    return GST_PAD_PROBE_REMOVE;
}

void VexaGstPipGraph::setBackground(const Medora::VexaGstBackground& background)
{
    if (!m_videoMixer) {
        return;
    }
    g_object_set(m_videoMixer, "background", GraphHelper::getBackgroundColorValue(background.color), nullptr);
    if (background.color == Medora::VexaGstBackground::COLOR_IMAGE) {
        g_object_set(m_videoMixer, "background-image", background.imagePath.toUtf8().constData(), nullptr);
    } else if (background.color == Medora::VexaGstBackground::COLOR_CUSTOM) {
        GstStructure* colors = GraphHelper::getBackgroundColorCustomValue(background.customColor);
        g_object_set(m_videoMixer, "custom-colors", colors, nullptr);
        gst_structure_free(colors);
    }
}

bool VexaGstPipGraph::setVideoMixerBackground(const Medora::VexaGstBackground& background)
{
    if (!m_videoMixer) {
        return false;
    }
    setBackground(background);
    m_mixerBackground = background;
    return true;
}

bool VexaGstPipGraph::getVideoMixerBackgroundSetting(Medora::VexaGstBackground& background)
{
    if (!m_videoMixer) {
        return false;
    }
    background = m_mixerBackground;
    return true;
}

GstStructure* VexaGstPipGraph::createShowGridStructure(bool show)
{
    // glshader takes int and float uniforms: the switch travels as an int.
    return gst_structure_new("uniforms", "enable", G_TYPE_INT, show ? 1 : 0, "width", G_TYPE_FLOAT,
                             static_cast<float>(m_outputResolution.width()), "height", G_TYPE_FLOAT,
                             static_cast<float>(m_outputResolution.height()), "h_grid_number", G_TYPE_FLOAT,
                             static_cast<float>(m_hGridNumber), "v_grid_number", G_TYPE_FLOAT,
                             static_cast<float>(m_vGridNumber), "line_width", G_TYPE_FLOAT,
                             static_cast<float>(m_gridLineWidth), "color_r", G_TYPE_FLOAT,
                             static_cast<float>(m_gridColor.redF()), "color_g", G_TYPE_FLOAT,
                             static_cast<float>(m_gridColor.greenF()), "color_b", G_TYPE_FLOAT,
                             static_cast<float>(m_gridColor.blueF()), nullptr);
}

bool VexaGstPipGraph::setShowGrid(bool show)
{
    m_showGrid = show;
    GstStructure* uniforms = createShowGridStructure(show);
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN && m_videoMixer) {
        g_object_set(m_videoMixer, "draw-grid", uniforms, nullptr);
    } else if (m_gridShader) {
        g_object_set(m_gridShader, "uniforms", uniforms, nullptr);
        // A hidden grid changes no pixel: the stage then hands frames on untouched instead of
        // drawing every output frame once more. It switches only once it has drawn a frame
        // (its GL resources exist), and renegotiates when it starts drawing again.
        if (m_gridShaderReady.load()) {
            GraphHelper::switchPassthrough(m_gridShader, !show);
        }
    }
    gst_structure_free(uniforms);
    return true;
}

bool VexaGstPipGraph::getGraphVideoSourceInfo(VexaGstSourceInfo** info)
{
    if (!info) {
        return false;
    }
    if (!m_graphVideoSourceInfo) {
        *info = nullptr;
        return false;
    }
    *info = new VexaGstSourceInfo(*m_graphVideoSourceInfo);
    (*info)->setVideoFormat(VIDEO_FORMAT_NV12);
    return true;
}

void VexaGstPipGraph::stopGraph()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    stopSourceFeatures();
    // A removal still under way uses its source: it ends first.
    delete m_sourceRemovalThread;
    m_sourceRemovalThread = nullptr;
    delete m_trackRemovalThread;
    m_trackRemovalThread = nullptr;
    // Media decoded outside the pipeline stop first: nothing may push into the pipeline's
    // appsrc elements once it is released.
    QList<Source*> media;
    {
        QMutexLocker locker(&m_kindListLock);
        media = m_filmSources + m_networkSources + m_serverSources + m_webrtcSources;
    }
    for (Source* source : qAsConst(media)) {
        if (auto* uri = dynamic_cast<UriMediaSource*>(source)) {
            uri->stopDecoding();
        } else if (auto* tracks = dynamic_cast<Medora::Source2::MediaSource*>(source)) {
            // A listener's next try would build its media pipeline again meanwhile.
            if (auto* server = dynamic_cast<Medora::Source2::ServerSource*>(source)) {
                server->cancelRelisten();
            }
            tracks->stopMedia();
            tracks->destroyMediaPipeline();
        }
    }
    VexaGstBaseGraph::stopGraph();
    // Everything below belonged to the released pipeline.
    m_blackSource = nullptr;
    m_videoMixer = nullptr;
    m_gridShader = nullptr;
    m_mixerCapsFilter = nullptr;
    m_animationElement = nullptr;
}

void VexaGstPipGraph::removeSourceData()
{
    QMutexLocker locker(&m_mixerPadsLock);
    for (GstPad* pad : qAsConst(m_serverSourceMixerPads)) {
        gst_object_unref(pad);
    }
    m_serverSourceMixerPads.clear();
    for (const auto& entry : qAsConst(m_mixerPads)) {
        gst_object_unref(entry.second);
    }
    m_mixerPads.clear();
}

// --- The branch of a source -------------------------------------------------------------------

bool VexaGstPipGraph::connectSourceToMixer(Source* source)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!joinsMixerDirectly(source->getType())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source type %d joins through its media", static_cast<int>(source->getType()));
        return false;
    }
    if (!source->createGraph(m_pipeline)) {
        if (source->getType() == SOURCE_TYPE_SCREEN) {
            // A screen capture retries on its own and reports its size once it runs.
            return true;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create graph");
        undoSourceBranch(source);
        return false;
    }
    GstElement* output = source->getDecodeOutputElement();
    if (!output) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get decode output element");
        undoSourceBranch(source);
        return false;
    }
    if (source->getType() == SOURCE_TYPE_AUDIO_CAPTURE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio mixer");
        undoSourceBranch(source);
        return false;
    }
    if (!connectSourceToVideoMixer(source, output)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to video mixer");
        undoSourceBranch(source);
        return false;
    }
    return true;
}

void VexaGstPipGraph::undoSourceBranch(Source* source)
{
    GstPad* mixerPad = source->getMixerSinkPad();
    if (mixerPad) {
        GraphHelper::disconnect(mixerPad);
        GraphHelper::releaseTeePad(mixerPad);
        source->setMixerSinkPad(nullptr);
    }
    source->removeGraph(m_pipeline);
}

bool VexaGstPipGraph::connectSourceToVideoMixer(Source* source, GstElement* output)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const SOURCE_TYPE type = source->getType();
    const VexaGstSourceInfo info = source->getSourceInfo();
    const QString memory = GraphHelper::getMixerMemoryName(m_videoOutput);
    GstElement* current = output;
    // Elements of this call are recorded in the source as soon as they are in the pipeline, so
    // that the source's removeGraph takes them out again when the branch fails further on.
    auto linkNext = [&](GstElement* next) {
        if (!gst_element_link(current, next)) {
            return false;
        }
        current = next;
        return true;
    };

    if (info.getVideoFormat() == VIDEO_FORMAT_P010_10LE) {
        QList<ElementDescriptor> list;
        ElementDescriptor caps(QStringLiteral("capsfilter"));
        caps.addProperty(QStringLiteral("caps"), "video/x-raw,format=NV12");
        list << ElementDescriptor(QStringLiteral("videoconvert")) << caps;
        GstElement* convert = nullptr;
        if (!GraphHelper::createTransformBin(&convert, list) || !gst_bin_add(GST_BIN(m_pipeline), convert)) {
            return false;
        }
        source->setP010Convert(convert);
        if (!linkNext(convert)) {
            return false;
        }
    }

    QList<ElementDescriptor> list;
    QByteArray rateCaps;
    if (type == SOURCE_TYPE_VIDEO_CAPTURE) {
        const VexaGstFrameRate mixerRate = m_videoMixerParam.frameRate;
        if (frameRateValue(info.getFrameRate()) > frameRateValue(mixerRate.getFrameRate())) {
            ElementDescriptor rate(QStringLiteral("videorate"));
            rate.addProperty(QStringLiteral("drop-only"), true);
            rateCaps = QStringLiteral("video/x-raw, framerate=%1/%2")
                           .arg(mixerRate.getFrameRateN())
                           .arg(mixerRate.getFrameRateD())
                           .toUtf8();
            ElementDescriptor rateFilter(QStringLiteral("capsfilter"));
            rateFilter.addProperty(QStringLiteral("caps"), rateCaps.constData());
            list << rate << rateFilter;
        }
        list << ElementDescriptor(QStringLiteral("facesight"));
    }
    if (type == SOURCE_TYPE_FILM || type == SOURCE_TYPE_NETWORK || type == SOURCE_TYPE_SERVER ||
        type == SOURCE_TYPE_WEBRTC) {
        GstCaps* caps = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(output), "caps")) {
            g_object_get(output, "caps", &caps, nullptr);
        }
        if (caps) {
            const gchar* mode = gst_caps_get_size(caps) > 0
                                    ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "interlace-mode")
                                    : nullptr;
            if (mode && g_strcmp0(mode, "progressive") != 0) {
                list << ElementDescriptor(QStringLiteral("deinterlace"));
            }
            gst_caps_unref(caps);
        }
        // Decoded media come in whatever the file or sender chose (4:4:4, 10 bits...), beyond
        // what the upload takes; the converter passes the common formats through untouched.
        list << ElementDescriptor(QStringLiteral("videoconvert"));
    }
    ElementDescriptor queue(QStringLiteral("queue"));
    if (type == SOURCE_TYPE_VIDEO_CAPTURE) {
        queue.addProperty(QStringLiteral("leaky"), 2);
    } else if (type == SOURCE_TYPE_SERVER) {
        // A phone's camera, live: its track's source already keeps only the newest picture, and
        // this queue keeps one as well, dropping the older. With a default queue, whenever the
        // upload fell behind, it filled up (ten megabytes: four 1080p pictures, or a second of
        // small ones) and the mixer took each picture that much late (750 ms on a busy machine).
        queue.addProperty(QStringLiteral("leaky"), 2);
        queue.addProperty(QStringLiteral("max-size-buffers"), 1u);
        queue.addProperty(QStringLiteral("max-size-bytes"), 0u);
        queue.addProperty(QStringLiteral("max-size-time"), 0ull);
    }
    const QByteArray memoryCaps = QStringLiteral("video/x-raw(%1)").arg(memory).toUtf8();
    const QByteArray formatCaps =
        QStringLiteral("video/x-raw(%1), format=%2")
            .arg(memory, GraphHelper::getVideoFormatName(GraphHelper::getMixerFormat(m_videoOutput)))
            .toUtf8();
    ElementDescriptor memoryFilter(QStringLiteral("capsfilter"));
    memoryFilter.addProperty(QStringLiteral("caps"), memoryCaps.constData());
    ElementDescriptor formatFilter(QStringLiteral("capsfilter"));
    formatFilter.addProperty(QStringLiteral("caps"), formatCaps.constData());
    list << queue << ElementDescriptor(GraphHelper::getMixerUploadName(m_videoOutput)) << memoryFilter;
    if (!(type == SOURCE_TYPE_TEXT && m_videoOutput == VIDEO_OUTPUT_VULKAN)) {
        list << ElementDescriptor(GraphHelper::getGpuColorConvertName(m_videoOutput));
    }
    list << formatFilter;

    GstElement* uploadBin = nullptr;
    if (!GraphHelper::createTransformBin(&uploadBin, list) || !gst_bin_add(GST_BIN(m_pipeline), uploadBin)) {
        return false;
    }
    source->setUpload(uploadBin);
    if (!linkNext(uploadBin)) {
        return false;
    }
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        source->setBodyDetectElementInfo(uploadBin, VIDEO_FORMAT_BGR, true, false);
    } else if (m_videoOutput == VIDEO_OUTPUT_OPENGL) {
        source->setBodyDetectElementInfo(uploadBin, VIDEO_FORMAT_RGB, false, false);
    }
    if (type == SOURCE_TYPE_VIDEO_CAPTURE) {
        for (const ElementDescriptor& descriptor : list) {
            if (descriptor.getPluginName() == QLatin1String("facesight")) {
                source->setFaceLandmarkElement(descriptor.getElement());
            }
        }
        if (!connectCameraStages(static_cast<VideoCaptureSource*>(source), current)) {
            return false;
        }
    }
    if (Medora::VexaGstKeystoneCorrectionBaseParam* keystone = source->getKeystoneCorrectionParam()) {
        if (keystone->getType() == Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
            GstElement* element = createKeystoneCorrectionElement(keystone);
            if (!element) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create keystone element");
                return false;
            }
            if (!gst_bin_add(GST_BIN(m_pipeline), element)) {
                return false;
            }
            source->setKeystone(element);
            source->updateKeystoneCorrection(keystone);
            if (!linkNext(element)) {
                return false;
            }
        }
    }

    if (m_videoOutput != VIDEO_OUTPUT_VULKAN) {
        GstElement* preprocessor = nullptr;
        if (!createVideoPreprocessorBin2(source, &preprocessor)) {
            return false;
        }
        if (preprocessor) {
            if (!gst_bin_add(GST_BIN(m_pipeline), preprocessor)) {
                return false;
            }
            source->setVideoPreprocessorBin2(preprocessor);
            if (!linkNext(preprocessor)) {
                return false;
            }
        }
    }

    if (type == SOURCE_TYPE_FILM || type == SOURCE_TYPE_NETWORK || type == SOURCE_TYPE_WEBRTC) {
        static_cast<MultipleOutputSource*>(source)->setVideoSourceLastElement(current);
    }
    GstPad* mixerPad = nullptr;
    bool linked = false;
    if (const auto srcPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(current, "src"))) {
        linked = connectPadToVideoMixer(srcPad.get(), &mixerPad);
    }
    if (!linked) {
        return false;
    }
    if (type == SOURCE_TYPE_SERVER) {
        {
            QMutexLocker locker(&m_mixerPadsLock);
            m_serverSourceMixerPads.insert(source->getId(), mixerPad);
        }
        // The source keeps a reference of its own, through which placement reaches the pad.
        std::lock_guard<std::mutex> pads(m_mixerPadLock);
        source->setMixerSinkPad(GST_PAD(gst_object_ref(mixerPad)));
    } else {
        source->setMixerSinkPad(mixerPad);
    }
    updateOverlayParam(source, false);
    if (type == SOURCE_TYPE_VIDEO_CAPTURE) {
        auto* camera = static_cast<VideoCaptureSource*>(source);
        camera->updateRemoveBgParam();
        camera->updateBeautyFaceParam();
        camera->updateFaceEffectParam();
    }
    return true;
}

bool VexaGstPipGraph::connectPadToVideoMixer(GstPad* pad, GstPad** mixerPad)
{
    if (!m_videoMixer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video mixer not created");
        return false;
    }
    auto request = GstRef<GstPad>::adopt(gst_element_request_pad_simple(m_videoMixer, "sink_%u"));
    if (!request) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to video mixer");
        return false;
    }
    if (gst_pad_link(pad, request.get()) != GST_PAD_LINK_OK) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to video mixer");
        // A pad that carries nothing is not left on the mixer.
        gst_element_release_request_pad(m_videoMixer, request.get());
        return false;
    }
    // How late the branch's pictures come: the mixer's catch-up does not skip past them.
    gst_pad_add_probe(request.get(), GST_PAD_PROBE_TYPE_BUFFER, mixerInputProbeCb, this, nullptr);
    if (mixerPad) {
        *mixerPad = request.release();
    }
    return true;
}

bool VexaGstPipGraph::mediaFoundCb(VEXA_MEDIA_TYPE type, GstPad* pad, void* graph, GstPad** mixerPad,
                                   MultipleOutputSource* source)
{
    return static_cast<VexaGstPipGraph*>(graph)->onMediaFound(type, pad, mixerPad, source);
}

bool VexaGstPipGraph::onMediaFound(VEXA_MEDIA_TYPE type, GstPad* pad, GstPad** mixerPad, MultipleOutputSource* source)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    (void)mixerPad;
    bool linked = false;
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        const auto output = GstRef<GstElement>::adopt(gst_pad_get_parent_element(pad));
        linked = output && connectSourceToVideoMixer(source, output.get());
        if (!linked) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to video mixer");
            // The graph's part of the branch goes again; the source keeps its decoder.
            GstPad* requested = source->getMixerSinkPad();
            if (requested) {
                GraphHelper::disconnect(requested);
                GraphHelper::releaseTeePad(requested);
                source->setMixerSinkPad(nullptr);
            }
            GstElement* upload = source->getUpload();
            GstElement* convert = source->getP010Convert();
            GstElement* preprocessor = source->getVideoPreprocessorBin2();
            GraphHelper::removeElement(m_pipeline, &upload);
            GraphHelper::removeElement(m_pipeline, &convert);
            GraphHelper::removeElement(m_pipeline, &preprocessor);
            source->setUpload(nullptr);
            source->setP010Convert(nullptr);
            source->setVideoPreprocessorBin2(nullptr);
        }
    } else if (type == VEXA_MEDIA_TYPE_AUDIO) {
        // Sound joins the audio mixer through a converter to the mixer's rate and channels,
        // which the source keeps (it goes with the source's branch).
        GstElement* convert = nullptr;
        linked = connectPadToAudioMixer(pad, &convert);
        if (linked) {
            source->setConvertAudioBin(convert);
            gst_element_sync_state_with_parent(convert);
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio mixer");
        }
    }
    if (!linked) {
        // The source has no other way to tell its attach failed.
        Q_EMIT addSourceStatus(ADD_SOURCE_FAILED, source->getId());
    }
    return linked;
}

bool VexaGstPipGraph::createVideoCropParameters(GString** shader, GstStructure** uniforms, VexaGstSourceInfo info,
                                                VexaGstCropParam crop)
{
    *shader = GlslRepository::createVideoCropShader();
    if (!*shader) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video crop body");
        return false;
    }
    const float width = static_cast<float>(info.getSize().width());
    const float height = static_cast<float>(info.getSize().height());
    if (width <= 0.0F || height <= 0.0F) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video crop parameters");
        GlslRepository::freeShader(*shader);
        *shader = nullptr;
        return false;
    }
    *uniforms = gst_structure_new("uniforms", "u_top", G_TYPE_FLOAT, static_cast<float>(crop.top) / height,
                                  "u_bottom", G_TYPE_FLOAT, static_cast<float>(crop.bottom) / height, "u_left",
                                  G_TYPE_FLOAT, static_cast<float>(crop.left) / width, "u_right", G_TYPE_FLOAT,
                                  static_cast<float>(crop.right) / width, nullptr);
    if (!*uniforms) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video crop parameters");
        GlslRepository::freeShader(*shader);
        *shader = nullptr;
        return false;
    }
    return true;
}

bool VexaGstPipGraph::keepsOrientationStage(Source* source)
{
    return source->getType() == SOURCE_TYPE_VIDEO_CAPTURE && m_videoOutput != VIDEO_OUTPUT_VULKAN;
}

bool VexaGstPipGraph::createVideoPreprocessorBin2(Source* source, GstElement** bin)
{
    const VexaGstOverlayParam param = source->getOverlayParam();
    const bool orientation = param.rotate != 0 || param.flip != 0;
    const bool crop = param.crop.left != 0 || param.crop.right != 0 || param.crop.top != 0 || param.crop.bottom != 0;
    // A camera keeps its orientation stage upright too (drawing the picture as it comes), so
    // that a turn changes the stage's setting with the next picture instead of exchanging the
    // preprocessor while the picture runs; its crop stage comes with a crop only.
    const bool keepStage = keepsOrientationStage(source);
    if (!orientation && !crop && !keepStage) {
        return true;
    }
    QList<ElementDescriptor> list;
    if (orientation || keepStage) {
        ElementDescriptor transformation(QStringLiteral("vexatransformation"));
        transformation.addProperty(QStringLiteral("method"), getTransformationValue(param.rotate, param.flip));
        list << transformation;
    }
    const bool cropStage = crop || !keepStage;
    GString* shader = nullptr;
    GstStructure* uniforms = nullptr;
    if (cropStage) {
        VexaGstSourceInfo info = source->getSourceInfo();
        if (param.rotate == 1 || param.rotate == 3) {
            info.setSize(info.getSize().transposed());
        }
        if (!createVideoCropParameters(&shader, &uniforms, info, param.crop)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video crop parameters");
            return false;
        }
        ElementDescriptor cropShader(QStringLiteral("glshader"));
        cropShader.addProperty(QStringLiteral("fragment"), shader->str);
        list << cropShader;
    }
    GstElement* made = nullptr;
    const bool ok = GraphHelper::createTransformBin(&made, list);
    if (ok && cropStage) {
        // Boxed properties go through g_object_set, not the descriptor's pointer form.
        g_object_set(list.last().getElement(), "uniforms", uniforms, nullptr);
    }
    if (uniforms) {
        gst_structure_free(uniforms);
    }
    if (shader) {
        GlslRepository::freeShader(shader);
    }
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video preprocessor bin");
        return false;
    }
    if (orientation || keepStage) {
        source->setRotateElement(list.first().getElement());
        source->setFlipElement(list.first().getElement());
    }
    if (cropStage) {
        source->setCropElement(list.last().getElement());
    }
    *bin = made;
    return true;
}

// --- Attaching and detaching ------------------------------------------------------------------

void VexaGstPipGraph::startBranch(Source* source)
{
    // From the mixer back to the source: an element that starts pushing into a neighbour still
    // in NULL gets "flushing" back and stops its streaming thread for good.
    auto element = GstRef<GstElement>::adopt(source->getElementBeforeVideoMixer());
    while (element) {
        gst_element_sync_state_with_parent(element.get());
        element = GstRef<GstElement>::adopt(GraphHelper::getBeforeElement(element.get()));
    }
    source->syncSourceWithGraph();
}

GstPadProbeReturn VexaGstPipGraph::waitDataCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    (void)pad;
    (void)info;
    auto& wait = *static_cast<WaitHandle*>(data);
    if (!wait->finished.exchange(true)) {
        wait->done.release();
    }
    return GST_PAD_PROBE_REMOVE;
}

gboolean VexaGstPipGraph::waitTimeoutCb(void* data)
{
    auto& wait = *static_cast<WaitHandle*>(data);
    if (!wait->finished.exchange(true)) {
        wait->timedOut = true;
        wait->done.release();
    }
    return G_SOURCE_REMOVE;
}

bool VexaGstPipGraph::addDynamicSource(int sourceId, bool async)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    Source* source = findSource(sourceId, -1);
    if (!source) {
        return false;
    }
    source->setCreateGraphMode(async);
    if (auto* camera = asCamera(source)) {
        camera->setReferenceClock(m_blackSource);
    }
    switch (source->getType()) {
    case SOURCE_TYPE_IMAGE:
    case SOURCE_TYPE_MARQUEE:
    case SOURCE_TYPE_QWIDGET:
    case SOURCE_TYPE_VIDEO_TEST:
    case SOURCE_TYPE_TEXT:
    case SOURCE_TYPE_VIDEO_CAPTURE:
        break;
    case SOURCE_TYPE_WINDOW:
        connect(static_cast<WindowCaptureSource*>(source), &WindowCaptureSource::windowSizeChanged, this,
                &VexaGstPipGraph::onWindowOrScreenSizeChanged, Qt::UniqueConnection);
        break;
    case SOURCE_TYPE_SCREEN:
        connect(static_cast<ScreenCaptureSource*>(source), &ScreenCaptureSource::resolutionChanged, this,
                &VexaGstPipGraph::onWindowOrScreenSizeChanged, Qt::UniqueConnection);
        break;
    case SOURCE_TYPE_AUDIO_CAPTURE:
        // Sound joins the audio mixer; the source's ready report finishes the attach.
        if (auto* microphone = dynamic_cast<AudioCaptureSource*>(source)) {
            return addAudioCaptureSource(microphone, async);
        }
        return false;
    case SOURCE_TYPE_FILM:
    case SOURCE_TYPE_NETWORK:
        return addUriMediaSource(source, async);
    case SOURCE_TYPE_WEBRTC:
        // Signalling starts now; the streams join the mixers once the caller sends them.
        return addUriMediaSource(source, true);
    case SOURCE_TYPE_SERVER:
        // The listener starts; its tracks join the mixers when a caller sends them.
        if (!source->createGraph(m_pipeline)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create graph");
            return false;
        }
        return true;
    default:
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add source %d: its kind %d cannot join the mixer", sourceId,
                 static_cast<int>(source->getType()));
        return false;
    }
    if (!connectSourceToMixer(source)) {
        return false;
    }
    auto* card = dynamic_cast<VideoAudioCaptureSource*>(source);
    if (card && !connectStreamCardAudioToMixer(card)) {
        undoSourceBranch(source);
        return false;
    }
    if (async) {
        startBranch(source);
        return true;
    }
    GstPad* mixerPad = source->getMixerSinkPad();
    if (!mixerPad) {
        startBranch(source);
        return false;
    }
    // The pad is held as long as the probe id is: whatever takes the branch apart during the
    // wait (and releases the mixer pad), the probe is removed from a pad that still exists.
    auto heldPad = GstRef<GstPad>::ref(mixerPad);
    // The wait is armed before the branch starts, so that its first buffer cannot slip past.
    auto wait = std::make_shared<FirstBufferWait>();
    auto destroy = [](gpointer data) { delete static_cast<WaitHandle*>(data); };
    const gulong probe = gst_pad_add_probe(mixerPad, GST_PAD_PROBE_TYPE_BUFFER, waitDataCb, new WaitHandle(wait), destroy);
    const guint timeout = g_timeout_add_full(G_PRIORITY_DEFAULT, kFirstBufferWaitMs, waitTimeoutCb,
                                             new WaitHandle(wait), destroy);
    startBranch(source);
    wait->done.acquire();
    if (!wait->timedOut) {
        g_source_remove(timeout);
        return true;
    }
    gst_pad_remove_probe(mixerPad, probe);
    heldPad.reset();
    // A branch that shows nothing is taken out again: the caller sees the source as not attached.
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no frame from source %d within %u ms", sourceId, kFirstBufferWaitMs);
    // Until the branch is out, the source counts as detaching: deleting it now would leave the
    // removal worker with a freed source.
    {
        QMutexLocker locker(&m_kindListLock);
        m_detachingSources.insert(sourceId);
    }
    // The end of stream that drains the branch is ours, not the device's: reported as the
    // camera stopping, it had the caller put a no-device picture over the child while the
    // caller's retry built the camera's next source, which then ran on untracked.
    if (auto* camera = asCamera(source)) {
        QObject::disconnect(camera, SIGNAL(deviceStopped(int)), nullptr, nullptr);
    }
    InternalDetach detach;
    disconnectSourceToMixer(m_pipeline, source, onInternalDetach, &detach);
    detach.done.acquire();
    endDetaching(sourceId);
    return false;
}

bool VexaGstPipGraph::removeDynamicSource(int sourceId, RemoveSourceCallback callback, void* userData)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    // The base graph takes the source out of its attached list before it asks for the removal.
    Source* source = findSource(sourceId, -1);
    if (!source) {
        return false;
    }
    {
        QMutexLocker outputs(&m_outputLock);
        if (m_resizing && m_resizingSourceId == sourceId) {
            // Its branch is away for a rebuild: a second detach would race the first.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source %d is being rebuilt, detach it afterwards", sourceId);
            return false;
        }
    }
    disconnectSourceToMixer(m_pipeline, source, callback, userData);
    return true;
}

void VexaGstPipGraph::disconnectSourceToMixer(GstElement* pipeline, Source* source, RemoveSourceCallback callback,
                                              void* userData)
{
    (void)pipeline;
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    switch (source->getType()) {
    case SOURCE_TYPE_VIDEO_CAPTURE:
    case SOURCE_TYPE_IMAGE:
    case SOURCE_TYPE_MARQUEE:
    case SOURCE_TYPE_WINDOW:
    case SOURCE_TYPE_SCREEN:
    case SOURCE_TYPE_QWIDGET:
    case SOURCE_TYPE_VIDEO_TEST:
    case SOURCE_TYPE_TEXT:
        break;
    case SOURCE_TYPE_AUDIO_CAPTURE:
        disconnectSourceToAudioMixer(pipeline, source, callback, userData);
        return;
    case SOURCE_TYPE_SERVER:
        disconnectServerSource(source, callback, userData);
        return;
    case SOURCE_TYPE_FILM:
    case SOURCE_TYPE_NETWORK:
    case SOURCE_TYPE_WEBRTC:
        disconnectUriMediaSource(source, callback, userData);
        return;
    default:
        // Nothing of this kind can be in the mixer: the detach ends here, with its status.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot detach source type %d", static_cast<int>(source->getType()));
        if (callback) {
            callback(REMOVE_SOURCE_FAILED, source->getId(), userData);
        }
        return;
    }
    // A streaming camera ends its stream first: what the branch holds reaches the mixer side,
    // and the detach happens when the end of stream gets there. The end of stream goes in
    // behind the capture element, so a peer must be there to take it.
    GstPad* drainPad = nullptr;
    if (source->getType() == SOURCE_TYPE_VIDEO_CAPTURE && isCameraStreaming(source)) {
        const auto captureSrc = GstRef<GstPad>::adopt(
            source->getSourceElement() ? gst_element_get_static_pad(source->getSourceElement(), "src") : nullptr);
        drainPad = captureSrc ? gst_pad_get_peer(captureSrc.get()) : nullptr;
    }
    auto* record = new MixerDetachRecord{this, m_videoMixer, source, callback, userData, drainPad != nullptr};
    GstPad* pad = nullptr;
    if (const auto before = GstRef<GstElement>::adopt(source->getElementBeforeVideoMixer())) {
        pad = gst_element_get_static_pad(before.get(), "src");
    }
    if (!pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get element before video mixer");
    }
    detachFromMixer(GstRef<GstPad>::adopt(pad), record, GstRef<GstPad>::adopt(drainPad));
}

bool VexaGstPipGraph::isCameraStreaming(Source* source)
{
    auto* camera = dynamic_cast<CaptureSource*>(source);
    if (!camera || camera->isEos() || !m_deviceMonitor) {
        return false;
    }
    const QString path = camera->getDevicePathInDeviceMonitor();
    QString id;
    for (int i = 0; i < m_deviceMonitor->videoDeviceSize(); ++i) {
        const VexaGstVideoDevice device = m_deviceMonitor->videoDevice(i);
        if (device.getPath() == path) {
            id = device.id;
            break;
        }
    }
    if (id.isEmpty()) {
        // Unplugged: nothing flows any more, a plain blocking detach takes the branch out.
        return false;
    }
    bool available = true;
    return m_deviceMonitor->isDeviceAvailable(VexaGstDevice::VIDEO_SOURCE, id, available) && !available;
}
