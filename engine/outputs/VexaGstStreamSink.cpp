/*
 * Builds and runs the bin of a network stream output: a queue per medium, a parser where needed,
 * then a chain of muxer or payloader and end element chosen by the stream type. createGraph
 * assembles the bin privately and hands it to the pipeline only when complete; connectGraph then
 * links the tee pads to its ghost pads, and stop cuts them off with probes. Status, bitrate and
 * failure are polled from the end elements or from atomic flags that the streaming side sets. The
 * element pointers are borrowed from the bin and are valid only as long as it is.
 */
#include "VexaGstStreamSink.h"

#include <QDateTime>
#include <utility>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "StreamSink";
// What an input queue holds before it drops its oldest data (a slow or stalled endpoint).
constexpr guint64 kInputQueueTime = 3000000000ull;
// The RTMP element's status when the server cannot take the stream as fast as it comes.
constexpr int kRtmpCongested = static_cast<int>(0xA00B0004u);

// The guard in front of an end element that reports failures as flow errors (the SRT sink when
// its peer is missing or gone): the failure is noted, what comes later is dropped, and the
// encoder and the graph upstream never see it.
GstFlowReturn guardChain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    // The flag is the user data given to gst_pad_set_chain_function_full in guardedEnd; the list
    // function below gets the same one, so a failure on either path stops both.
    auto* failed = static_cast<std::atomic<bool>*>(pad->chaindata);
    if (failed->load()) {
        // A chain function owns the buffer it is given, so a dropped one has to be released here.
        // Returning OK keeps the elements upstream running as if it had been sent.
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    const GstFlowReturn ret = gst_proxy_pad_chain_default(pad, parent, buffer);
    // Flushing and end of stream are normal parts of a shutdown and go upstream unchanged. Any
    // other failure is recorded and hidden; the buffer was already consumed by the default chain
    // call, so it is not released again.
    if (ret != GST_FLOW_OK && ret != GST_FLOW_FLUSHING && ret != GST_FLOW_EOS) {
        failed->store(true);
        return GST_FLOW_OK;
    }
    return ret;
}

// Buffer lists travel through a function of their own. Without this one a list would reach the end
// element unguarded and its error would go upstream.
GstFlowReturn guardChainList(GstPad* pad, GstObject* parent, GstBufferList* list)
{
    auto* failed = static_cast<std::atomic<bool>*>(pad->chainlistdata);
    if (failed->load()) {
        gst_buffer_list_unref(list);
        return GST_FLOW_OK;
    }
    const GstFlowReturn ret = gst_proxy_pad_chain_list_default(pad, parent, list);
    if (ret != GST_FLOW_OK && ret != GST_FLOW_FLUSHING && ret != GST_FLOW_EOS) {
        failed->store(true);
        return GST_FLOW_OK;
    }
    return ret;
}

// A bin around `end` whose "sink" pad is the guard; null when the bin cannot be made.
GstElement* guardedEnd(GstElement* bin, const char* factory, std::atomic<bool>* failed, GstElement** end)
{
    // Held here until the end of the call; once added, `bin` keeps the guard.
    const auto guard = GstRef<GstElement>::adopt(gst_bin_new(nullptr));
    *end = gst_element_factory_make(factory, nullptr);
    if (!*end) {
        return nullptr;
    }
    gst_bin_add(GST_BIN(guard.get()), *end);
    // The ghost pad takes its own reference to its target, so the one fetched here can go at the
    // end of the statement.
    GstPad* ghost = gst_ghost_pad_new("sink", GstRef<GstPad>::adopt(gst_element_get_static_pad(*end, "sink")).get());
    // The pad keeps the bare address of the flag, so the flag must outlive the guard.
    gst_pad_set_chain_function_full(ghost, guardChain, failed, nullptr);
    gst_pad_set_chain_list_function_full(ghost, guardChainList, failed, nullptr);
    gst_element_add_pad(guard.get(), ghost);
    // If the bin refuses the guard, the end element goes away with it; the caller's pointer is
    // cleared so that it does not dangle.
    if (!gst_bin_add(GST_BIN(bin), guard.get())) {
        *end = nullptr;
        return nullptr;
    }
    return guard.get();
}

