#include "VexaGstRecordSink.h"

#include <QFile>
#include <QFileInfo>
#include <gst/video/video.h>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "RecordSink";
constexpr guint64 kOutputQueueTime = 5000000000ull;
// Audio and video of a live graph arrive with different delays (the video waits for the GPU and
// the encoder): the inputs hold what the muxer cannot interleave yet, so that the graph's audio
// does not stall behind a full queue. What they hold when the recording stops still goes into the
// file (their end of stream waits behind it): the audio is cut where the video that came in ends,
// so both tracks end together.
constexpr guint64 kInputQueueTime = 10000000000ull;
// Audio waiting for the video before the muxer looks at its pad this often (a bin going down
// makes the pad flush and wakes no one).
constexpr auto kAudioWaitStep = std::chrono::milliseconds(50);

// A file has no deadline: the muxer is told its inputs are not live, so that it always waits
// for every medium and writes them in order. (A live muxer gives up on a medium that comes late,
// which a loaded machine makes the video do, and then writes it out of order.)
GstPadProbeReturn notLiveCb(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (query && GST_QUERY_TYPE(query) == GST_QUERY_LATENCY && (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_PULL)) {
        gboolean live = FALSE;
        GstClockTime min = 0;
        GstClockTime max = GST_CLOCK_TIME_NONE;
        gst_query_parse_latency(query, &live, &min, &max);
        gst_query_set_latency(query, FALSE, min, max);
    }
    return GST_PAD_PROBE_OK;
}

void makeNotLive(GstPad* muxerPad)
{
    gst_pad_add_probe(muxerPad, GST_PAD_PROBE_TYPE_QUERY_UPSTREAM, notLiveCb, nullptr, nullptr);
}

// The encoders ask their outputs about buffers whenever an output joins them (an allocation
// query, which a queue holds until everything before it has left). Nothing in a recording
// offers buffers or metas: its answer is always "no", so the inputs give it at once. Held in the
// input queue, the query would stop the encoder until the muxer took every picture before it, and
// the muxer takes the last pictures only with audio after them, which waits for newer pictures
// (audioMuxCb): the encoder, and every output it feeds, would stop for good.
GstPadProbeReturn allocationCb(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    return query && GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void setInputQueueLimits(GstElement* queue)
{
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", kInputQueueTime, nullptr);
}

GQuark recordQuark()
{
    static const GQuark quark = g_quark_from_static_string("lumi-record-sink");
    return quark;
}

// The H.264 stream format each container wants (-1: none in particular).
int streamFormatOf(int format)
{
    switch (format) {
    case FILE_FORMAT_MKV:
    case FILE_FORMAT_MP4:
    case FILE_FORMAT_FLV:
    case FILE_FORMAT_MOV: return H264InputFormat::STREAM_FORMAT_AVC;
    case FILE_FORMAT_TS:
    case FILE_FORMAT_AVI: return H264InputFormat::STREAM_FORMAT_BYTE_STREAM;
    default: return -1;
    }
}
} // namespace

VexaGstRecordSink::VexaGstRecordSink(int id, GstElement* pipeline, VexaGstRecordParam* param,
                                     SinkCallbackData* callbackData)
    : VexaGstSink(SINK_TYPE_RECORD, id, pipeline, callbackData),
      m_format(param ? param->getRecordType() : static_cast<FILE_FORMAT>(-1)),
      m_outputPath(param ? param->getOutputPath() : QString())
{
}

VexaGstRecordSink::~VexaGstRecordSink() = default;

