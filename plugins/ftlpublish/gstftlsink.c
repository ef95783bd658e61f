/* ftlsink: FTL publishing of H.264 and Opus.
 *
 *   "video" (H.264 byte stream) ─┐                      ┌─> FTL client: NAL units, Opus packets
 *                                ├─> collect pads ──────┤
 *   "audio" (Opus) ──────────────┘   (running time)     └─> "src" (every buffer, unchanged)
 *
 *   status thread: connect, read status messages (1 s waits), reconnect every 1 s after an
 *   unexpected disconnection; "stream-status" and "sent-bitrates" come from it.
 *
 * Each access unit is split at its start codes; every NAL unit goes to the client without its
 * start code, the last one with end-of-frame set. SPS and PPS are kept and sent again before an
 * IDR slice of a buffer that did not carry them, so that a receiver can start at any IDR.
 * The stream key goes only to the client: it is never printed.
 *
 *   gst-launch-1.0 videotestsrc is-live=true ! x264enc tune=zerolatency ! \
 *       video/x-h264,stream-format=byte-stream ! ftlsink name=f server=127.0.0.1 streamkey=1234-secret \
 *       audiotestsrc is-live=true ! audio/x-raw,rate=48000 ! opusenc ! f.audio  f. ! fakesink sync=false
 */
#include "gstftlsink.h"

#include <string.h>

/* Sends the buffers of two request pads to the FTL client and then pushes them on downstream. A
   buffer first passes the clip function, which puts its timestamps on running time, then the
   buffer function, which sends audio whole and video through the NAL unit splitter. The client
   handle is shared with the status thread: it is created between NULL and READY and destroyed on
   the way back, after that thread has been joined. The atomic running flag gates the use of the
   handle, and stats_lock guards the status and bitrate that the properties read. */
GST_DEBUG_CATEGORY_STATIC(gst_ftl_sink_debug);
#define GST_CAT_DEFAULT gst_ftl_sink_debug

enum { PROP_0, PROP_SERVER, PROP_STREAMKEY, PROP_SENT_BITRATES, PROP_STREAM_STATUS };

/* Stream status values. */
#define FTL_SINK_STATUS_STREAMING 3
#define FTL_SINK_STATUS_RECONNECTING 4
#define FTL_SINK_STATUS_FAILED 5
#define FTL_SINK_STATUS_CONGESTED 6

/* Allocated by the collect pads at the size given in request_new_pad. GstCollectData has to stay
   the first member, because handle_buffer casts the GstCollectData pointer it gets to this type. */
typedef struct {
    GstCollectData data;
    gboolean video;
} GstFtlSinkPadData;

/* Byte-stream format is required because send_video finds the NAL units by their start codes,
   which length-prefixed H.264 lacks. */
static GstStaticPadTemplate video_template =
    GST_STATIC_PAD_TEMPLATE("video", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS("video/x-h264, stream-format=byte-stream;"));
static GstStaticPadTemplate audio_template =
    GST_STATIC_PAD_TEMPLATE("audio", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS("audio/x-opus;"));
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

static void gst_ftl_sink_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec);
static void gst_ftl_sink_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec);
static void gst_ftl_sink_finalize(GObject* object);
static GstStateChangeReturn gst_ftl_sink_change_state(GstElement* element, GstStateChange transition);
static GstPad* gst_ftl_sink_request_new_pad(GstElement* element, GstPadTemplate* templ, const gchar* name,
                                            const GstCaps* caps);
static void gst_ftl_sink_release_pad(GstElement* element, GstPad* pad);
static GstFlowReturn gst_ftl_sink_handle_buffer(GstCollectPads* pads, GstCollectData* data, GstBuffer* buffer,
                                                gpointer user_data);
static gboolean gst_ftl_sink_handle_sink_event(GstCollectPads* pads, GstCollectData* data, GstEvent* event,
                                               gpointer user_data);
