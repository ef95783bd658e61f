// The graph's encoders and encoded outputs: the encoder list, the decisions an encoder is
// built with, the capture video tee that feeds encoders raw video, the attaching of outputs to
// their encoder, recordings, and the removal of encoded outputs.
//
//   video tee ─> queue ─> (converter: GL download to the encoders' format) ─> capture video tee
//                                                           ├─> encoder 0 video bin ─> tee ─> outputs
//                                                           └─> encoder 1 video bin ─> tee ─> outputs
//   audio tee ─> encoder audio bins ─> tees ─> outputs      (the fake sink leaves while outputs take audio)
//
// Threads: outputs are added on the caller's thread and, in the picture-in-picture graph,
// attached inside a blocking probe on the video tee (its streaming thread). End of stream of an
// output reaches onStreamSinkStopped on the engine's GLib thread; an encoder's teardown ends
// there too and reaches onEncoderRemoved queued on the graph's thread.
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "GraphHelper.h"
#include "GstIterate.h"
#include "GstRef.h"
#include "MultipleOutputSource.h"
#include "VexaGstBaseGraph.h"
#include "VideoCaptureSource.h"
#include "VexaGstEncoder.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"
#include "VexaGstRecordSink.h"
#include "VexaGstSink.h"
#include "VexaGstStreamSink.h"

using namespace Medora::Encoder;

namespace {
const char* kTag = "BaseGraph";
// What the encoders of this platform take: sizes are whole macroblock pairs of 4:2:0 pictures
// up to the largest H.264 level.
constexpr int kMaxEncodeWidth = 8192;
constexpr int kMaxEncodeHeight = 4320;
// A stopping output is looked at this often; when its queues have not drained for the quiet
// time and its end of stream has still not come (its muxer stopped on an error, its sink hangs),
// it is cut off. A draining output is never cut: its file gets everything it held.
constexpr int kOutputEndLookMs = 1000;
constexpr int kOutputEndQuietMs = 10000;

// The buffers each queue of an output's branch holds, in the bin's order.
QVector<int> queuedBuffers(GstElement* bin)
{
    QVector<int> levels;
    walkIterator(bin ? gst_bin_iterate_recurse(GST_BIN(bin)) : nullptr, [&levels](gpointer object) {
        auto* element = GST_ELEMENT(object);
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "queue")) {
            guint level = 0;
            g_object_get(element, "current-level-buffers", &level, nullptr);
            levels << static_cast<int>(level);
        }
        return true;
    });
    return levels;
}

// Whether any queue gave something on since the last look (a queue's level went down).
bool drained(const QVector<int>& before, const QVector<int>& now)
{
    if (before.size() != now.size()) {
        return true;
    }
    for (int i = 0; i < now.size(); ++i) {
        if (now.at(i) < before.at(i)) {
            return true;
        }
    }
    return false;
}

struct RemoveVideoTeeData {
    VexaGstBaseGraph* graph;
    int sinkId;
    bool report;
};

// The codec a passed-through stream has: what a new branch of its tee would carry (none
// without a tee).
MEDIA_CODEC teeCodec(GstElement* tee)
{
    const auto pad = GstRef<GstPad>::adopt(tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr);
    if (!pad) {
        return MEDIA_CODEC_NONE;
    }
    const MEDIA_CODEC codec = GraphHelper::getPadCodec(pad.get());
    gst_element_release_request_pad(tee, pad.get());
    return codec;
}
} // namespace

// The context of a deferred attach; freed with its probe. A probe that never attached (the graph
// stopped first) takes the waiting sink with it (and the empty file its bin opened); the bin
// goes with the pipeline.
struct VexaGstBaseGraph::RecordData {
    VexaGstBaseGraph* graph;
    VexaGstRecordParam param;
    int encoderId;
    VexaGstSink* sink;
    std::shared_ptr<DetachGate> gate; // the graph's attach gate when the attach was asked for
    std::atomic<bool> fired{false};

    static void destroy(gpointer data)
    {
        auto* record = static_cast<RecordData*>(data);
        if (!record->fired.load() && record->sink) {
            if (auto* file = qobject_cast<VexaGstRecordSink*>(record->sink)) {
                file->removeEmptyFile();
            }
            delete record->sink->getSinkCallbackData();
            delete record->sink;
        }
        delete record;
    }
};

// --- Registering encoders ------------------------------------------------------------------

int VexaGstBaseGraph::addEncoder(const VexaGstEncodingProfile& profile)
{
    // An output needs the composed picture: a resting mixer composes again first.
    leaveRest();
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (profile.getVideoProfileCount() == 0 && profile.getAudioProfileCount() == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "No encoding profile.");
        return -1;
    }
    if (profile.getVideoProfileCount() > 1) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Only support one video profile. Take the first one to add.");
    }
    if (profile.getAudioProfileCount() > 1) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Only support one audio profile. Take the first one to add.");
    }
    const int id = m_nextEncoderId++;
    auto* encoder = new VexaGstEncoder(id, profile);
    connect(encoder, &VexaGstEncoder::encoderRemoved, this, &VexaGstBaseGraph::onEncoderRemoved);
    QMutexLocker lock(&m_outputLock);
    m_encoders.append(encoder);
    m_encoderCount = m_encoders.size();
    return id;
}

bool VexaGstBaseGraph::deleteEncoder(int encoderId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    QMutexLocker lock(&m_outputLock);
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    if (!encoder) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "encoder id %d not found", encoderId);
        return false;
    }
    if (encoder->getSinkCount() >= 1) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Remove related sinks before deleting encoder.");
        return false;
    }
    findEncoder(encoderId, true);
    lock.unlock();
    delete encoder;
    return true;
}