bool VexaGstRecordSink::getMuxerOf(int format, const char*& muxer, const char*& videoPad, const char*& audioPad)
{
    switch (format) {
    case FILE_FORMAT_MKV: muxer = "matroskamux"; videoPad = "video_%u"; audioPad = "audio_%u"; return true;
    case FILE_FORMAT_MP4: muxer = "mp4mux"; videoPad = "video_%u"; audioPad = "audio_%u"; return true;
    case FILE_FORMAT_FLV: muxer = "flvmux"; videoPad = "video"; audioPad = "audio"; return true;
    case FILE_FORMAT_TS: muxer = "vexatsmux"; videoPad = "sink_%d"; audioPad = "sink_%d"; return true;
    case FILE_FORMAT_AVI: muxer = "avimux"; videoPad = "video_%u"; audioPad = "audio_%u"; return true;
    case FILE_FORMAT_MOV: muxer = "qtmux"; videoPad = "video_%u"; audioPad = "audio_%u"; return true;
    default: return false;
    }
}

bool VexaGstRecordSink::needParse(MEDIA_CODEC codec) const
{
    return VexaGstSink::needParse(codec, streamFormatOf(m_format));
}

bool VexaGstRecordSink::fail(const char* text)
{
    dropUnaddedBin(kTag, text);
    m_fileSink = nullptr;
    return false;
}