// The transport-stream muxer's request pads, shared by the SRT and RTP outputs.
const VexaGstStreamSink::MuxInputs kTsInputs{"sink_%d", "sink_%d", "failed to link to mux element", "failed to link to mux",
                                             true};

// Zero switches off the limits on count and size, whose defaults could otherwise be reached first,
// and leaves 3,000,000,000 ns, which is 3 s of data. A leaky queue does not block when full, so a
// stalled endpoint does not hold up the tee and the other outputs behind it.
void setInputQueueLimits(GstElement* queue)
{
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", kInputQueueTime, nullptr);
    gst_util_set_object_arg(G_OBJECT(queue), "leaky", "downstream");
}
} // namespace

VexaGstStreamSink::VexaGstStreamSink(int id, GstElement* pipeline, VexaGstStreamParam* param,
                                     SinkCallbackData* callbackData, int backupSinkId)
    : VexaGstSink(SINK_TYPE_STREAM, id, pipeline, callbackData),
      m_param(param ? param->copy() : nullptr),
      m_backupSinkId(backupSinkId)
{
}

VexaGstStreamSink::~VexaGstStreamSink() = default;

STREAM_TYPE VexaGstStreamSink::getStreamType() const
{
    return m_param ? m_param->getStreamType() : static_cast<STREAM_TYPE>(-1);
}

// Picks the H.264 format the chain takes as it is and lets the base compare it with the stored
// one. With a stored AVC format, RTMP needs no parser while FTL does. Types that leave -1, such as
// SRT, always get one, and so does every codec other than H.264.
bool VexaGstStreamSink::needParse(MEDIA_CODEC codec) const
{
    int wanted = -1;
    switch (getStreamType()) {
    case STREAM_TYPE_RTMP:
    case STREAM_TYPE_RTSP: wanted = H264InputFormat::STREAM_FORMAT_AVC; break;
    case STREAM_TYPE_FTL: wanted = H264InputFormat::STREAM_FORMAT_BYTE_STREAM; break;
    case STREAM_TYPE_RTP_OVER_UDP: {
        auto* rtp = dynamic_cast<VexaGstRtpStreamParam*>(m_param.get());
        if (rtp && rtp->getPayloadType() == VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T) {
            wanted = H264InputFormat::STREAM_FORMAT_BYTE_STREAM;
        }
        break;
    }
    default: break;
    }
    return VexaGstSink::needParse(codec, wanted);
}

// Only for use before the pipeline holds the bin. The three pointers refer to children of the
// dropped bin, so they are cleared with it; the result is always false, so callers can return it
// directly.
bool VexaGstStreamSink::fail(const char* text)
{
    dropUnaddedBin(kTag, text);
    m_firstElement = nullptr;
    m_endElement = nullptr;
    m_framer = nullptr;
    return false;
}

bool VexaGstStreamSink::createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format)
{
    setVideoInputFormat(videoCodec, format);
    return createGraph(videoCodec, audioCodec, false);
}