static GstFlowReturn gst_ftl_sink_clip_running_time(GstCollectPads* pads, GstCollectData* data, GstBuffer* buffer,
                                                    GstBuffer** out, gpointer user_data);

G_DEFINE_TYPE_WITH_CODE(GstFtlSink, gst_ftl_sink, GST_TYPE_ELEMENT,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_TAG_SETTER, NULL);
                        GST_DEBUG_CATEGORY_INIT(gst_ftl_sink_debug, "ftlsink", 0, "FTL sink"))

static void set_status(GstFtlSink* self, gint status)
{
    g_mutex_lock(&self->stats_lock);
    self->stream_status = status;
    g_mutex_unlock(&self->stats_lock);
}

static void gst_ftl_sink_class_init(GstFtlSinkClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    object_class->set_property = gst_ftl_sink_set_property;
    object_class->get_property = gst_ftl_sink_get_property;
    object_class->finalize = gst_ftl_sink_finalize;
    element_class->change_state = GST_DEBUG_FUNCPTR(gst_ftl_sink_change_state);
    element_class->request_new_pad = GST_DEBUG_FUNCPTR(gst_ftl_sink_request_new_pad);
    element_class->release_pad = GST_DEBUG_FUNCPTR(gst_ftl_sink_release_pad);

    g_object_class_install_property(object_class, PROP_SERVER,
        g_param_spec_string("server", "server", "Mixer server.", NULL, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(object_class, PROP_STREAMKEY,
        g_param_spec_string("streamkey", "streamkey", "Stream Key.", NULL, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(object_class, PROP_SENT_BITRATES,
        g_param_spec_double("sent-bitrates", "FTL Sent Bitrates", "Get sent bitrates in Kbps", 0, G_MAXDOUBLE, 0,
                            G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(object_class, PROP_STREAM_STATUS,
        g_param_spec_int("stream-status", "FTL Status", "FTL Status", 0, G_MAXINT, 0,
                         G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));

    gst_element_class_add_static_pad_template(element_class, &video_template);
    gst_element_class_add_static_pad_template(element_class, &audio_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "FTL sink", "Sink", "Publish video/audio streams on Mixer",
                                          "Lumiscope <support@lumiscope.invalid>");
    GST_DEBUG_REGISTER_FUNCPTR(gst_ftl_sink_handle_buffer);
    GST_DEBUG_REGISTER_FUNCPTR(gst_ftl_sink_handle_sink_event);
    GST_DEBUG_REGISTER_FUNCPTR(gst_ftl_sink_clip_running_time);
}

/* Refuses seeks and leaves other events to the default handler. The function owns the event, so a
   refused one has to be released here. */
static gboolean gst_ftl_sink_src_event(GstPad* pad, GstObject* parent, GstEvent* event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
        gst_event_unref(event);
        return FALSE;
    }
    return gst_pad_event_default(pad, parent, event);
}

static void gst_ftl_sink_init(GstFtlSink* self)
{
    self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_event_function(self->srcpad, GST_DEBUG_FUNCPTR(gst_ftl_sink_src_event));
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
    /* The clip function runs as a buffer arrives on a pad. The buffer function runs once each pad
       that has not ended has a buffer queued, and gets the earliest of them. */
    self->collect = gst_collect_pads_new();
    gst_collect_pads_set_buffer_function(self->collect, gst_ftl_sink_handle_buffer, self);
    gst_collect_pads_set_event_function(self->collect, gst_ftl_sink_handle_sink_event, self);
    gst_collect_pads_set_clip_function(self->collect, gst_ftl_sink_clip_running_time, self);
    self->server = g_strdup("auto");
    self->streamkey = g_strdup("");
    g_mutex_init(&self->stats_lock);
}

static void gst_ftl_sink_finalize(GObject* object)
{
    GstFtlSink* self = GST_FTL_SINK(object);
    gst_object_unref(self->collect);
    g_free(self->server);
    g_free(self->streamkey);
    g_free(self->sps);
    g_free(self->pps);
    g_mutex_clear(&self->stats_lock);
    G_OBJECT_CLASS(gst_ftl_sink_parent_class)->finalize(object);
}

/* A string property that must not be NULL: NULL is refused with a warning and the default kept. */
static void gst_ftl_sink_set_string(GstFtlSink* self, gchar** field, const GValue* value, const char* name,
                                    const char* fallback)
{
    g_free(*field);
    if (!g_value_get_string(value)) {
        GST_WARNING_OBJECT(self, "%s property can not be NULL", name);
        *field = g_strdup(fallback);
    } else {
        *field = g_value_dup_string(value);
    }
}

static void gst_ftl_sink_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    GstFtlSink* self = GST_FTL_SINK(object);
    switch (id) {
    case PROP_SERVER: gst_ftl_sink_set_string(self, &self->server, value, "server", "auto"); break;
    case PROP_STREAMKEY: gst_ftl_sink_set_string(self, &self->streamkey, value, "stream_key", ""); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

static void gst_ftl_sink_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    GstFtlSink* self = GST_FTL_SINK(object);
    switch (id) {
    case PROP_SERVER: g_value_set_string(value, self->server); break;
    case PROP_STREAMKEY: g_value_set_string(value, self->streamkey); break;
    case PROP_SENT_BITRATES:
        /* The stored rate belongs to the last statistics message, so in any status but streaming
           it is reset and reads 0 until new statistics arrive. */
        g_mutex_lock(&self->stats_lock);
        if (self->stream_status != FTL_SINK_STATUS_STREAMING)
            self->sent_bitrate = 0;
        g_value_set_double(value, self->sent_bitrate);
        g_mutex_unlock(&self->stats_lock);
        break;
    case PROP_STREAM_STATUS:
        g_mutex_lock(&self->stats_lock);
        g_value_set_int(value, self->stream_status);
        g_mutex_unlock(&self->stats_lock);
        break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

/* The template alone decides the kind and name of the pad; the requested name and caps are not
   used. A second pad from the same template would carry a taken name, so gst_element_add_pad
   refuses it and the collect pads entry is taken back. */
static GstPad* gst_ftl_sink_request_new_pad(GstElement* element, GstPadTemplate* templ, const gchar* name,
                                            const GstCaps* caps)
{
    GstFtlSink* self = GST_FTL_SINK(element);
    GstElementClass* klass = GST_ELEMENT_GET_CLASS(element);
    gboolean video;
    if (templ == gst_element_class_get_pad_template(klass, "audio")) {
        video = FALSE;
    } else if (templ == gst_element_class_get_pad_template(klass, "video")) {
        video = TRUE;
    } else {
        GST_WARNING_OBJECT(self, "Invalid template");
        return NULL;
    }
    GstPad* pad = gst_pad_new_from_template(templ, video ? "video" : "audio");
    /* The final TRUE keeps the pad among those the collect pads wait for, so an input without data
       holds back the other one. */
    GstFtlSinkPadData* data =
        (GstFtlSinkPadData*)gst_collect_pads_add_pad(self->collect, pad, sizeof(GstFtlSinkPadData), NULL, TRUE);
    data->video = video;
    gst_pad_set_active(pad, TRUE);
    if (!gst_element_add_pad(element, pad)) {
        gst_collect_pads_remove_pad(self->collect, pad);
        return NULL;
    }
    return pad;
}

/* The collect pads let go first, so that they stop waiting for this pad before the element drops
   it. */
static void gst_ftl_sink_release_pad(GstElement* element, GstPad* pad)
{
    GstFtlSink* self = GST_FTL_SINK(element);
    gst_collect_pads_remove_pad(self->collect, pad);
    gst_element_remove_pad(element, pad);
}

/* Runs until the change back to NULL clears the running flag or the client reports the handle as
   destroyed. Connecting here keeps a slow server from blocking the state change. Stopping can take
   about a second plus any connect in progress, since the flag is tested between the waits. */
static gpointer ftl_status_thread(gpointer data)
{
    GstFtlSink* self = GST_FTL_SINK(data);
    if (ftl_ingest_connect(&self->handle) != FTL_SUCCESS) {
        set_status(self, FTL_SINK_STATUS_FAILED);
        GST_ERROR_OBJECT(self, "Connect Failed");
    }
    while (g_atomic_int_get(&self->running)) {
        ftl_status_msg_t msg;
        const ftl_status_t result = ftl_ingest_get_status(&self->handle, &msg, 1000);
        /* Nothing arrived (or the call failed): there is no message to read. */
        if (result != FTL_SUCCESS)
            continue;
        if (msg.type == FTL_STATUS_VIDEO) {
            const ftl_video_frame_stats_msg_t* stats = &msg.msg.video_stats;
            g_mutex_lock(&self->stats_lock);
            /* A fullness of 49 counts as streaming, 50 as congested. The status becomes streaming
               nowhere else, so after a reconnect it stays at reconnecting until the next video
               statistics. */
            self->stream_status = stats->queue_fullness < 50 ? FTL_SINK_STATUS_STREAMING : FTL_SINK_STATUS_CONGESTED;
            /* Bytes over milliseconds times 8 gives kbit/s: 250000 bytes in a period of 1000 make
               250 * 8 = 2000. A period of 0 gives 0 instead of a division by zero. */
            self->sent_bitrate =
                stats->period > 0 ? (gdouble)((float)stats->bytes_sent / (float)stats->period * 8.0f) : 0.0;
            g_mutex_unlock(&self->stats_lock);
        } else if (msg.type == FTL_STATUS_EVENT) {
            if (msg.msg.event.type == FTL_STATUS_EVENT_TYPE_DESTROYED)
                break;
            /* A disconnection requested through the API is intended and is left alone. After any
               other, the loop tries again until a connect succeeds or the element is stopped. */
            if (msg.msg.event.type == FTL_STATUS_EVENT_TYPE_DISCONNECTED &&
                msg.msg.event.reason != FTL_STATUS_EVENT_REASON_API_REQUEST) {
                while (g_atomic_int_get(&self->running)) {
                    set_status(self, FTL_SINK_STATUS_RECONNECTING);
                    /* The flag is tested again after the sleep, so that no new connection is
                       started while change_state waits to join this thread. */
                    g_usleep(1000000);
                    if (!g_atomic_int_get(&self->running))
                        break;
                    if (ftl_ingest_connect(&self->handle) == FTL_SUCCESS)
                        break;
                }
            }
        }
    }
    return NULL;
}

/* The client is torn down after the parent class has run; the pads were already deactivated
   between PAUSED and READY, so no buffer function still uses the handle. A failed
   ftl_ingest_create does not fail the state change: running stays 0 and buffers just pass through
   to src. */
static GstStateChangeReturn gst_ftl_sink_change_state(GstElement* element, GstStateChange transition)
{
    GstFtlSink* self = GST_FTL_SINK(element);
    switch (transition) {
    case GST_STATE_CHANGE_NULL_TO_READY:
        ftl_init();
        memset(&self->params, 0, sizeof(self->params));
        self->params.ingest_hostname = self->server;
        self->params.stream_key = self->streamkey;
        self->params.video_codec = FTL_VIDEO_H264;
        self->params.audio_codec = FTL_AUDIO_OPUS;
        self->params.peak_kbps = 0;
        self->params.fps_num = 30;
        self->params.fps_den = 1;
        self->params.vendor_name = "ftl_app";
        self->params.vendor_version = "0.0.1";
        if (ftl_ingest_create(&self->handle, &self->params) != FTL_SUCCESS) {
            set_status(self, FTL_SINK_STATUS_FAILED);
            GST_ERROR_OBJECT(self, "Create FTL ERROR");
        } else {
            /* Set before the thread starts, because its loop would end at once on a 0. It also
               lets handle_buffer start sending. */
            g_atomic_int_set(&self->running, 1);
            self->status_thread = g_thread_new(NULL, ftl_status_thread, self);
        }
        break;
    /* Started before the parent class activates the pads; otherwise the collect pads would refuse
       the first buffers as flushing. */
    case GST_STATE_CHANGE_READY_TO_PAUSED: gst_collect_pads_start(self->collect); break;
    /* Stopped before the parent class deactivates the pads: a streaming thread may be blocked in
       the collect pads, and deactivation would wait for it. */
    case GST_STATE_CHANGE_PAUSED_TO_READY: gst_collect_pads_stop(self->collect); break;
    default: break;
    }
    const GstStateChangeReturn ret = GST_ELEMENT_CLASS(gst_ftl_sink_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_READY_TO_NULL) {
        const gboolean created = g_atomic_int_get(&self->running) || self->status_thread;
        g_atomic_int_set(&self->running, 0);
        if (self->status_thread) {
            /* The thread uses the handle, so it must have ended before the handle is disconnected
               and destroyed below. */
            g_thread_join(self->status_thread);
            self->status_thread = NULL;
        }
        if (created) {
            ftl_ingest_disconnect(&self->handle);
            ftl_ingest_destroy(&self->handle);
        }
    }
    return ret;
}

/* Puts both inputs on one time line so that the collect pads can compare their buffers. A buffer
   that lies outside its segment is dropped, with *out left NULL. A missing PTS is filled from the
   DTS first, since without one the time could not be converted; that write is why the buffer is
   made writable. */
static GstFlowReturn gst_ftl_sink_clip_running_time(GstCollectPads* pads, GstCollectData* data, GstBuffer* buffer,
                                                    GstBuffer** out, gpointer user_data)
{
    buffer = gst_buffer_make_writable(buffer);
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer);
    return gst_collect_pads_clip_running_time(pads, data, buffer, out, NULL);
}

/* Caps events are consumed here, so neither input's caps reach src, which carries both formats in
   turn. Other events get the collect pads' default handling, which tracks segments and end of
   stream. */
static gboolean gst_ftl_sink_handle_sink_event(GstCollectPads* pads, GstCollectData* data, GstEvent* event,
                                               gpointer user_data)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = NULL;
        gst_event_parse_caps(event, &caps);
        gst_event_unref(event);
        return TRUE;
    }
    return gst_collect_pads_event_default(pads, data, event, FALSE);
}

/* Frees the old copy before reading nal, so nal must not point into the cache itself. A copy is
   needed because the buffer is unmapped after sending. */
static void replace_cache(guint8** cache, gsize* size, const guint8* nal, gsize length)
{
    g_free(*cache);
    *cache = g_memdup2(nal, length);
    *size = length;
}

/* The position of the next start code at or after `from`, and its length; -1 when none. */
static gssize next_start_code(const guint8* data, gsize size, gsize from, gsize* code_size)
{
    /* The longer code is met first: 00 00 00 01 matches at 0 with length 4, before the three-byte
       code at 1 is reached. The bound is written as i + 3 <= size because size - 3 would wrap for
       sizes below 3. */
    for (gsize i = from; i + 3 <= size; i++) {
        if (data[i] == 0 && data[i + 1] == 0) {
            if (data[i + 2] == 1) {
                *code_size = 3;
                return (gssize)i;
            }
            if (i + 4 <= size && data[i + 2] == 0 && data[i + 3] == 1) {
                *code_size = 4;
                return (gssize)i;
            }
        }
    }
    return -1;
}

/* Traced with 00 00 00 01 67 AA 00 00 01 65 BB: the first code ends at 4 and the next starts at 6,
   so 67 AA goes out with flag 0 and, as 0x67 & 0x1f is 7, is cached as SPS. No code follows 65 BB
   at 9, so it is the last unit: type 5, sent with flag 1. The SPS was in this buffer and is not
   repeated, but a PPS cached earlier is sent just before 65 BB. */
static void send_video(GstFtlSink* self, guint8* data, gsize size, gint64 timestamp)
{
    gsize code = 0;
    gssize start = next_start_code(data, size, 0, &code);
    if (start < 0)
        return; /* bytes before the first start code are never sent */
    gsize nal_start = (gsize)start + code;
    gboolean had_sps = FALSE;
    gboolean had_pps = FALSE;
    for (;;) {
        gsize next_code = 0;
        const gssize next = next_start_code(data, size, nal_start, &next_code);
        if (next < 0)
            break;
        const gsize length = (gsize)next - nal_start;
        if (length > 0) {
            const guint type = data[nal_start] & 0x1f;
            ftl_ingest_send_media_dts(&self->handle, FTL_VIDEO_DATA, timestamp, data + nal_start, (int32_t)length, 0);
            if (type == 7) {
                replace_cache(&self->sps, &self->sps_size, data + nal_start, length);
                had_sps = TRUE;
            } else if (type == 8) {
                replace_cache(&self->pps, &self->pps_size, data + nal_start, length);
                had_pps = TRUE;
            }
        }
        nal_start = (gsize)next + next_code;
    }
    /* The buffer ended in a start code, so there is no type byte left to read. */
    if (nal_start >= size)
        return;
    const guint last_type = data[nal_start] & 0x1f;
    /* The SPS goes before the PPS, because a PPS refers to an SPS. */
    if (last_type == 5) {
        if (!had_sps && self->sps)
            ftl_ingest_send_media_dts(&self->handle, FTL_VIDEO_DATA, timestamp, self->sps, (int32_t)self->sps_size, 0);
        if (!had_pps && self->pps)
            ftl_ingest_send_media_dts(&self->handle, FTL_VIDEO_DATA, timestamp, self->pps, (int32_t)self->pps_size, 0);
    }
    ftl_ingest_send_media_dts(&self->handle, FTL_VIDEO_DATA, timestamp, data + nal_start, (int32_t)(size - nal_start), 1);
}

/* Gets NULL once all inputs have ended. It owns the buffer and gives it away in gst_pad_push, so
   the buffer is unmapped before that and not touched afterwards. The flow result is that of the
   push alone. */
static GstFlowReturn gst_ftl_sink_handle_buffer(GstCollectPads* pads, GstCollectData* data, GstBuffer* buffer,
                                                gpointer user_data)
{
    GstFtlSink* self = GST_FTL_SINK(user_data);
    if (!buffer) {
        gst_pad_push_event(self->srcpad, gst_event_new_eos());
        return GST_FLOW_EOS;
    }
    /* The collect pads keep the inputs' stream start and segments to themselves: "src" gets its
     * own before its first buffer. */
    GstEvent* started = gst_pad_get_sticky_event(self->srcpad, GST_EVENT_STREAM_START, 0);
    if (started) {
        gst_event_unref(started);
    } else {
        /* Two inputs, no one upstream id: an id of its own. */
        gchar* id = g_strdup_printf("ftlsink-%08x%08x", g_random_int(), g_random_int());
        gst_pad_push_event(self->srcpad, gst_event_new_stream_start(id));
        g_free(id);
        GstSegment segment;
        /* An open TIME segment from 0 fits, because the clip function has already turned the
           timestamps into running time. */
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(self->srcpad, gst_event_new_segment(&segment));
    }
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        if (g_atomic_int_get(&self->running)) {
            /* Nanoseconds become microseconds: a PTS of 33333333 is sent as 33333. A buffer
               without a PTS is sent with 0. */
            const gint64 timestamp = GST_BUFFER_PTS_IS_VALID(buffer) ? (gint64)(GST_BUFFER_PTS(buffer) / 1000) : 0;
            if (!((GstFtlSinkPadData*)data)->video) {
                ftl_ingest_send_media_dts(&self->handle, FTL_AUDIO_DATA, timestamp, map.data, (int32_t)map.size, 1);
            } else if (map.size > 0) {
                send_video(self, map.data, map.size, timestamp);
            }
        }
        gst_buffer_unmap(buffer, &map);
    }
    return gst_pad_push(self->srcpad, buffer);
}
