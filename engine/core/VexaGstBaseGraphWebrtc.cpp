// The graph's WebRTC outputs. A sender is listed at once and signals over its broker; its media
// are connected only when its peer asks to start, and straight from the chosen camera's and
// microphone's own tees, not from the mixed output:
//
//   camera tee ──> encoder video bin ─> video tee ─┐
//                                                  ├─> WebRTC sender (rtp payloaders ─> webrtcbin)
//   microphone tee ─> encoder audio bin ─> audio tee ┘
//
// A repeated start rebuilds the sender's branch on the same encoder pads' tees (the old pads go
// back first). The sender's removal cuts its pads in blocking probes; the last pad's cut reaches
// onWebrtcStopped, which takes it off its encoder (the encoder's own teardown ends it when it
// was the encoder's last output).
#include "AudioCaptureSource.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstEncoder.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"
#include "VexaGstWebrtc.h"
#include "VexaGstWebrtcSource.h"
#include "VideoCaptureSource.h"

using namespace Medora::Encoder;

namespace {
const char* kTag = "BaseGraph";
} // namespace

int VexaGstBaseGraph::addWebrtc(VexaGstWebrtcParam& param)
{
    // An output needs the composed picture: a resting mixer composes again first.
    leaveRest();
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s", param.toString().toUtf8().constData());
    if (!m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "graph is not running");
        return -1;
    }
    const int sinkId = m_nextSinkId++;
    auto* sender = new VexaGstWebrtc(sinkId, m_pipeline, new SinkCallbackData{this, sinkId, param.getEncoderId()}, param);
    connect(sender, &VexaGstWebrtc::connectSource, this, &VexaGstBaseGraph::onConnectSourceToWebrtc);
    connect(sender, &VexaGstWebrtc::webrtcStopped, this, &VexaGstBaseGraph::onWebrtcStopped);
    connect(sender, &VexaGstWebrtc::mediaTimedOut, this, &VexaGstBaseGraph::onWebrtcMediaTimedOut);
    sender->connectMqttBroker();
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "add sink successfully [sink id: %d]", sinkId);
    Q_EMIT addSinkStatus(ADD_SINK_OK, sinkId);
    QMutexLocker lock(&m_outputLock);
    m_sinks.append(sender);
    return sinkId;
}

// --- Receivers --------------------------------------------------------------------------------

int VexaGstBaseGraph::onCreateWebrtcSource(bool async, VexaGstWebrtcParam& param, QString monitorPath, bool monitor)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s", param.toString().toUtf8().constData());
    const int id = takeSourceId();
    auto* source = new VexaGstWebrtcSource(id, param);
    source->setAudioMonitor(monitorPath, monitor);
    listSource(m_webrtcSources, source);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "webrtc source is created [source id: %d]", id);
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    return id;
}

int VexaGstBaseGraph::createWebrtcSourceAsync(VexaGstWebrtcParam& param, QString monitorPath, bool monitor)
{
    return onCreateWebrtcSource(true, param, monitorPath, monitor);
}

int VexaGstBaseGraph::createWebrtcSourceSync(VexaGstWebrtcParam& param, QString monitorPath, bool monitor)
{
    return onCreateWebrtcSource(false, param, monitorPath, monitor);
}

int VexaGstBaseGraph::getWebrtcStatus(const int& sinkId)
{
    QMutexLocker lock(&m_outputLock);
    auto* sender = qobject_cast<VexaGstWebrtc*>(findSink(sinkId, false));
    return sender ? sender->getWebrtcStatus() : -1;
}

void VexaGstBaseGraph::onConnectSourceToWebrtc(VexaGstWebrtcParam& param)
{
    auto* webrtc = qobject_cast<VexaGstWebrtc*>(sender());
    QMutexLocker lock(&m_outputLock);
    // The sender may have been removed while its start was queued.
    if (!webrtc || !m_running || !m_sinks.contains(webrtc) || m_stoppingSinks.contains(webrtc->getId())) {
        return;
    }
    connectWebrtcMedia(webrtc, param);
}