// The order matters: the checks come before the old bin is touched, so a refused call leaves a
// running output as it was. After that each error goes through fail, which drops the half-built
// bin.
bool VexaGstStreamSink::createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, bool sync)
{
    m_hasVideo = videoCodec != MEDIA_CODEC_NONE;
    m_hasAudio = audioCodec != MEDIA_CODEC_NONE;
    if (!m_hasVideo && !m_hasAudio) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no media");
        return false;
    }
    if (!m_param) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no stream parameter");
        return false;
    }
    // Both bins would carry the name m_name, and gst_bin_add refuses a second child with a name
    // already in use.
    if (m_bin) {
        onStopGraph(); // a rebuild: the old bin leaves first
    }
    m_firstElement = nullptr;
    m_endElement = nullptr;
    m_framer = nullptr;
    // The new bin gets a new guard on the same flag; left set, it would make that guard drop
    // everything from the first buffer on.
    m_endFailed = false;
    GstElement* bin = gst_bin_new(m_name.toUtf8().constData());
    if (!bin) {
        return fail("failed to create stream sink bin");
    }
    m_bin = GST_ELEMENT(gst_object_ref_sink(bin)); // owned here until the pipeline takes it
    g_object_set(m_bin, "message-forward", TRUE, nullptr);

    // A pad that stays null tells the connect functions below that this medium is absent.
    GstRef<GstPad> videoSrcPad;
    GstRef<GstPad> audioSrcPad;
    if (m_hasVideo) {
        m_videoQueue = GraphHelper::addElementToPipeline(m_bin, "queue", nullptr);
        if (!m_videoQueue) {
            return fail("failed to create queue element");
        }
        setInputQueueLimits(m_videoQueue);
        GstElement* last = m_videoQueue;
        if (needParse(videoCodec)) {
            const char* parser = videoCodec == MEDIA_CODEC_H264   ? "h264parse"
                                 : videoCodec == MEDIA_CODEC_H265 ? "h265parse"
                                                                  : nullptr;
            // needParse is true for every codec but H.264, so a video codec that is neither H.264
            // nor H.265 ends the build here.
            if (!parser) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown codec %d", static_cast<int>(videoCodec));
                return fail("failed to create parse element");
            }
            GstElement* element = GraphHelper::addElementToPipeline(m_bin, parser, nullptr);
            if (!element) {
                return fail("failed to create parse element");
            }
            if (!gst_element_link(m_videoQueue, element)) {
                return fail("failed to link to parse element");
            }
            last = element;
        }
        // The open end of the branch: the parser's source pad if there is one, otherwise the
        // queue's.
        videoSrcPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(last, "src"));
        if (!videoSrcPad) {
            return fail("failed to get src pad");
        }
    }
    if (m_hasAudio) {
        m_audioQueue = GraphHelper::addElementToPipeline(m_bin, "queue", nullptr);
        if (!m_audioQueue) {
            return fail("failed to create queue element");
        }
        setInputQueueLimits(m_audioQueue);
        GstElement* last = m_audioQueue;
        // AAC alone gets a parser; other audio goes from the queue straight to the muxer or
        // payloader.
        if (audioCodec == MEDIA_CODEC_AAC) {
            GstElement* parser = GraphHelper::addElementToPipeline(m_bin, "aacparse", nullptr);
            if (!parser) {
                return fail("failed to create parse element");
            }
            if (!gst_element_link(m_audioQueue, parser)) {
                return fail("failed to link to parse element");
            }
            last = parser;
        }
        audioSrcPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(last, "src"));
        if (!audioSrcPad) {
            return fail("failed to get src pad");
        }
    }
    GstPad* videoSrc = videoSrcPad.get();
    GstPad* audioSrc = audioSrcPad.get();
    bool built = false;
    // Each connect function adds its own elements to m_bin, links the open ends to them and makes
    // the ghost pads. On an error it logs and returns false without cleaning up, because the
    // single fail call below drops the whole bin.
    switch (m_param->getStreamType()) {
    case STREAM_TYPE_RTMP: built = connectRtmpSinkGraph(videoSrc, audioSrc); break;
    case STREAM_TYPE_FTL: built = connectFtlSinkGraph(videoSrc, audioSrc); break;
    case STREAM_TYPE_RTP_OVER_UDP: built = connectRtpSinkGraph(videoSrc, sync, audioSrc, HTTP_PUSH_METHOD_NONE); break;
    case STREAM_TYPE_RTP_OVER_HTTP: {
        auto* http = dynamic_cast<VexaGstRtpOverHttpStreamParam*>(m_param.get());
        // Only the stream push has a chain of its own: any other method would be read as the
        // UDP chain, whose host and port an HTTP parameter does not have.
        if (!http || http->getHttpMode() != HTTP_PUSH_METHOD_STREAM) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "http push method %d not supported",
                     http ? static_cast<int>(http->getHttpMode()) : -1);
        } else {
            built = connectRtpSinkGraph(videoSrc, sync, audioSrc, HTTP_PUSH_METHOD_STREAM);
        }
        break;
    }
    case STREAM_TYPE_SRT: built = connectSrtSinkGraph(videoSrc, audioSrc); break;
    default: VEXA_LOG(kTag, LOG_LEVEL_ERROR, "stream type %d not supported", static_cast<int>(getStreamType())); break;
    }
    if (!built) {
        return fail("failed to build the stream output");
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), m_bin)) {
        return fail("failed to add stream sink bin");
    }
    gst_object_unref(m_bin); // the pipeline holds it now; m_bin stays a borrowed pointer
    // An element added to a running pipeline stays in NULL until told otherwise. The bin is
    // brought to the pipeline's state here, before connectGraph links it and data arrives.
    gst_element_sync_state_with_parent(m_bin);
    return true;
}