VexaGstEncoder* VexaGstBaseGraph::findEncoder(int encoderId, bool take)
{
    QMutexLocker lock(&m_outputLock);
    for (int i = 0; i < m_encoders.size(); ++i) {
        if (m_encoders.at(i)->getId() == encoderId) {
            if (!take) {
                return m_encoders.at(i);
            }
            VexaGstEncoder* taken = m_encoders.takeAt(i);
            m_encoderCount = m_encoders.size();
            return taken;
        }
    }
    return nullptr;
}

void VexaGstBaseGraph::deleteEncoders()
{
    QMutexLocker lock(&m_outputLock);
    const QList<VexaGstEncoder*> encoders = m_encoders;
    m_encoders.clear();
    m_encoderCount = 0;
    lock.unlock();
    qDeleteAll(encoders);
}

int VexaGstBaseGraph::getEncoderCodec(VEXA_MEDIA_TYPE type, int encoderId)
{
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    if (!encoder || type != VEXA_MEDIA_TYPE_VIDEO) {
        return MEDIA_CODEC_NONE;
    }
    return GraphHelper::getVideoCodecByEncoder(encoder->getVideoEncoderType());
}

bool VexaGstBaseGraph::isPassThroughSupported(VIDEO_FORMAT format)
{
    return format == VIDEO_FORMAT_H264 || format == VIDEO_FORMAT_H265;
}

// --- Media decisions -------------------------------------------------------------------------

bool VexaGstBaseGraph::hasVideo(bool passThrough)
{
    if (passThrough) {
        QMutexLocker lock(&m_kindListLock);
        return m_videoSources.size() == 1;
    }
    return m_captureVideoTee || m_videoTee;
}

bool VexaGstBaseGraph::hasAudio(bool passThrough)
{
    if (passThrough) {
        int audioSources = 0;
        int videoSources = 0;
        {
            QMutexLocker lock(&m_kindListLock);
            audioSources = m_audioSources.size();
            videoSources = m_videoSources.size();
        }
        return audioSources == 1 || (videoSources == 1 && getVideoAudioCaptureSourceSize() == 1);
    }
    if (m_hasAudio) {
        return true;
    }
    QMutexLocker lock(&m_kindListLock);
    return m_audioSources.isEmpty() && m_filmSources.size() == 1 && m_audioTee;
}

MEDIA_CODEC VexaGstBaseGraph::getVideoOutputCodec(int videoEncoder)
{
    if (videoEncoder != VIDEO_ENCODER_PASSTHROUGH) {
        return GraphHelper::getVideoCodecByEncoder(videoEncoder);
    }
    MultipleOutputSource* source = nullptr;
    {
        QMutexLocker lock(&m_kindListLock);
        if (m_videoSources.size() == 1) {
            source = dynamic_cast<MultipleOutputSource*>(m_videoSources.first());
        }
    }
    return teeCodec(source ? source->getVideoSourceTeeElement() : nullptr);
}

MEDIA_CODEC VexaGstBaseGraph::getAudioOutputCodec(int audioEncoder)
{
    if (audioEncoder != AUDIO_ENCODER_PASSTHROUGH) {
        return GraphHelper::getAudioCodecByEncoder(audioEncoder);
    }
    MultipleOutputSource* source = nullptr;
    {
        QMutexLocker lock(&m_kindListLock);
        if (m_audioSources.size() == 1) {
            source = dynamic_cast<MultipleOutputSource*>(m_audioSources.first());
        } else if (m_audioSources.isEmpty() && m_filmSources.isEmpty() && m_videoSources.size() == 1) {
            source = dynamic_cast<MultipleOutputSource*>(m_videoSources.first());
        }
    }
    return teeCodec(source ? source->getAudioSourceTeeElement() : nullptr);
}

// --- Building and connecting an encoder -------------------------------------------------------

VexaGstEncoder* VexaGstBaseGraph::createEncoder(int encoderId, InputFormat* format, VexaGstSourceInfo* info,
                                               int channels, int sampleRate, bool perfectTime)
{
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    if (!encoder) {
        return nullptr;
    }
    if (encoder->isReady()) {
        return encoder;
    }
    bool convertAudio = false;
    if (hasAudio(false)) {
        // The profile is a copy: it must outlive the pointer into it.
        const VexaGstEncodingProfile profile = encoder->getEncodeProfile();
        AudioEncodingProfile* audio = profile.getAudioProfile(0);
        if (!audio) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Audio encoding profile is empty.");
            return nullptr;
        }
        convertAudio = audio->getChannel() != channels || audio->getSampleRate() != sampleRate;
    }
    const bool video = hasVideo(encoder->isVideoPassThroughMode());
    const bool audio = hasAudio(encoder->isAudioPassThroughMode());
    VIDEO_FORMAT inputFormat = static_cast<VIDEO_FORMAT>(-1);
    if (!encoder->isVideoPassThroughMode()) {
        if (m_captureVideoTee) {
            inputFormat = getVideoTeeFormat(m_captureVideoTee);
        } else {
            inputFormat = GraphHelper::getEncoderPreferFormat(getVideoTeeFormat(m_videoTee),
                                                              encoder->getVideoEncoderType());
        }
    }
    if (!encoder->createGraph(info, inputFormat, video, audio, format, convertAudio, m_pipeline, perfectTime)) {
        return nullptr;
    }
    return encoder;
}