bool VexaGstRecordSink::createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format)
{
    m_hasVideo = videoCodec != MEDIA_CODEC_NONE;
    m_hasAudio = audioCodec != MEDIA_CODEC_NONE;
    if (!m_hasVideo && !m_hasAudio) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no media");
        return false;
    }
    if (m_bin) {
        onStopGraph(); // a rebuild: the old bin leaves first
    }
    GstElement* bin = gst_bin_new(m_name.toUtf8().constData());
    if (!bin) {
        return fail("failed to create record sink bin");
    }
    m_bin = GST_ELEMENT(gst_object_ref_sink(bin)); // owned here until the pipeline takes it
    g_object_set(m_bin, "message-forward", TRUE, nullptr);
    g_object_set_qdata(G_OBJECT(m_bin), recordQuark(), this);

    const char* muxerName = "flvmux";
    const char* videoTemplate = nullptr;
    const char* audioTemplate = nullptr;
    const bool known = getMuxerOf(m_format, muxerName, videoTemplate, audioTemplate);
    if (!known) {
        muxerName = "flvmux";
    }
    GstElement* muxer = GraphHelper::addElementToPipeline(m_bin, muxerName, nullptr);
    if (!muxer) {
        return fail("failed to create mux element");
    }
    GstElement* outputQueue = GraphHelper::addElementToPipeline(m_bin, "queue", nullptr);
    if (!outputQueue) {
        return fail("failed to create queue element");
    }
    g_object_set(outputQueue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", kOutputQueueTime, nullptr);
    m_fileSink = GraphHelper::addElementToPipeline(m_bin, "filesink", nullptr);
    if (!m_fileSink) {
        return fail("failed to create filesink element");
    }
    // Joining a playing pipeline: the sink must not make the pipeline wait for its preroll.
    g_object_set(m_fileSink, "location", m_outputPath.toUtf8().constData(), "async", FALSE, nullptr);
    if (!gst_element_link_many(muxer, outputQueue, m_fileSink, nullptr)) {
        return fail("failed to link to filesink element");
    }

    if (m_hasVideo) {
        setVideoInputFormat(videoCodec, format);
        m_videoQueue = GraphHelper::addElementToPipeline(m_bin, "queue", nullptr);
        if (!m_videoQueue) {
            return fail("failed to create queue element");
        }
        setInputQueueLimits(m_videoQueue);
        gst_pad_add_probe(GstRef<GstPad>::adopt(gst_element_get_static_pad(m_videoQueue, "src")).get(),
                          GST_PAD_PROBE_TYPE_BUFFER, videoOutCb, this, nullptr);
        GstElement* last = m_videoQueue;
        if (needParse(videoCodec)) {
            const char* parserName = videoCodec == MEDIA_CODEC_H264   ? "h264parse"
                                     : videoCodec == MEDIA_CODEC_H265 ? "h265parse"
                                                                      : nullptr;
            if (!parserName) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown video codec %d", static_cast<int>(videoCodec));
                return fail("failed to create parse element");
            }
            GstElement* parser = GraphHelper::addElementToPipeline(m_bin, parserName, nullptr);
            if (!parser) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create %s", parserName);
                return fail("failed to create parse element");
            }
            if (!gst_element_link(m_videoQueue, parser)) {
                return fail("failed to link to parse element");
            }
            last = parser;
        }
        if (!known) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "format %d not supported", static_cast<int>(m_format));
            return fail("failed to get video sink pad");
        }
        const auto muxPad = GstRef<GstPad>::adopt(gst_element_request_pad_simple(muxer, videoTemplate));
        if (!muxPad) {
            return fail(m_format == FILE_FORMAT_TS ? "failed to get sink pad" : "failed to get video sink pad");
        }
        makeNotLive(muxPad.get());
        const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(last, "src"));
        const bool linked = src && gst_pad_link(src.get(), muxPad.get()) == GST_PAD_LINK_OK;
        if (!linked) {
            return fail("failed to link to mux element");
        }
        if (!GraphHelper::addStaticGhostPadToBin(m_bin, m_videoQueue, "sink", "video_sink")) {
            return fail("failed to add sink ghost pad");
        }
    }
    if (m_hasAudio) {
        m_audioQueue = GraphHelper::addElementToPipeline(m_bin, "queue", nullptr);
        if (!m_audioQueue) {
            return fail("failed to create queue element");
        }
        setInputQueueLimits(m_audioQueue);
        if (m_hasVideo) {
            // While the audio waits for the first video, the oldest of it goes when the queue is
            // full (it would lie before the video anyway) rather than holding up the graph's audio.
            g_object_set(m_audioQueue, "leaky", 2, nullptr);
            gst_pad_add_probe(GstRef<GstPad>::adopt(gst_element_get_static_pad(m_audioQueue, "src")).get(),
                              GST_PAD_PROBE_TYPE_BUFFER, audioHoldCb, this, nullptr);
        }
        GstElement* last = m_audioQueue;
        if (audioCodec == MEDIA_CODEC_AAC) {
            GstElement* parser = GraphHelper::addElementToPipeline(m_bin, "aacparse", nullptr);
            if (!parser) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create %s", "aacparse");
                return fail("failed to create parse element");
            }
            if (!gst_element_link(m_audioQueue, parser)) {
                return fail("failed to link to parse element");
            }
            last = parser;
        }
        if (!known) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "format %d not supported", static_cast<int>(m_format));
            return fail("failed to get audio sink pad");
        }
        const auto muxPad = GstRef<GstPad>::adopt(gst_element_request_pad_simple(muxer, audioTemplate));
        if (!muxPad) {
            return fail(m_format == FILE_FORMAT_TS ? "failed to get sink pad" : "failed to get audio sink pad");
        }
        makeNotLive(muxPad.get());
        gst_pad_add_probe(muxPad.get(), GST_PAD_PROBE_TYPE_BUFFER, audioMuxCb, this, nullptr);
        const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(last, "src"));
        const bool linked = src && gst_pad_link(src.get(), muxPad.get()) == GST_PAD_LINK_OK;
        if (!linked) {
            return fail("failed to link to mux");
        }
        if (!GraphHelper::addStaticGhostPadToBin(m_bin, m_audioQueue, "sink", "audio_sink")) {
            return fail("failed to add sink ghost pad");
        }
    }
    // What reaches a failed recording is dropped at its entrance; audio waits for the video; an
    // allocation query is answered there, never queued.
    for (const char* name : {"video_sink", "audio_sink"}) {
        const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_bin, name));
        if (pad) {
            const bool video = name[0] == 'v';
            gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, video ? videoEntryCb : audioEntryCb, this, nullptr);
            gst_pad_add_probe(pad.get(),
                              static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PUSH),
                              allocationCb, nullptr, nullptr);
            if (video) {
                gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, videoEventCb, this, nullptr);
            }
        }
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), m_bin)) {
        return fail("failed to add record sink bin");
    }
    gst_object_unref(m_bin); // the pipeline holds it now; m_bin stays a borrowed pointer
    gst_element_sync_state_with_parent(m_bin);
    return true;
}