bool VexaGstBaseGraph::connectWebrtcMedia(VexaGstWebrtc* sender, const VexaGstWebrtcParam& param)
{
    Source* video = findSource(param.getVideoSourceId(), SOURCE_TYPE_VIDEO_CAPTURE);
    if (!video) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video source id %d not found", param.getVideoSourceId());
        return false;
    }
    auto* audio = dynamic_cast<AudioCaptureSource*>(findSource(param.getAudioSourceId(), SOURCE_TYPE_AUDIO_CAPTURE));
    if (!audio) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio source id %d not found", param.getAudioSourceId());
        return false;
    }
    VexaGstEncoder* encoder = findEncoder(param.getEncoderId(), false);
    if (!encoder || encoder->getGraphState() == VexaGstEncoder::GRAPH_STATE_REMOVING) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to encoder");
        return false;
    }
    const int sinkId = sender->getId();
    const bool listed = encoder->getSinkIds().contains(sinkId);
    // A repeated start: the branch of the earlier one gives its encoder pads back first (its
    // id stays in the encoder's list, the encoder keeps running).
    if (GstPad* old = sender->getUpstreamVideoPad()) {
        GraphHelper::disconnect(old);
    }
    if (GstPad* old = sender->getUpstreamAudioPad()) {
        GraphHelper::disconnect(old);
    }
    sender->releaseUpstreamPads();
    sender->onStopGraph();

    // Everything this start requested or built goes back when a later step fails.
    GstRef<GstPad> sourceVideoPad;
    GstRef<GstPad> sourceAudioPad;
    GstRef<GstPad> encoderVideoPad;
    GstRef<GstPad> encoderAudioPad;
    bool builtEncoder = false;
    // An unlinked pad goes back to its tee; the reference goes in every case.
    const auto giveBack = [](GstRef<GstPad>& pad) {
        if (pad && !gst_pad_is_linked(pad.get())) {
            GraphHelper::releaseTeePad(pad.get());
        }
        pad.reset();
    };
    auto fail = [&](const char* line) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", line);
        sender->onStopGraph();
        sender->releaseUpstreamPads();
        giveBack(encoderVideoPad);
        giveBack(encoderAudioPad);
        if (listed) {
            encoder->removeSink(sinkId); // the last output's removal takes the encoder apart
        } else if (encoder->getSinkCount() == 0 && encoder->isReady() && encoder->isGraphConnected()) {
            encoder->destroyGraph(); // gives the source pads back in its teardown
        }
        giveBack(sourceVideoPad);
        giveBack(sourceAudioPad);
        if (builtEncoder && encoder->isReady() && !encoder->isGraphConnected() && encoder->getSinkCount() == 0) {
            encoder->destroyGraph();
        }
        return false;
    };

    const MEDIA_CODEC videoCodec = encoder->isVideoPassThroughMode()
                                       ? MEDIA_CODEC_NONE
                                       : GraphHelper::getVideoCodecByEncoder(encoder->getVideoEncoderType());
    if (!encoder->isReady() || !encoder->isGraphConnected()) {
        GstElement* videoTee = video->getSourceTeeElement();
        GstElement* audioTee = audio->getTeeElement();
        sourceVideoPad = GstRef<GstPad>::adopt(videoTee ? gst_element_request_pad_simple(videoTee, "src_%u") : nullptr);
        sourceAudioPad = GstRef<GstPad>::adopt(audioTee ? gst_element_request_pad_simple(audioTee, "src_%u") : nullptr);
        if (!sourceVideoPad) {
            return fail("failed to source tee from video source");
        }
        if (!encoder->isReady()) {
            const VexaGstEncodingProfile profile = encoder->getEncodeProfile(); // a copy: keep it alive
            AudioEncodingProfile* audioProfile = profile.getAudioProfile(0);
            if (!audioProfile) {
                return fail("Audio encoding profile is empty.");
            }
            const bool convertAudio = audioProfile->getChannel() != audio->getChannel() ||
                                      audioProfile->getSampleRate() != audio->getSampleRate();
            auto* camera = dynamic_cast<VideoCaptureSource*>(video);
            const bool h264 = encoder->isVideoPassThroughMode()
                                  ? camera && camera->getVideoMediaFormat() == VIDEO_FORMAT_H264
                                  : videoCodec == MEDIA_CODEC_H264;
            std::unique_ptr<H264InputFormat> format;
            if (h264) {
                format = std::make_unique<H264InputFormat>(H264InputFormat::STREAM_FORMAT_AVC);
            }
            VexaGstSourceInfo info = video->getSourceInfo();
            const VIDEO_FORMAT rawFormat = encoder->isVideoPassThroughMode()
                                               ? static_cast<VIDEO_FORMAT>(-1)
                                               : GraphHelper::getPadVideoFormat(sourceVideoPad.get());
            if (!encoder->createGraph(&info, rawFormat, true, sourceAudioPad.get() != nullptr, format.get(),
                                      convertAudio, m_pipeline, false)) {
                return fail("failed to connect to encoder");
            }
            builtEncoder = true;
        }
        if (!encoder->connectGraph(sourceVideoPad.get(), sourceAudioPad.get())) {
            return fail("failed to connect to encoder graph");
        }
        // The encoder holds them now.
        sourceVideoPad.reset();
        sourceAudioPad.reset();
    }
    MEDIA_CODEC outputVideo = videoCodec;
    if (encoder->isVideoPassThroughMode()) {
        // Pass-through sends the camera's own stream.
        auto* camera = dynamic_cast<VideoCaptureSource*>(video);
        const VIDEO_FORMAT format = camera ? camera->getVideoMediaFormat() : static_cast<VIDEO_FORMAT>(-1);
        outputVideo = format == VIDEO_FORMAT_H264   ? MEDIA_CODEC_H264
                      : format == VIDEO_FORMAT_H265 ? MEDIA_CODEC_H265
                                                    : MEDIA_CODEC_NONE;
    }
    const MEDIA_CODEC outputAudio = GraphHelper::getAudioCodecByEncoder(encoder->getAudioEncoderType());
    if (outputVideo == MEDIA_CODEC_NONE) {
        return fail("unknown video codec");
    }
    if (outputAudio == MEDIA_CODEC_NONE) {
        return fail("unknown audio codec");
    }
    if (!sender->createGraph(outputVideo, outputAudio)) {
        return fail("failed to create graph");
    }
    encoderVideoPad = GstRef<GstPad>::adopt(encoder->getTeeSrcPad(VEXA_MEDIA_TYPE_VIDEO));
    encoderAudioPad = GstRef<GstPad>::adopt(encoder->getTeeSrcPad(VEXA_MEDIA_TYPE_AUDIO));
    if (!encoderVideoPad || !encoderAudioPad
        || !sender->connectGraph(encoderVideoPad.get(), encoderAudioPad.get())) {
        return fail("failed to connect to encoder");
    }
    encoderVideoPad.reset();
    encoderAudioPad.reset();
    if (!listed) {
        encoder->addSink(sinkId);
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "webrtc media connected [sink id: %d]", sinkId);
    return true;
}