bool VexaGstBaseGraph::connectEncoder(VexaGstEncoder* encoder)
{
    if (encoder->isGraphConnected()) {
        return true;
    }
    GstRef<GstPad> videoPad;
    GstRef<GstPad> audioPad;
    // Pads of this attempt go back to their tees when it fails: a request pad left on the
    // capture video tee would keep it from ever being taken apart.
    auto fail = [&](const char* line) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", line);
        for (GstRef<GstPad>* pad : {&videoPad, &audioPad}) {
            if (*pad && !gst_pad_is_linked(pad->get())) {
                GraphHelper::releaseTeePad(pad->get());
            }
            pad->reset();
        }
        return false;
    };
    const bool video = hasVideo(encoder->isVideoPassThroughMode());
    if (video) {
        if (encoder->isVideoPassThroughMode()) {
            MultipleOutputSource* source = nullptr;
            {
                QMutexLocker lock(&m_kindListLock);
                if (!m_videoSources.isEmpty()) {
                    source = dynamic_cast<MultipleOutputSource*>(m_videoSources.first());
                }
            }
            GstElement* tee = source ? source->getVideoSourceTeeElement() : nullptr;
            videoPad = GstRef<GstPad>::adopt(tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr);
            if (!videoPad) {
                return fail("failed to source tee from video source");
            }
        } else {
            const int type = encoder->getVideoEncoderType();
            VIDEO_FORMAT format = m_captureVideoTee ? getVideoTeeFormat(m_captureVideoTee)
                                                    : GraphHelper::getEncoderPreferFormat(getVideoTeeFormat(m_videoTee), type);
            const VexaGstEncodingProfile profile = encoder->getEncodeProfile(); // a copy: keep it alive
            auto* h264 = dynamic_cast<H264EncodingProfile*>(profile.getVideoProfile(0));
            videoPad = GstRef<GstPad>::adopt(
                getVideoTeeSrcPad(format, GraphHelper::isHdrEncode(type, h264 && h264->getHdr())));
        }
    }
    if (hasAudio(encoder->isAudioPassThroughMode())) {
        if (encoder->isAudioPassThroughMode()) {
            MultipleOutputSource* source = nullptr;
            int inputs = 0;
            {
                QMutexLocker lock(&m_kindListLock);
                inputs = m_audioSources.size();
                if (m_audioSources.size() == 1) {
                    source = dynamic_cast<MultipleOutputSource*>(m_audioSources.first());
                }
            }
            inputs += getVideoAudioCaptureSourceSize();
            if (inputs != 1) {
                return fail("audio passthrough only support one audio source");
            }
            if (!source) {
                QMutexLocker lock(&m_kindListLock);
                for (Source* candidate : qAsConst(m_videoSources)) {
                    if ((source = dynamic_cast<MultipleOutputSource*>(candidate))) {
                        break;
                    }
                }
            }
            GstElement* tee = source ? source->getAudioSourceTeeElement() : nullptr;
            audioPad = GstRef<GstPad>::adopt(tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr);
            if (!audioPad) {
                return fail("failed to source tee from audio source");
            }
        } else {
            audioPad = GstRef<GstPad>::adopt(getAudioTeeSrcPad());
        }
    }
    // An encoder that carries video and got no video pad would be reported added without it.
    if (video && !videoPad) {
        return fail("failed to get video tee src pad");
    }
    if (!encoder->connectGraph(videoPad.get(), audioPad.get())) {
        return fail("failed to connect to encoder graph");
    }
    if (m_encoderVideoQueue) {
        bool linked = false;
        if (const auto queuePad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_encoderVideoQueue, "sink"))) {
            linked = gst_pad_is_linked(queuePad.get());
        }
        if (!linked && !gst_element_link(m_videoTee, m_encoderVideoQueue)) {
            return fail("failed to link to queue element");
        }
    }
    return true;
}

VexaGstEncoder* VexaGstBaseGraph::connectEncoder(int encoderId, InputFormat* format)
{
    VexaGstEncoder* encoder = createEncoder(encoderId, format, m_graphVideoSourceInfo, m_audioChannels,
                                            m_audioSampleRate, doPerfectTime());
    if (!encoder) {
        return nullptr;
    }
    if (encoder->isGraphConnected()) {
        return encoder;
    }
    return connectEncoder(encoder) ? encoder : nullptr;
}

// --- The capture video tee -------------------------------------------------------------------

GstPad* VexaGstBaseGraph::getVideoTeeSrcPad(VIDEO_FORMAT format, bool)
{
    if (!m_captureVideoTee && !createAndConnectVideoTee(format)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create and connect video tee");
        return nullptr;
    }
    return gst_element_request_pad_simple(m_captureVideoTee, "src_%u");
}

GstPad* VexaGstBaseGraph::getAudioTeeSrcPad()
{
    return m_audioTee ? gst_element_request_pad_simple(m_audioTee, "src_%u") : nullptr;
}

VIDEO_FORMAT VexaGstBaseGraph::getVideoTeeFormat(GstElement* tee)
{
    if (!tee) {
        return static_cast<VIDEO_FORMAT>(-1);
    }
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(tee, "sink"));
    return pad ? GraphHelper::getPadVideoFormat(pad.get()) : static_cast<VIDEO_FORMAT>(-1);
}

bool VexaGstBaseGraph::createAndConnectVideoTee(VIDEO_FORMAT format)
{
    auto fail = [this](const char* line) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", line);
        GraphHelper::removeElement(m_pipeline, &m_captureVideoTee);
        GraphHelper::removeElement(m_pipeline, &m_encoderVideoConvert);
        GraphHelper::removeElement(m_pipeline, &m_encoderVideoQueue);
        return false;
    };
    m_encoderVideoQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
    if (!m_encoderVideoQueue) {
        return fail("failed to create queue element");
    }
    gst_element_sync_state_with_parent(m_encoderVideoQueue);
    const VIDEO_FORMAT from = getVideoTeeFormat(m_videoTee);
    GstElement* last = m_encoderVideoQueue;
    if (format != from || m_mixerOutputInGlMemory) {
        const QSize size = m_graphVideoSourceInfo ? m_graphVideoSourceInfo->getSize() : m_outputResolution;
        if (!createVideoConvert(from, format, size, &m_encoderVideoConvert)) {
            return fail("failed to get colorspace convert element");
        }
        if (!gst_element_link(m_encoderVideoQueue, m_encoderVideoConvert)) {
            return fail("failed to link to color convert element");
        }
        gst_element_sync_state_with_parent(m_encoderVideoConvert);
        last = m_encoderVideoConvert;
    }
    m_captureVideoTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!m_captureVideoTee) {
        return fail("failed to create tee element");
    }
    // Encoders leave one by one; the tee between them must not stop the branch.
    g_object_set(m_captureVideoTee, "allow-not-linked", TRUE, nullptr);
    if (!gst_element_link(last, m_captureVideoTee)) {
        return fail("failed to link to video tee element");
    }
    gst_element_sync_state_with_parent(m_captureVideoTee);
    return true;
}

