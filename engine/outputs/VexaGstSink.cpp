/*
 * Holds what the outputs share: linking a bin's entrances to the upstream tee pads, cutting them
 * off again and dropping the bin. createGraph builds the bin and connectGraph links it and keeps
 * references to the upstream pads; later padProbeCb unlinks a pad and sends end of stream into the
 * bin, and onStopGraph takes the bin out. The queue pointers point into the bin, so they are
 * cleared together with m_bin. A failed connect may rebuild the bin once, which m_reconnecting
 * keeps track of.
 */
#include "VexaGstSink.h"

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "Sink";

GstPad* queueSinkPad(GstElement* queue)
{
    if (!queue) {
        return nullptr;
    }
    GstPad* pad = gst_element_get_static_pad(queue, "sink");
    if (!pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad of queue element");
    }
    return pad;
}

bool linkPads(GstPad* upstream, GstPad* sinkPad)
{
    return gst_pad_link(upstream, sinkPad) == GST_PAD_LINK_OK;
}
} // namespace

VexaGstSink::VexaGstSink(SinkType type, int id, GstElement* pipeline, SinkCallbackData* callbackData)
    : QObject(nullptr),
      m_type(type),
      m_id(id),
      m_callbackData(callbackData),
      m_pipeline(pipeline),
      m_name(QStringLiteral("vexasink__%1").arg(id))
{
}

VexaGstSink::~VexaGstSink()
{
    storeUpstreamPads(nullptr, nullptr);
}

void VexaGstSink::stop() {}

bool VexaGstSink::createGraph(MEDIA_CODEC, MEDIA_CODEC, InputFormat*)
{
    return false;
}

void VexaGstSink::onStopGraph()
{
    if (!m_bin) {
        return;
    }
    // The lock keeps a state change of the pipeline from starting the bin again between the change
    // to NULL and its removal. An element must be in NULL before its last reference goes.
    gst_element_set_locked_state(m_bin, TRUE);
    gst_element_set_state(m_bin, GST_STATE_NULL);
    const auto parent = GstRef<GstObject>::adopt(gst_object_get_parent(GST_OBJECT(m_bin)));
    if (parent) {
        // This drops the pipeline's reference, which may be the last one, so m_bin and the queues
        // inside it must not be used afterwards.
        gst_bin_remove(GST_BIN(parent.get()), m_bin);
    } else {
        gst_object_unref(m_bin); // never added: the sink's own reference
    }
    m_bin = nullptr;
    m_videoQueue = nullptr;
    m_audioQueue = nullptr;
}

// Only for a bin whose reference the sink still owns: once the pipeline has taken it over, this
// unref would drop a reference that is not the sink's. Without a bin it just logs and clears.
void VexaGstSink::dropUnaddedBin(const char* tag, const char* failure)
{
    VEXA_LOG(tag, LOG_LEVEL_ERROR, "%s", failure);
    if (m_bin) {
        gst_object_unref(m_bin);
    }
    m_bin = nullptr;
    m_videoQueue = nullptr;
    m_audioQueue = nullptr;
}

void VexaGstSink::storeUpstreamPads(GstPad* video, GstPad* audio)
{
    m_videoPad = GstRef<GstPad>::ref(video);
    m_audioPad = GstRef<GstPad>::ref(audio);
}

bool VexaGstSink::linkToEntrances(GstPad* video, GstPad* audio, const EntranceTexts& texts)
{
    const struct {
        GstPad* branch;
        const char* entrance;
        const char* missing;
        const char* linkFailed;
    } inputs[] = {{video, "video_sink", texts.videoMissing, texts.videoLinkFailed},
                  {audio, "audio_sink", texts.audioMissing, texts.audioLinkFailed}};
    if (!m_bin) {
        return false;
    }
    for (const auto& input : inputs) {
        if (!input.branch) {
            continue;
        }
        // The lookup gives null when the bin has no such entrance, for example for audio given to
        // a video-only bin; that selects the "missing" text, a refused link the other one.
        const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_bin, input.entrance));
        const bool linked = pad && gst_pad_link(input.branch, pad.get()) == GST_PAD_LINK_OK;
        if (!linked) {
            if (const char* failure = pad ? input.linkFailed : input.missing) {
                VEXA_LOG(texts.tag, LOG_LEVEL_ERROR, "%s", failure);
            }
            return false;
        }
    }
    return true;
}

void VexaGstSink::unlinkBranches(GstPad* video, GstPad* audio)
{
    for (GstPad* pad : {video, audio}) {
        if (pad && gst_pad_is_linked(pad)) {
            GraphHelper::disconnect(pad);
        }
    }
}

// Cannot loop: the rebuild calls connectGraph, and if that fails too it comes back here with
// m_reconnecting set and gets false.
bool VexaGstSink::relinkAfterFailure(GstPad* video, GstPad* audio)
{
    unlinkBranches(video, audio);
    if (!m_reconnecting && m_bin) {
        return reconnectGraph(video, audio);
    }
    return false;
}