// The reference returned by the request is dropped on return; the element itself keeps the pad. A
// template the element does not know gives null and so false.
bool VexaGstStreamSink::linkToRequestPad(GstPad* src, GstElement* element, const char* templateName)
{
    const auto pad = GstRef<GstPad>::adopt(gst_element_request_pad_simple(element, templateName));
    return pad && gst_pad_link(src, pad.get()) == GST_PAD_LINK_OK;
}

bool VexaGstStreamSink::addGhost(GstElement* queue, const char* name)
{
    return GraphHelper::addStaticGhostPadToBin(m_bin, queue, "sink", name);
}

// Needs m_firstElement to be the muxer already. For each medium present, the open end goes to a
// request pad and the queue's sink pad becomes an entrance of the bin. With video alone the bin
// has just "video_sink", and linkToEntrances then fails for an audio pad.
bool VexaGstStreamSink::linkInputsToMux(GstPad* video, GstPad* audio, const MuxInputs& mux)
{
    const struct {
        GstPad* branch;
        GstElement* queue;
        const char* padTemplate;
        const char* linkFailure;
        const char* entrance;
    } inputs[] = {{video, m_videoQueue, mux.videoTemplate, mux.videoLinkFailure, "video_sink"},
                  {audio, m_audioQueue, mux.audioTemplate, mux.audioLinkFailure, "audio_sink"}};
    for (const auto& input : inputs) {
        if (!input.branch) {
            continue;
        }
        if (!linkToRequestPad(input.branch, m_firstElement, input.padTemplate)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", input.linkFailure);
            return false;
        }
        if (!addGhost(input.queue, input.entrance)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add sink ghost pad");
            if (mux.entranceRequired) {
                return false;
            }
        }
    }
    return true;
}

bool VexaGstStreamSink::connectRtmpSinkGraph(GstPad* video, GstPad* audio)
{
    auto* rtmp = dynamic_cast<VexaGstRtmpStreamParam*>(m_param.get());
    m_firstElement = GraphHelper::addElementToPipeline(m_bin, "flvmux", nullptr);
    if (!m_firstElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create flvmux element");
        return false;
    }
    // A live stream has no end to seek back from, so the muxer is told to write neither index nor
    // duration.
    g_object_set(m_firstElement, "streamable", TRUE, nullptr);
    m_endElement = GraphHelper::addElementToPipeline(m_bin, "vexartmpsink", nullptr);
    // A parameter object of another class than the stream type promises also ends here, before its
    // URL is read.
    if (!m_endElement || !rtmp) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create rtmp element");
        return false;
    }
    // The location holds the stream key: it is given to the element and never logged.
    g_object_set(m_endElement, "sync", FALSE, "location", rtmp->getRtmpUrl().toUtf8().constData(), nullptr);
    if (!gst_element_link(m_firstElement, m_endElement)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to rtmp element");
        return false;
    }
    return linkInputsToMux(video, audio,
                           {"video", "audio", "failed to link to mux element", "failed to link to mux element", true});
}

// Here the muxing element is also the one that talks to the server: ftlsink takes both media, and
// its output only needs a place to go, which the fakesink gives. That is why status and bitrate
// are read from m_firstElement for FTL and from m_endElement for RTMP.
bool VexaGstStreamSink::connectFtlSinkGraph(GstPad* video, GstPad* audio)
{
    auto* ftl = dynamic_cast<VexaGstFtlStreamParam*>(m_param.get());
    m_firstElement = GraphHelper::addElementToPipeline(m_bin, "ftlsink", nullptr);
    if (!m_firstElement || !ftl) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create ftlsink element");
        return false;
    }
    g_object_set(m_firstElement, "server", ftl->getFtlServer().toUtf8().constData(), "streamkey",
                 ftl->getFtlKey().toUtf8().constData(), nullptr);
    m_endElement = GraphHelper::addElementToPipeline(m_bin, "fakesink", nullptr);
    if (!m_endElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create fakesink element");
        return false;
    }
    // Without async the fakesink does not hold back the bin's state change until a first buffer
    // arrives.
    g_object_set(m_endElement, "sync", FALSE, "async", FALSE, nullptr);
    if (!gst_element_link(m_firstElement, m_endElement)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to fakesink element");
        return false;
    }
    // A missing entrance is logged and the build goes on: connectGraph then finds none.
    return linkInputsToMux(video, audio,
                           {"video", "audio", "failed to link to ftlsink element", "failed to link to ftlsink element",
                            false});
}