bool VexaGstBaseGraph::createVideoConvert(VIDEO_FORMAT from, VIDEO_FORMAT to, QSize size, GstElement** element)
{
    QList<ElementDescriptor> list;
    const QString name = GraphHelper::getVideoFormatName(to);
    if (m_videoOutput == VIDEO_OUTPUT_OPENGL) {
        if (from == VIDEO_FORMAT_P010_10LE) {
            if (m_mixerOutputInGlMemory) {
                list << ElementDescriptor(QStringLiteral("gldownload"));
            }
            ElementDescriptor filter(QStringLiteral("capsfilter"));
            filter.addProperty(QStringLiteral("caps"), QStringLiteral("video/x-raw, format=%1").arg(name).toUtf8().constData());
            list << ElementDescriptor(QStringLiteral("videoconvert")) << filter;
        } else {
            if (!m_mixerOutputInGlMemory) {
                list << ElementDescriptor(QStringLiteral("glupload")) << ElementDescriptor(QStringLiteral("glcolorconvert"));
            }
            ElementDescriptor filter(QStringLiteral("capsfilter"));
            filter.addProperty(QStringLiteral("caps"), QStringLiteral("video/x-raw, format=%1, colorimetry=%2")
                                                           .arg(name, getColorimetry(size))
                                                           .toUtf8()
                                                           .constData());
            list << ElementDescriptor(QStringLiteral("glcolorconvert")) << ElementDescriptor(QStringLiteral("gldownload"))
                 << filter;
        }
    } else if (m_videoOutput == VIDEO_OUTPUT_VAAPI) {
        if (m_mixerOutputInGlMemory) {
            list << ElementDescriptor(QStringLiteral("gldownload"));
        }
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), QStringLiteral("video/x-raw, format=%1").arg(name).toUtf8().constData());
        list << ElementDescriptor(QStringLiteral("vaapipostproc")) << filter;
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown video output %d", static_cast<int>(m_videoOutput));
        return false;
    }
    GstElement* bin = nullptr;
    if (!GraphHelper::createTransformBin(&bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video convert bin");
        return false;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video convert bin");
        return false;
    }
    *element = bin;
    return true;
}

void VexaGstBaseGraph::removeVideoTee(int sinkId, bool report)
{
    GstRef<GstPad> teePad;
    if (const auto queuePad = GstRef<GstPad>::adopt(
            m_encoderVideoQueue ? gst_element_get_static_pad(m_encoderVideoQueue, "sink") : nullptr)) {
        teePad = GstRef<GstPad>::adopt(gst_pad_get_peer(queuePad.get()));
    }
    if (!teePad) {
        // The branch never received data: it goes at once.
        onRemoveVideoTee(sinkId, report);
        return;
    }
    auto* data = new RemoveVideoTeeData{this, sinkId, report};
    gst_pad_add_probe(teePad.get(), GST_PAD_PROBE_TYPE_BLOCKING, removeVideoTeeProbeCallback, data, nullptr);
}

GstPadProbeReturn VexaGstBaseGraph::removeVideoTeeProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    auto* record = static_cast<RemoveVideoTeeData*>(data);
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    GraphHelper::releaseTeePad(pad);
    record->graph->onRemoveVideoTee(record->sinkId, record->report);
    delete record;
    return GST_PAD_PROBE_REMOVE;
}

void VexaGstBaseGraph::onRemoveVideoTee(int sinkId, bool report)
{
    {
        QMutexLocker lock(&m_outputLock);
        GraphHelper::removeElement(m_pipeline, &m_encoderVideoQueue);
        GraphHelper::removeElement(m_pipeline, &m_encoderVideoConvert);
        GraphHelper::removeElement(m_pipeline, &m_captureVideoTee);
    }
    if (report) {
        Q_EMIT deleteSinkStatus(takeRemovalStatus(sinkId), sinkId);
    }
}

void VexaGstBaseGraph::onEncoderRemoved(int sinkId)
{
    QMutexLocker lock(&m_outputLock);
    VexaGstSink* sink = sinkId >= 0 ? findSink(sinkId, false) : nullptr;
    if (sink && sink->getType() == VexaGstSink::SINK_TYPE_WEBRTC && !sink->isEncoderRemovalPending()) {
        sink = nullptr; // a WebRTC output that only gave its media back stays
    } else if (sink) {
        findSink(sinkId, true);
        m_stoppingSinks.remove(sinkId);
        sink->onStopGraph();
        delete sink->getSinkCallbackData();
        delete sink;
    }
    // Only a graph with its own video tee makes a capture video tee on demand.
    const bool teeUnused = m_videoTee && m_captureVideoTee && GraphHelper::isNoMoreSrcPad(m_captureVideoTee);
    lock.unlock();
    if (teeUnused) {
        removeVideoTee(sinkId, sink != nullptr);
    } else if (sink) {
        Q_EMIT deleteSinkStatus(takeRemovalStatus(sinkId), sinkId);
    }
}

// --- Attaching outputs ------------------------------------------------------------------------

bool VexaGstBaseGraph::getOutputCodecs(VexaGstEncoder* encoder, MEDIA_CODEC& videoCodec, MEDIA_CODEC& audioCodec)
{
    videoCodec = MEDIA_CODEC_NONE;
    audioCodec = MEDIA_CODEC_NONE;
    if (hasVideo(encoder->isVideoPassThroughMode())) {
        videoCodec = getVideoOutputCodec(encoder->getVideoEncoderType());
        if (videoCodec == MEDIA_CODEC_NONE) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown video codec");
            return false;
        }
    }
    if (hasAudio(encoder->isAudioPassThroughMode())) {
        audioCodec = getAudioOutputCodec(encoder->getAudioEncoderType());
        if (audioCodec == MEDIA_CODEC_NONE) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown audio codec");
            return false;
        }
    }
    return true;
}