void VexaGstBaseGraph::disconnectWebrtcMedia(VexaGstWebrtc* sender)
{
    for (GstPad* pad : {sender->getUpstreamVideoPad(), sender->getUpstreamAudioPad()}) {
        if (pad) {
            GraphHelper::disconnect(pad);
        }
    }
    sender->releaseUpstreamPads();
    sender->onStopGraph();
    VexaGstEncoder* encoder = findEncoder(sender->getSinkCallbackData()->encoderId, false);
    if (encoder && encoder->getSinkIds().contains(sender->getId())) {
        encoder->removeSink(sender->getId());
    }
}

void VexaGstBaseGraph::onWebrtcMediaTimedOut(int sinkId)
{
    QMutexLocker lock(&m_outputLock);
    auto* sender = qobject_cast<VexaGstWebrtc*>(findSink(sinkId, false));
    if (!sender || m_stoppingSinks.contains(sinkId)) {
        return;
    }
    disconnectWebrtcMedia(sender);
}

bool VexaGstBaseGraph::deleteWebrtcSink(VexaGstSink* sink)
{
    auto* sender = static_cast<VexaGstWebrtc*>(sink);
    const int sinkId = sender->getId();
    if (m_stoppingSinks.contains(sinkId)) {
        return true; // its removal is under way and will be reported once
    }
    if (!sender->padIsLinked()) {
        // Never connected (or its media are gone): it goes at once, off its encoder's list.
        VexaGstEncoder* encoder = findEncoder(sender->getSinkCallbackData()->encoderId, false);
        findSink(sinkId, true);
        if (encoder && encoder->getSinkIds().contains(sinkId)) {
            sender->releaseUpstreamPads();
            encoder->removeSink(sinkId);
        }
        deleteSinkNow(sender);
        return true;
    }
    m_stoppingSinks.insert(sinkId);
    sender->stop();
    return true;
}

void VexaGstBaseGraph::onWebrtcStopped(int sinkId)
{
    QMutexLocker lock(&m_outputLock);
    auto* sender = qobject_cast<VexaGstWebrtc*>(findSink(sinkId, false));
    if (!sender) {
        return;
    }
    VexaGstEncoder* encoder = findEncoder(sender->getSinkCallbackData()->encoderId, false);
    const bool last = encoder && encoder->getSinkCount() == 1 && encoder->getSinkIds().contains(sinkId);
    if (last) {
        // The encoder takes itself apart; onEncoderRemoved deletes the sender and reports.
        sender->setEncoderRemovalPending(true);
        encoder->removeSink(sinkId);
        return;
    }
    if (encoder) {
        encoder->removeSink(sinkId);
    }
    m_stoppingSinks.remove(sinkId);
    findSink(sinkId, true);
    sender->releaseUpstreamPads();
    deleteSinkNow(sender);
}