bool VexaGstStreamSink::connectSrtSinkGraph(GstPad* video, GstPad* audio)
{
    auto* srt = dynamic_cast<VexaGstSrtStreamParam*>(m_param.get());
    // The address of m_endFailed goes into the guard's pad, so this object must outlive the bin.
    // hasFailed reads the flag that the guard sets.
    GstElement* guard = guardedEnd(m_bin, "srtserversink", &m_endFailed, &m_endElement);
    if (!guard || !srt) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create srtserversink element");
        return false;
    }
    const QString uri = QStringLiteral("srt://%1:%2/").arg(srt->getSrtHost()).arg(srt->getSrtPort());
    // The listener must not hold the graph until a receiver calls, nor wait for the clock.
    g_object_set(m_endElement, "uri", uri.toUtf8().constData(), "wait-for-connection", FALSE, "sync", FALSE, "async",
                 FALSE, nullptr);
    m_firstElement = GraphHelper::addElementToPipeline(m_bin, "vexatsmux", nullptr);
    if (!m_firstElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tsmux element");
        return false;
    }
    // The muxer is linked to the guard, not to m_endElement inside it, so the data has to pass the
    // guard's chain functions.
    if (!gst_element_link(m_firstElement, guard)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to sink element");
        return false;
    }
    return linkInputsToMux(video, audio, kTsInputs);
}

// Built from the end backwards: first the end element, and for HTTP the framer, then the payloader
// that is linked to them. The method picks the transport, the payload type what is carried, and
// the two are independent of each other.
bool VexaGstStreamSink::connectRtpSinkGraph(GstPad* video, bool sync, GstPad* audio, HTTP_PUSH_METHOD method)
{
    auto* rtp = dynamic_cast<VexaGstRtpStreamParam*>(m_param.get());
    if (!rtp) {
        return false;
    }
    GstElement* framer = nullptr;
    if (method == HTTP_PUSH_METHOD_STREAM) {
        auto* http = dynamic_cast<VexaGstRtpOverHttpStreamParam*>(m_param.get());
        m_endElement = GraphHelper::addElementToPipeline(m_bin, "vexacurlhttpsink", nullptr);
        if (!m_endElement || !http) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create curlhttpsink element");
            return false;
        }
        g_object_set(m_endElement, "location", http->getLocation().toUtf8().constData(), "use-content-length", FALSE,
                     "sync", sync, nullptr);
        g_signal_connect(m_endElement, "error-notify", G_CALLBACK(errorNotifyCb), this);
        // HTTP carries a plain byte stream without packet borders. rtpstreampay puts the length in
        // front of each RTP packet so that the receiver can split them again; UDP keeps the
        // borders itself and needs no framer.
        framer = GraphHelper::addElementToPipeline(m_bin, "rtpstreampay", nullptr);
        // Kept in a member as well, because connectRtpTsGraph is not told the method and looks
        // here to see whether a framer belongs in the chain.
        m_framer = framer;
        if (!framer) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create rtpstreampay element");
            return false;
        }
    } else {
        auto* udp = dynamic_cast<VexaGstRtpOverUdpStreamParam*>(m_param.get());
        m_endElement = GraphHelper::addElementToPipeline(m_bin, "udpsink", nullptr);
        if (!m_endElement || !udp) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create udpsink element");
            return false;
        }
        g_object_set(m_endElement, "host", udp->getRtpHost().toUtf8().constData(), "port", udp->getRtpPort(), "sync",
                     sync, "async", FALSE, nullptr);
    }
    // Joins a payloader to the rest of the chain, through the framer if there is one. It must be
    // called after m_endElement is set.
    auto linkOut = [&](GstElement* payloader) {
        return framer ? gst_element_link_many(payloader, framer, m_endElement, nullptr)
                      : gst_element_link(payloader, m_endElement);
    };
    // A transport stream takes video, audio or both, while PCMU needs audio and H.264 needs video.
    // If the needed medium is missing, as with H.264 and an audio-only encoder, the case breaks
    // out to the common error at the end.
    switch (rtp->getPayloadType()) {
    case VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T:
        if (!connectRtpTsGraph(video, audio, rtp)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect rtp ts graph");
            return false;
        }
        return true;
    case VexaGstRtpStreamParam::PAYLOAD_TYPE_PCMU: {
        if (!audio) {
            break;
        }
        GstElement* payloader = GraphHelper::addElementToPipeline(m_bin, "rtppcmupay", nullptr);
        if (!payloader) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create rtppay element");
            return false;
        }
        if (!GraphHelper::connect(audio, payloader) || !linkOut(payloader)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to rtppay element");
            return false;
        }
        if (!addGhost(m_audioQueue, "audio_sink")) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add sink ghost pad");
            return false;
        }
        return true;
    }
    case VexaGstRtpStreamParam::PAYLOAD_TYPE_H264: {
        if (!video) {
            break;
        }
        GstElement* payloader = GraphHelper::addElementToPipeline(m_bin, "rtph264pay", nullptr);
        if (!payloader) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create rtppay element");
            return false;
        }
        // Parameter sets with every key frame: a receiver may join at any time.
        g_object_set(payloader, "config-interval", -1, nullptr);
        if (!GraphHelper::connect(video, payloader) || !linkOut(payloader)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to rtppay element");
            return false;
        }
        if (!addGhost(m_videoQueue, "video_sink")) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add sink ghost pad");
        }
        return true;
    }
    default: break;
    }
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "payload type %d does not carry the media given", static_cast<int>(rtp->getPayloadType()));
    return false;
}