bool VexaGstSink::connectGraph(GstPad* video, GstPad* audio)
{
    storeUpstreamPads(video, audio);
    const auto videoSink = GstRef<GstPad>::adopt(getVideoSinkPad());
    if (videoSink && video && !linkPads(video, videoSink.get())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to video sink pad");
        return false;
    }
    const auto audioSink = GstRef<GstPad>::adopt(getAudioSinkPad());
    if (audioSink && audio && !linkPads(audio, audioSink.get())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio sink pad");
        return false;
    }
    return true;
}

GstPad* VexaGstSink::getVideoSinkPad()
{
    return queueSinkPad(m_videoQueue);
}

GstPad* VexaGstSink::getAudioSinkPad()
{
    return queueSinkPad(m_audioQueue);
}

void VexaGstSink::setVideoInputFormat(MEDIA_CODEC codec, InputFormat* format)
{
    // The old copy goes first, so another codec or a null format leaves none behind, and needParse
    // then asks for a parser.
    m_videoInputFormat.reset();
    auto* h264 = dynamic_cast<H264InputFormat*>(format);
    if (codec == MEDIA_CODEC_H264 && h264) {
        m_videoInputFormat = std::make_unique<H264InputFormat>(*h264);
    }
}

bool VexaGstSink::needParse(MEDIA_CODEC videoCodec, int neededStreamFormat) const
{
    if (videoCodec != MEDIA_CODEC_H264 || !m_videoInputFormat || neededStreamFormat < 0) {
        return true;
    }
    return m_videoInputFormat->getStreamFormat() != neededStreamFormat;
}

void VexaGstSink::releaseUpstreamPads()
{
    for (GstPad* pad : {m_videoPad.get(), m_audioPad.get()}) {
        if (pad) {
            // Unlinked before the tee takes the pad back; the stored references keep both pads
            // alive until the loop is done.
            GraphHelper::disconnect(pad);
            GraphHelper::releaseTeePad(pad);
        }
    }
    storeUpstreamPads(nullptr, nullptr);
}

bool VexaGstSink::reconnectGraph(GstPad* video, GstPad* audio)
{
    m_reconnecting = true;
    const MEDIA_CODEC videoCodec = video ? GraphHelper::getPadCodec(video) : MEDIA_CODEC_NONE;
    const MEDIA_CODEC audioCodec = audio ? GraphHelper::getPadCodec(audio) : MEDIA_CODEC_NONE;
    // The rebuild passes no input format. An output that stores the format in createGraph thereby
    // loses its copy and gets a parser this time, even if the first build did without one.
    if (!createGraph(videoCodec, audioCodec, nullptr)) {
        return false;
    }
    return connectGraph(video, audio);
}

GstPadProbeReturn VexaGstSink::padProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* sink = static_cast<VexaGstSink*>(data);
    // Removing the probe makes this callback run once per stop and lifts the block on the pad.
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));

    // Asked while the pad is still linked: without a peer gst_pad_get_allowed_caps returns null,
    // and the media type would stay empty.
    const auto caps = GstRef<GstCaps>::adopt(gst_pad_get_allowed_caps(pad));
    QByteArray media;
    if (caps && gst_caps_get_size(caps.get()) > 0) {
        media = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
    }

    const bool video = media.startsWith("video/");
    const bool audio = media.startsWith("audio/");
    GstRef<GstPad> sinkPad;
    if (video || audio) {
        const SinkType type = sink->getType();
        if (type == SINK_TYPE_PREVIEW) {
            // The entrance depends on the type: a preview has one pad, "sink", for video only;
            // recordings and streams have one ghost pad per medium; the others are asked through
            // the virtual getters.
            sinkPad = GstRef<GstPad>::adopt(video && sink->m_bin ? gst_element_get_static_pad(sink->m_bin, "sink")
                                                                 : nullptr);
        } else if ((type == SINK_TYPE_RECORD || type == SINK_TYPE_STREAM) && sink->m_bin) {
            sinkPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink->m_bin, video ? "video_sink" : "audio_sink"));
        } else {
            sinkPad = GstRef<GstPad>::adopt(video ? sink->getVideoSinkPad() : sink->getAudioSinkPad());
        }
        if (!sinkPad) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, video ? "failed to get video sink pad" : "failed to get audio sink pad");
        }
    }
    if (sinkPad) {
        // Unlinked first, so that no buffer from the tee can follow the end of stream into the
        // bin.
        gst_pad_unlink(pad, sinkPad.get());
        if (sink->getType() == SINK_TYPE_WEBRTC && sink->m_bin) {
            // A WebRTC sender's streaming thread can be held inside webrtcbin with the stream lock
            // of the sender's input taken (a call whose peer went away): an end of stream sent from
            // here waited for that lock for ever, and so did the caller of deleteSink. The end goes
            // from a worker thread; the sender's shutdown flushes what holds the lock.
            gst_element_call_async(
                sink->m_bin, [](GstElement*, gpointer input) { gst_pad_send_event(GST_PAD(input), gst_event_new_eos()); },
                sinkPad.release(), gst_object_unref); // the call owns the pad's reference now
            return GST_PAD_PROBE_OK;
        }
        gst_pad_send_event(sinkPad.get(), gst_event_new_eos());
    }
    return GST_PAD_PROBE_OK;
}