bool VexaGstRecordSink::connectGraph(GstPad* video, GstPad* audio)
{
    if (!linkToEntrances(video, audio,
                         {kTag, "failed to get sink pad", "failed to get audio sink pad",
                          "failed to link to record sink bin", "failed to link to record sink bin"})) {
        return relinkAfterFailure(video, audio);
    }
    // The encoder is asked for a key frame, so that the file need not wait for the next one.
    if (video) {
        gst_pad_send_event(video, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    }
    storeUpstreamPads(video, audio);
    gst_element_set_state(m_fileSink, GST_STATE_PLAYING);
    return true;
}

void VexaGstRecordSink::stop()
{
    const GstClockTime videoEnd = m_videoEnd.load();
    const bool cutAudio = m_hasAudio && m_audioPad && m_hasVideo && GST_CLOCK_TIME_IS_VALID(videoEnd) &&
                          m_status.load() == RECORD_STATUS_OK;
    // The audio's end is known before the audio waiting for the video is let go.
    if (cutAudio) {
        m_audioStopAt = videoEnd;
    }
    m_stopping = true;
    videoMoved();
    if (m_hasVideo && m_videoPad) {
        gst_pad_add_probe(m_videoPad.get(), GST_PAD_PROBE_TYPE_BLOCKING, padProbeCb, this, nullptr);
    }
    if (m_hasAudio && m_audioPad) {
        if (cutAudio) {
            gst_pad_add_probe(m_audioPad.get(), static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
                              audioStopCb, this, nullptr);
        } else {
            gst_pad_add_probe(m_audioPad.get(), GST_PAD_PROBE_TYPE_BLOCKING, padProbeCb, this, nullptr);
        }
    }
}

void VexaGstRecordSink::videoMoved()
{
    // Taken so that a waiter between its look and its wait does not miss the wake-up.
    { std::lock_guard<std::mutex> lock(m_videoMovedLock); }
    m_videoMovedCond.notify_all();
}

namespace {
// Running time of the buffer's start and end on the pad's segment (NONE when unknown).
void runningTimes(GstPad* pad, GstBuffer* buffer, GstClockTime& start, GstClockTime& end)
{
    start = GST_CLOCK_TIME_NONE;
    end = GST_CLOCK_TIME_NONE;
    const auto event = GstRef<GstEvent>::adopt(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
    if (!event) {
        return;
    }
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event.get(), &segment);
    const GstClockTime pts = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    if (segment && segment->format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(pts)) {
        start = gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts);
        end = GST_BUFFER_DURATION_IS_VALID(buffer)
                  ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts + GST_BUFFER_DURATION(buffer))
                  : start;
    }
}

// Whether the audio buffer starts before the first picture (buffers without times pass). Such a
// buffer stays out of the file, also one that reaches past the first picture: the file's time
// starts there, and a buffer ahead of it has no time in the file (the FLV muxer, finding one at
// the head of its audio input, writes every picture first and the whole audio after them).
bool startsBeforeVideo(GstPad* pad, GstBuffer* buffer, GstClockTime videoStart)
{
    GstClockTime start = GST_CLOCK_TIME_NONE;
    GstClockTime end = GST_CLOCK_TIME_NONE;
    runningTimes(pad, buffer, start, end);
    return GST_CLOCK_TIME_IS_VALID(start) && start < videoStart;
}
} // namespace