// The chain is muxer, RTP payloader, framer if present, end element. m_endElement and m_framer
// must have been set by connectRtpSinkGraph, the caller.
bool VexaGstStreamSink::connectRtpTsGraph(GstPad* video, GstPad* audio, VexaGstRtpStreamParam*)
{
    m_firstElement = GraphHelper::addElementToPipeline(m_bin, "vexatsmux", nullptr);
    if (!m_firstElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tsmux element");
        return false;
    }
    GstElement* payloader = GraphHelper::addElementToPipeline(m_bin, "rtpmp2tpay", nullptr);
    if (!payloader) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create rtppay element");
        return false;
    }
    GstElement* framer = m_framer;
    const bool linked = framer ? gst_element_link_many(m_firstElement, payloader, framer, m_endElement, nullptr)
                               : gst_element_link_many(m_firstElement, payloader, m_endElement, nullptr);
    if (!linked) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to sink element");
        return false;
    }
    return linkInputsToMux(video, audio, kTsInputs);
}

bool VexaGstStreamSink::connectGraph(GstPad* video, GstPad* audio)
{
    if (!linkToEntrances(video, audio,
                         {kTag, "failed to get sink pad", "failed to get sink pad", "failed to link to video stream sink",
                          "failed to link to audio stream sink"})) {
        // One branch may be linked already, so the helper undoes both before it rebuilds. If the
        // rebuild works, the nested connectGraph has stored the pads and started the end element,
        // so nothing is left to do here.
        return relinkAfterFailure(video, audio);
    }
    // Stored only after both links worked; stop and hasUnfedInput take a stored pad as a connected
    // branch.
    storeUpstreamPads(video, audio);
    if (m_endElement) {
        gst_element_set_state(m_endElement, GST_STATE_PLAYING);
    }
    return true;
}

// A blocking probe also covers the idle case: if no data is passing, padProbeCb can run inside
// gst_pad_add_probe on the calling thread, otherwise it runs on the streaming thread. Each branch
// needs its own probe, since a muxer ends only after end of stream on all its inputs.
void VexaGstStreamSink::stop()
{
    if (m_hasVideo && m_videoPad) {
        gst_pad_add_probe(m_videoPad.get(), GST_PAD_PROBE_TYPE_BLOCKING, padProbeCb, this, nullptr);
    }
    if (m_hasAudio && m_audioPad) {
        gst_pad_add_probe(m_audioPad.get(), GST_PAD_PROBE_TYPE_BLOCKING, padProbeCb, this, nullptr);
    }
}