bool VexaGstBaseGraph::prepareOutput(VexaGstEncoder* encoder, VexaGstSink* sink)
{
    MEDIA_CODEC videoCodec = MEDIA_CODEC_NONE;
    MEDIA_CODEC audioCodec = MEDIA_CODEC_NONE;
    bool ok = getOutputCodecs(encoder, videoCodec, audioCodec);
    if (ok && !sink->createGraph(videoCodec, audioCodec, encoder->getInputFormat(VEXA_MEDIA_TYPE_VIDEO))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create graph");
        ok = false;
    }
    // The capture branch too: only its link to the running video waits for the probe.
    if (ok && videoCodec != MEDIA_CODEC_NONE && !encoder->isVideoPassThroughMode() && m_videoTee && !m_captureVideoTee) {
        const VIDEO_FORMAT format =
            GraphHelper::getEncoderPreferFormat(getVideoTeeFormat(m_videoTee), encoder->getVideoEncoderType());
        if (!createAndConnectVideoTee(format)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create and connect video tee");
            ok = false;
        }
    }
    if (!ok) {
        sink->onStopGraph();
        encoder->destroyGraphIfUnused();
    }
    return ok;
}

bool VexaGstBaseGraph::attachToEncoder(VexaGstEncoder* encoder, VexaGstSink* sink, VexaGstSink* backup,
                                       bool outputsBuilt, const std::function<bool()>& beforeListing)
{
    const bool videoPresent = hasVideo(encoder->isVideoPassThroughMode());
    const bool audioPresent = hasAudio(encoder->isAudioPassThroughMode());
    MEDIA_CODEC videoCodec = MEDIA_CODEC_NONE;
    MEDIA_CODEC audioCodec = MEDIA_CODEC_NONE;
    if (!getOutputCodecs(encoder, videoCodec, audioCodec)) {
        return false;
    }
    QList<VexaGstSink*> outputs;
    if (backup) {
        outputs << backup;
    }
    outputs << sink;
    QList<VexaGstSink*> attached;
    std::vector<GstRef<GstPad>> requested;
    // Undoes what this attempt did: the outputs' encoder pads go back, their bins leave, their
    // ids leave the encoder's list (the last one starts the encoder's teardown), and an encoder
    // this attempt built but that feeds nothing is taken apart. The pads go first: an output
    // stopped while still linked answers "flushing" to the encoder's tee, which passed it up
    // through the encoder to the graph's own tees, and the graph's mixers stopped for good.
    auto undo = [&]() {
        for (GstRef<GstPad>& pad : requested) {
            GraphHelper::releaseTeePad(pad.get());
            pad.reset();
        }
        requested.clear();
        for (VexaGstSink* output : outputs) {
            output->onStopGraph();
        }
        for (VexaGstSink* output : attached) {
            encoder->removeSink(output->getId());
        }
        encoder->destroyGraphIfUnused();
        return false;
    };
    for (VexaGstSink* output : outputs) {
        if (!outputsBuilt && !output->createGraph(videoCodec, audioCodec, encoder->getInputFormat(VEXA_MEDIA_TYPE_VIDEO))) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create graph");
            return undo();
        }
        GstPad* video = videoPresent ? encoder->getTeeSrcPad(VEXA_MEDIA_TYPE_VIDEO) : nullptr;
        GstPad* audio = audioPresent ? encoder->getTeeSrcPad(VEXA_MEDIA_TYPE_AUDIO) : nullptr;
        for (GstPad* pad : {video, audio}) {
            if (pad) {
                requested.push_back(GstRef<GstPad>::adopt(pad));
            }
        }
        // Listed before its first picture can come: a recording joining a stream's encoder stops
        // its dropping of late pictures first.
        encoder->addSink(output->getId(), output->getType() == VexaGstSink::SINK_TYPE_STREAM);
        attached << output;
        if ((videoPresent && !video) || (audioPresent && !audio) || !output->connectGraph(video, audio)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to encoder");
            return undo();
        }
    }
    if (!connectEncoder(encoder)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to encoder");
        return undo();
    }
    if (beforeListing && !beforeListing()) {
        return undo();
    }
    requested.clear();
    if (encoder->isVideoPassThroughMode()) {
        QMutexLocker lock(&m_kindListLock);
        if (m_videoSources.size() == 1) {
            m_videoSources.first()->addSourceSink();
        }
    }
    QMutexLocker lock(&m_outputLock);
    if (audioPresent && !encoder->isAudioPassThroughMode() && hasAudio(false)) {
        for (VexaGstSink* output : outputs) {
            m_audioCountedSinks.insert(output->getId());
        }
        m_audioSinkCount += outputs.size();
        removeAudioFakeSink();
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "add sink successfully [sink id: %d]", sink->getId());
    m_sinks.append(sink);
    if (backup) {
        m_sinks.append(backup);
    }
    Q_EMIT addSinkStatus(ADD_SINK_OK, sink->getId());
    return true;
}

bool VexaGstBaseGraph::addRecordInternal(VexaGstEncoder* encoder, VexaGstSink* sink, bool outputBuilt)
{
    return attachToEncoder(encoder, sink, nullptr, outputBuilt);
}

// --- Recordings --------------------------------------------------------------------------------

InputFormat* VexaGstBaseGraph::getVideoInputFormat(int encoderId, FILE_FORMAT format)
{
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    if (!encoder) {
        return nullptr;
    }
    return GraphHelper::getInputFormat(format, GraphHelper::getVideoCodecByEncoder(encoder->getVideoEncoderType()));
}