GstPadProbeReturn VexaGstRecordSink::videoEntryCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* sink = static_cast<VexaGstRecordSink*>(data);
    if (sink->m_status.load() == RECORD_STATUS_WRITE_FAILED) {
        return GST_PAD_PROBE_DROP;
    }
    // A recording that joins a running encoder comes in between two key frames: the file starts
    // with the next one (what lies before it cannot be decoded).
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_CLOCK_TIME_IS_VALID(sink->m_videoStart.load()) && GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
        return GST_PAD_PROBE_DROP;
    }
    GstClockTime start = GST_CLOCK_TIME_NONE;
    GstClockTime end = GST_CLOCK_TIME_NONE;
    runningTimes(pad, buffer, start, end);
    if (GST_CLOCK_TIME_IS_VALID(start)) {
        // Video comes from one streaming thread: only this one sets the start.
        if (!GST_CLOCK_TIME_IS_VALID(sink->m_videoStart.load())) {
            // The file's time starts with its first picture, not with the graph: some containers
            // write absolute times (FLV's duration). Each queue's output moves its times by this
            // start on the queue's own thread (videoOutCb, audioHoldCb): an offset set from here
            // could meet the queue's thread while it sends the segment on, which would then go
            // out unmoved and never again (the video would start that much after the audio).
            sink->m_videoStart = start;
            if (sink->m_audioQueue) {
                g_object_set(sink->m_audioQueue, "leaky", 0, nullptr);
            }
        }
        const GstClockTime last = sink->m_videoEnd.load();
        if (!GST_CLOCK_TIME_IS_VALID(last) || end > last) {
            sink->m_videoEnd = end;
            sink->videoMoved();
        }
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn VexaGstRecordSink::videoEventCb(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* sink = static_cast<VexaGstRecordSink*>(data);
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        sink->m_videoEnded = true;
        sink->videoMoved();
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn VexaGstRecordSink::videoOutCb(GstPad* pad, GstPadProbeInfo*, gpointer data)
{
    auto* sink = static_cast<VexaGstRecordSink*>(data);
    // The start is noted at the entrance, before the picture went into the queue; a buffer
    // without time ahead of it passes as it is.
    const GstClockTime start = sink->m_videoStart.load();
    if (!GST_CLOCK_TIME_IS_VALID(start)) {
        return GST_PAD_PROBE_OK;
    }
    // The pad sends its segment again, moved, before this buffer.
    gst_pad_set_offset(pad, -static_cast<gint64>(start));
    return GST_PAD_PROBE_REMOVE;
}

GstPadProbeReturn VexaGstRecordSink::audioEntryCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* sink = static_cast<VexaGstRecordSink*>(data);
    if (sink->m_status.load() == RECORD_STATUS_WRITE_FAILED) {
        return GST_PAD_PROBE_DROP;
    }
    const GstClockTime videoStart = sink->m_videoStart.load();
    if (!sink->m_hasVideo || !GST_CLOCK_TIME_IS_VALID(videoStart)) {
        return GST_PAD_PROBE_OK; // held behind the queue until the video starts
    }
    return startsBeforeVideo(pad, GST_PAD_PROBE_INFO_BUFFER(info), videoStart) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

GstPadProbeReturn VexaGstRecordSink::audioHoldCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* sink = static_cast<VexaGstRecordSink*>(data);
    // The queue's own thread waits here; it is let go by the first video, the stop, a failed
    // write or the queue being shut down (its pad flushing).
    while (!GST_CLOCK_TIME_IS_VALID(sink->m_videoStart.load()) && !sink->m_stopping.load() &&
           sink->m_status.load() == RECORD_STATUS_OK && !GST_PAD_IS_FLUSHING(pad)) {
        g_usleep(10000);
    }
    const GstClockTime videoStart = sink->m_videoStart.load();
    if (!GST_CLOCK_TIME_IS_VALID(videoStart) || sink->m_status.load() != RECORD_STATUS_OK) {
        return GST_PAD_PROBE_DROP;
    }
    // The queue's own segment: times as the graph has them (the offset applies to what leaves).
    if (startsBeforeVideo(pad, GST_PAD_PROBE_INFO_BUFFER(info), videoStart)) {
        return GST_PAD_PROBE_DROP;
    }
    // The audio's time starts with the first picture too; the pad sends its segment again, moved,
    // before the first audio that goes on (audio with the graph's time would go first, and the
    // muxer would keep every later audio time at that one). Setting the same offset again does
    // nothing.
    gst_pad_set_offset(pad, -static_cast<gint64>(videoStart));
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn VexaGstRecordSink::audioMuxCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* sink = static_cast<VexaGstRecordSink*>(data);
    const GstClockTime videoStart = sink->m_videoStart.load();
    if (!sink->m_hasVideo || !GST_CLOCK_TIME_IS_VALID(videoStart)) {
        return GST_PAD_PROBE_OK;
    }
    GstClockTime start = GST_CLOCK_TIME_NONE;
    GstClockTime end = GST_CLOCK_TIME_NONE;
    runningTimes(pad, GST_PAD_PROBE_INFO_BUFFER(info), start, end);
    if (!GST_CLOCK_TIME_IS_VALID(start)) {
        return GST_PAD_PROBE_OK;
    }
    // Times here start at the first picture (the queues' offset); the video's are the graph's.
    const GstClockTime at = start + videoStart;
    auto covered = [sink, at]() {
        const GstClockTime videoEnd = sink->m_videoEnd.load();
        return GST_CLOCK_TIME_IS_VALID(videoEnd) && at < videoEnd;
    };
    // A muxer holds the audio it has taken until the video passes it, and writes it when the
    // recording ends: taken ahead of a lagging video, it would lie past the last picture.
    // Every picture that came in goes into the file, so audio that starts within them stays
    // within the file's pictures. (The muxer waits for the video anyway: holding the audio here
    // holds up nothing the muxer would have taken.)
    {
        std::unique_lock<std::mutex> lock(sink->m_videoMovedLock);
        while (!covered() && !sink->m_stopping.load() && !sink->m_videoEnded.load() &&
               sink->m_status.load() == RECORD_STATUS_OK && !GST_PAD_IS_FLUSHING(pad)) {
            sink->m_videoMovedCond.wait_for(lock, kAudioWaitStep);
        }
    }
    const GstClockTime stopAt = sink->m_audioStopAt.load();
    if (GST_CLOCK_TIME_IS_VALID(stopAt) && at >= stopAt) {
        return GST_PAD_PROBE_DROP;
    }
    // A video that ended by itself: the audio past its last picture stays out too.
    return sink->m_videoEnded.load() && !covered() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

GstPadProbeReturn VexaGstRecordSink::audioStopCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* sink = static_cast<VexaGstRecordSink*>(data);
    GstClockTime start = GST_CLOCK_TIME_NONE;
    GstClockTime end = GST_CLOCK_TIME_NONE;
    runningTimes(pad, GST_PAD_PROBE_INFO_BUFFER(info), start, end);
    // A failed write stops at once; so does audio without times.
    if (sink->m_status.load() == RECORD_STATUS_OK && GST_CLOCK_TIME_IS_VALID(start) &&
        start < sink->m_audioStopAt.load()) {
        return GST_PAD_PROBE_PASS;
    }
    padProbeCb(pad, info, data);
    // The buffer that reached the end stays out of the file.
    return GST_PAD_PROBE_DROP;
}

VexaGstRecordSink* VexaGstRecordSink::fromObject(GstObject* object)
{
    if (!object) {
        return nullptr;
    }
    VexaGstRecordSink* found = nullptr;
    auto current = GstRef<GstObject>::ref(object);
    while (current && !found) {
        found = static_cast<VexaGstRecordSink*>(g_object_get_qdata(G_OBJECT(current.get()), recordQuark()));
        current = GstRef<GstObject>::adopt(gst_object_get_parent(current.get()));
    }
    return found;
}

void VexaGstRecordSink::removeEmptyFile()
{
    QFileInfo file(m_outputPath);
    if (file.exists() && file.isFile() && file.size() == 0) {
        QFile::remove(m_outputPath);
    }
}

void VexaGstRecordSink::markWriteFailed()
{
    m_status = RECORD_STATUS_WRITE_FAILED;
    videoMoved();
}