int VexaGstStreamSink::getStreamingStatus()
{
    const STREAM_TYPE type = getStreamType();
    // Types other than FTL and RTMP have no status to read and get -1.
    GstElement* element = type == STREAM_TYPE_FTL ? m_firstElement : type == STREAM_TYPE_RTMP ? m_endElement : nullptr;
    if (!element) {
        return -1;
    }
    int status = 0;
    g_object_get(element, "stream-status", &status, nullptr);
    if (type == STREAM_TYPE_FTL) {
        return status;
    }
    // The RTMP status is mapped to codes of this class: 0 becomes 3, the congestion status 6, any
    // other value 5. hasFailed counts only 5 as a failure, so a congested stream is kept.
    return status == 0 ? 3 : status == kRtmpCongested ? 6 : 5;
}

double VexaGstStreamSink::getStreamingUploadBitrate()
{
    const STREAM_TYPE type = getStreamType();
    if (type == STREAM_TYPE_RTMP || type == STREAM_TYPE_FTL) {
        GstElement* element = type == STREAM_TYPE_FTL ? m_firstElement : m_endElement;
        double rate = 0.0;
        if (element) {
            g_object_get(element, "sent-bitrates", &rate, nullptr);
        }
        return rate;
    }
    if (type != STREAM_TYPE_RTP_OVER_UDP || !m_endElement) {
        return 0.0;
    }
    // g_object_get writes as many bytes as the property's type has, so the variable must be 64
    // bits wide.
    guint64 bytes = 0;
    g_object_get(m_endElement, "bytes-served", &bytes, nullptr);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The lock covers the values kept from the last poll, as the rate is the difference between
    // two polls, whichever threads make them.
    QMutexLocker lock(&m_bitrateLock);
    // The first poll has nothing to compare with: it stores the starting point and reports 0.
    if (m_lastTime == 0) {
        m_lastBytes = bytes;
        m_lastTime = now;
        return 0.0;
    }
    // Two polls within the same millisecond keep the last rate (no division by zero).
    if (now <= m_lastTime) {
        return m_lastBitrate;
    }
    // For example, 256,000 more bytes after 2000 ms are 2000 kbit of 1024 bits, so the rate is
    // 1000 kbit/s. A counter lower than before, as after a rebuild with a new udpsink, counts as
    // 0, because the unsigned difference would wrap to a huge value.
    const double kbits = bytes >= m_lastBytes ? double(bytes - m_lastBytes) * 8.0 / 1024.0 : 0.0;
    m_lastBitrate = kbits / (double(now - m_lastTime) / 1000.0);
    m_lastBytes = bytes;
    m_lastTime = now;
    return m_lastBitrate;
}

// RTMP is asked for its current status, while HTTP and SRT report a flag set earlier from the
// streaming side. An RTMP output without an end element has status -1 and does not count as
// failed. The remaining types report no failure here.
bool VexaGstStreamSink::hasFailed()
{
    switch (getStreamType()) {
    case STREAM_TYPE_RTMP: return getStreamingStatus() == 5;
    case STREAM_TYPE_RTP_OVER_HTTP: return m_httpFailed.load();
    case STREAM_TYPE_SRT: return m_endFailed.load();
    default: return false;
    }
}

// An entrance gets its caps with the first caps event, which comes before any buffer; without caps
// nothing has arrived yet. If video flows but the audio source is silent, the result is true. A
// medium that is absent or not connected is skipped.
bool VexaGstStreamSink::hasUnfedInput() const
{
    if (!m_bin) {
        return false;
    }
    const std::pair<bool, const char*> inputs[] = {{m_hasVideo && m_videoPad, "video_sink"},
                                                   {m_hasAudio && m_audioPad, "audio_sink"}};
    for (const auto& [linked, name] : inputs) {
        const auto entrance = GstRef<GstPad>::adopt(linked ? gst_element_get_static_pad(m_bin, name) : nullptr);
        if (!entrance) {
            continue;
        }
        if (!gst_pad_has_current_caps(entrance.get())) {
            return true;
        }
    }
    return false;
}

// Called by the HTTP end element when it reports an error. The flag is set before the signal goes
// out, so a slot that asks hasFailed already gets true.
void VexaGstStreamSink::errorNotifyCb(GstElement*, gpointer data)
{
    auto* sink = static_cast<VexaGstStreamSink*>(data);
    sink->m_httpFailed = true;
    Q_EMIT sink->errorNotify(sink->getId());
}