bool VexaGstBaseGraph::checkEncoderUsable(VexaGstEncoder* encoder)
{
    const VexaGstEncodingProfile profile = encoder->getEncodeProfile();
    VideoEncodingProfile* video = profile.getVideoProfile(0);
    if (video && video->getEncoder() != VIDEO_ENCODER_PASSTHROUGH) {
        QList<ElementDescriptor> list;
        // The encoder's own element, as this platform names it, must exist here.
        VexaGstEncoder probe(-1, profile);
        int rawEnd = -1;
        if (!probe.getVideoElements(list, rawEnd)) {
            return false;
        }
        for (ElementDescriptor& descriptor : list) {
            GraphHelper::toPlatformElement(descriptor);
            const auto factory = GstRef<GstElementFactory>::adopt(
                gst_element_factory_find(descriptor.getPluginName().toUtf8().constData()));
            if (!factory) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video encoder %d is not available on this machine (no %s)",
                         static_cast<int>(video->getEncoder()), descriptor.getPluginName().toUtf8().constData());
                return false;
            }
        }
        if (video->getBitrate() == 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid video bit rate 0");
            return false;
        }
        const QSize size = video->getResolution();
        if (size.width() < 16 || size.height() < 16 || size.width() > kMaxEncodeWidth ||
            size.height() > kMaxEncodeHeight || size.width() % 2 != 0 || size.height() % 2 != 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the video encoder does not take the size %dx%d", size.width(),
                     size.height());
            return false;
        }
        const VexaGstFrameRate rate = video->getFrameRate();
        if (rate.getFrameRateN() <= 0 || rate.getFrameRateD() <= 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid frame rate %d/%d", rate.getFrameRateN(), rate.getFrameRateD());
            return false;
        }
    }
    AudioEncodingProfile* audio = profile.getAudioProfile(0);
    if (audio && audio->getEncoder() != AUDIO_ENCODER_PASSTHROUGH) {
        ElementDescriptor element;
        QString parser;
        if (!VexaGstEncoder::getAudioEncoderElement(audio->getEncoder(), audio->getBitrate(), element, parser)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown audio encoder %d", static_cast<int>(audio->getEncoder()));
            return false;
        }
        GraphHelper::toPlatformElement(element);
        const auto factory =
            GstRef<GstElementFactory>::adopt(gst_element_factory_find(element.getPluginName().toUtf8().constData()));
        if (!factory) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio encoder %d is not available on this machine (no %s)",
                     static_cast<int>(audio->getEncoder()), element.getPluginName().toUtf8().constData());
            return false;
        }
        if (audio->getEncoder() != AUDIO_ENCODER_MULAW && audio->getBitrate() <= 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid audio bit rate %d", audio->getBitrate());
            return false;
        }
        if (audio->getSampleRate() <= 0 || audio->getChannel() <= 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid audio format %d Hz, %d channels", audio->getSampleRate(),
                     audio->getChannel());
            return false;
        }
    }
    return true;
}

bool VexaGstBaseGraph::checkRecordParam(VexaGstRecordParam& param, int encoderId)
{
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    if (!encoder) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "encoder not found [id: %d]", encoderId);
        return false;
    }
    const FILE_FORMAT format = param.getRecordType();
    const char* muxer = nullptr;
    const char* videoPad = nullptr;
    const char* audioPad = nullptr;
    if (!VexaGstRecordSink::getMuxerOf(format, muxer, videoPad, audioPad)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "format %d not supported", static_cast<int>(format));
        return false;
    }
    // The file must be creatable where the caller asked. Permission bits do not tell (a
    // privileged process passes them where the file system still refuses): the file is opened
    // for writing, and removed again when this check made it.
    const QByteArray path = QFile::encodeName(param.getOutputPath());
    bool writable = !path.isEmpty() && !QFileInfo(param.getOutputPath()).isDir();
    if (writable) {
        int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        } else if (errno == ENOENT && (fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) >= 0) {
            ::close(fd);
            ::unlink(path.constData());
        } else {
            writable = false;
        }
    }
    if (!writable) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the output path cannot be written [path: %s]", path.constData());
        return false;
    }
    const VexaGstEncodingProfile profile = encoder->getEncodeProfile();
    VideoEncodingProfile* video = profile.getVideoProfile(0);
    AudioEncodingProfile* audio = profile.getAudioProfile(0);
    if (!GraphHelper::checkEncodeParam(video ? video->getEncoder() : -1, audio ? audio->getEncoder() : -1,
                                       audio ? audio->getSampleRate() : 0, format)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid encoding parameter");
        return false;
    }
    if (!video || video->getEncoder() != VIDEO_ENCODER_PASSTHROUGH) {
        if (audio && audio->getEncoder() == AUDIO_ENCODER_OPUS) {
            if (format != FILE_FORMAT_MP4) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "opus only supports mp4 [format: %d]", static_cast<int>(format));
                return false;
            }
            if (audio->getSampleRate() != 48000) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "opus only supports 48KHz [samplerate: %d]", audio->getSampleRate());
                return false;
            }
        } else if (!audio && encoder->getAudioEncoderType() == AUDIO_ENCODER_OPUS) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Audio encoding profile is empty.");
            return false;
        }
    }
    if (encoder->isVideoPassThroughMode()) {
        if (getType() == GRAPH_TYPE_PIP) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "PIP graph does not support passthrough encode");
            return false;
        }
        // Pass-through writes the camera's own stream: one camera that delivers H.264 or H.265.
        QMutexLocker lock(&m_kindListLock);
        auto* camera = m_videoSources.size() == 1 && m_filmSources.isEmpty()
                           ? dynamic_cast<VideoCaptureSource*>(m_videoSources.first())
                           : nullptr;
        if (!camera || !isPassThroughSupported(camera->getVideoMediaFormat())) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "passthrough encode needs one camera that delivers H.264 or H.265");
            return false;
        }
    }
    return checkEncoderUsable(encoder);
}

int VexaGstBaseGraph::addRecord(VexaGstRecordParam& param, int encoderId)
{
    // An output needs the composed picture: a resting mixer composes again first.
    leaveRest();
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s, encoder id: %d", param.toString().toUtf8().constData(), encoderId);
    if (!m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "graph is not running");
        return -1;
    }
    if (!checkRecordParam(param, encoderId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid record parameter %s", param.toString().toUtf8().constData());
        return -1;
    }
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    std::unique_ptr<InputFormat> format(getVideoInputFormat(encoderId, param.getRecordType()));
    VexaGstSourceInfo* info = nullptr;
    getGraphVideoSourceInfo(&info);
    std::unique_ptr<VexaGstSourceInfo> infoHolder(info);
    if (!createEncoder(encoderId, format.get(), info, m_audioChannels, m_audioSampleRate, doPerfectTime())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to encoder");
        return -1;
    }
    const int sinkId = m_nextSinkId++;
    auto* callbackData = new SinkCallbackData{this, sinkId, encoderId};
    auto* sink = new VexaGstRecordSink(sinkId, m_pipeline, &param, callbackData);
    if (!m_videoTee || encoder->isVideoPassThroughMode()) {
        if (!addRecordInternal(encoder, sink)) {
            sink->removeEmptyFile();
            delete callbackData;
            delete sink;
            return -1;
        }
        return sinkId;
    }
    // Everything that takes time is built here, on the caller's thread; the running video is
    // held only while the output is linked.
    if (!prepareOutput(encoder, sink)) {
        sink->removeEmptyFile();
        delete callbackData;
        delete sink;
        return -1;
    }
    auto* record = new RecordData{this, param, encoderId, sink, std::atomic_load(&m_attachGate)};
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_videoTee, "sink"));
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, addRecordProbeCallback, record,
                      RecordData::destroy);
    return sinkId;
}

GstPadProbeReturn VexaGstBaseGraph::addRecordProbeCallback(GstPad*, GstPadProbeInfo*, void* data)
{
    auto* record = static_cast<RecordData*>(data);
    // Held for the whole attach: a stopping graph waits for it before its threads go down.
    std::lock_guard<std::mutex> gate(record->gate->lock);
    if (!record->gate->open || record->fired.exchange(true)) {
        return GST_PAD_PROBE_REMOVE;
    }
    VexaGstBaseGraph* graph = record->graph;
    VexaGstSink* sink = record->sink;
    // The encoder may have been deleted while the attach waited.
    VexaGstEncoder* encoder = graph->findEncoder(record->encoderId, false);
    if (!encoder || !graph->addRecordInternal(encoder, sink, true)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add record");
        const int sinkId = sink->getId();
        sink->onStopGraph(); // its bin was built before the attach
        if (auto* record = qobject_cast<VexaGstRecordSink*>(sink)) {
            record->removeEmptyFile();
        }
        delete sink->getSinkCallbackData();
        delete sink;
        Q_EMIT graph->addSinkStatus(ADD_SINK_FAILED, sinkId);
    }
    return GST_PAD_PROBE_REMOVE;
}

int VexaGstBaseGraph::getRecordStatus(int sinkId)
{
    QMutexLocker lock(&m_outputLock);
    auto* record = qobject_cast<VexaGstRecordSink*>(findSink(sinkId, false));
    return record ? static_cast<int>(record->getRecordStatus()) : -1;
}

// --- Removing encoded outputs ------------------------------------------------------------------

bool VexaGstBaseGraph::deleteEncodedSink(VexaGstSink* sink)
{
    const int sinkId = sink->getId();
    if (m_stoppingSinks.contains(sinkId) || m_streamsAwaitingBackup.contains(sinkId)) {
        // Its removal is under way and will be reported once.
        return true;
    }
    // A stream with a backup recording: the recording ends first, the stream after it.
    auto* stream = qobject_cast<VexaGstStreamSink*>(sink);
    if (stream && stream->getBackupSinkId() >= 0) {
        VexaGstSink* backup = findSink(stream->getBackupSinkId(), false);
        if (!backup) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "sink not found by backup sink id %d", stream->getBackupSinkId());
        } else {
            if (!stopEncodedSink(backup)) {
                return false;
            }
            m_streamsAwaitingBackup.insert(sinkId);
            return true;
        }
    }
    return stopEncodedSink(sink);
}

bool VexaGstBaseGraph::stopEncodedSink(VexaGstSink* sink)
{
    const int sinkId = sink->getId();
    if (m_stoppingSinks.contains(sinkId)) {
        return true;
    }
    SinkCallbackData* data = sink->getSinkCallbackData();
    VexaGstEncoder* encoder = data ? findEncoder(data->encoderId, false) : nullptr;
    if (encoder && encoder->isVideoPassThroughMode()) {
        QMutexLocker lock(&m_kindListLock);
        if (m_videoSources.size() == 1 && !m_videoSources.first()->removeSourceSink()) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "fail to remove source sink of encoder");
            return false;
        }
    }
    // Only outputs counted when they were attached give their count back.
    if (m_audioCountedSinks.remove(sinkId)) {
        --m_audioSinkCount;
        if (m_audioSinkCount == 0 && !reconnectAudioFakeSinkBin()) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to reconnect audio fakesink bin");
            m_audioCountedSinks.insert(sinkId);
            ++m_audioSinkCount;
            return false;
        }
    }
    m_stoppingSinks.insert(sinkId);
    auto* record = qobject_cast<VexaGstRecordSink*>(sink);
    auto* stream = qobject_cast<VexaGstStreamSink*>(sink);
    if ((record && record->getRecordStatus() == VexaGstRecordSink::RECORD_STATUS_WRITE_FAILED) ||
        (stream && stream->hasFailed())) {
        // Its branch stopped with the failure: no end of stream can reach its end.
        removeFailedSink(sink);
        return true;
    }
    if (stream && stream->hasUnfedInput()) {
        // Nothing of it went out yet, and an end of stream could not: sent into an input before
        // its caps while the other input brought data, it fails the transport stream muxer
        // ("not negotiated"), its end never comes out and the output would only be cut off
        // after the quiet bound below, reported failed.
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "output %d is removed before data reached all its inputs: it is taken off at once",
                 sinkId);
        removeFailedSink(sink);
        return true;
    }
    sink->stop();
    watchOutputEnd(sinkId, queuedBuffers(sink->getBin()), 0);
    return true;
}

void VexaGstBaseGraph::watchOutputEnd(int sinkId, const QVector<int>& held, int quietMs)
{
    // The timer runs on the graph's thread (a stop can start on the engine's GLib thread, which
    // has no Qt timers).
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, sinkId, held, quietMs]() { watchOutputEnd(sinkId, held, quietMs); }, Qt::QueuedConnection);
        return;
    }
    QTimer::singleShot(kOutputEndLookMs, this, [this, sinkId, held, quietMs]() {
        QMutexLocker lock(&m_outputLock);
        VexaGstSink* sink = m_running && m_stoppingSinks.contains(sinkId) ? findSink(sinkId, false) : nullptr;
        if (!sink || sink->isEncoderRemovalPending()) {
            return; // it ended (or the graph stopped)
        }
        const QVector<int> now = queuedBuffers(sink->getBin());
        const int quiet = drained(held, now) ? 0 : quietMs + kOutputEndLookMs;
        if (quiet < kOutputEndQuietMs) {
            watchOutputEnd(sinkId, now, quiet);
            return;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR,
                 "the end of stream of output %d did not arrive and its queues stopped draining %d s ago: it is "
                 "cut off",
                 sinkId, kOutputEndQuietMs / 1000);
        m_outputsCutOff.insert(sinkId);
        // A stream's backup recording is never reported itself: the stream's report says it.
        if (VexaGstStreamSink* stream = findSinkByBackupSinkId(sinkId)) {
            m_outputsCutOff.insert(stream->getId());
        }
        removeFailedSink(sink);
    });
}

DELETE_SINK_STATUS VexaGstBaseGraph::takeRemovalStatus(int sinkId)
{
    QMutexLocker lock(&m_outputLock);
    return m_outputsCutOff.remove(sinkId) ? DELETE_SINK_FAILED : DELETE_SINK_OK;
}

namespace {
struct FailedSinkCut {
    VexaGstBaseGraph* graph;
    int sinkId;
    std::atomic<int> pending;
};
// One pad's share of the cut, owned by its probe. A blocking probe can be called twice (when
// idle and at the next data, on two threads) before it is gone: only the first call counts.
struct FailedSinkCutProbe {
    FailedSinkCut* cut;
    std::atomic<bool> fired{false};
};
} // namespace

void VexaGstBaseGraph::removeFailedSink(VexaGstSink* sink)
{
    const int sinkId = sink->getId();
    GstElement* bin = sink->getBin();
    std::vector<GstRef<GstPad>> upstream;
    for (const char* name : {"video_sink", "audio_sink"}) {
        const auto pad = GstRef<GstPad>::adopt(bin ? gst_element_get_static_pad(bin, name) : nullptr);
        if (auto peer = GstRef<GstPad>::adopt(pad ? gst_pad_get_peer(pad.get()) : nullptr)) {
            upstream.push_back(std::move(peer));
        }
    }
    auto finish = [this, sinkId]() {
        QMetaObject::invokeMethod(
            this, [this, sinkId]() { onStreamSinkStopped(sinkId); }, Qt::QueuedConnection);
    };
    if (upstream.empty()) {
        finish();
        return;
    }
    auto* cut = new FailedSinkCut{this, sinkId, {static_cast<int>(upstream.size())}};
    for (GstRef<GstPad>& pad : upstream) {
        gst_pad_add_probe(
            pad.get(), GST_PAD_PROBE_TYPE_BLOCKING,
            [](GstPad* blocked, GstPadProbeInfo* info, gpointer user) -> GstPadProbeReturn {
                auto* probe = static_cast<FailedSinkCutProbe*>(user);
                if (probe->fired.exchange(true)) {
                    return GST_PAD_PROBE_REMOVE;
                }
                FailedSinkCut* state = probe->cut;
                gst_pad_remove_probe(blocked, GST_PAD_PROBE_INFO_ID(info));
                GraphHelper::disconnect(blocked);
                if (--state->pending == 0) {
                    VexaGstBaseGraph* graph = state->graph;
                    const int id = state->sinkId;
                    delete state;
                    QMetaObject::invokeMethod(
                        graph, [graph, id]() { graph->onStreamSinkStopped(id); }, Qt::QueuedConnection);
                }
                return GST_PAD_PROBE_REMOVE;
            },
            new FailedSinkCutProbe{cut}, [](gpointer data) { delete static_cast<FailedSinkCutProbe*>(data); });
        pad.reset();
    }
}

GstBusSyncReply VexaGstBaseGraph::busSyncCb(GstBus*, GstMessage* message, void* data)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        static_cast<VexaGstBaseGraph*>(data)->onOutputWriteFailed(message);
    }
    return GST_BUS_PASS;
}

void VexaGstBaseGraph::onOutputWriteFailed(GstMessage* message)
{
    // Runs on the thread whose write failed, before the failure returns upstream.
    // No graph lock here: a removal holding it may be waiting for this very thread.
    VexaGstRecordSink* record = VexaGstRecordSink::fromObject(GST_MESSAGE_SRC(message));
    if (record && record->getRecordStatus() != VexaGstRecordSink::RECORD_STATUS_WRITE_FAILED) {
        record->markWriteFailed();
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to write the recording [sink id: %d, path: %s]", record->getId(),
                 QFile::encodeName(record->getOutputPath()).constData());
    }
}
