/* vexartmpsink: RTMP publishing over rtmp2sink.
 *
 *   sink ─> (guard) ─> rtmp2sink ─> RTMP server
 *
 * The guard is the bin's ghost pad: when rtmp2sink fails (the server refuses, goes away or
 * stalls past its time-out) the failure is kept in "stream-status" and everything that arrives
 * afterwards is dropped, so that the encoder and the other outputs upstream keep running. The
 * failure is posted as a warning without the location, which holds the stream key.
 * "sent-bitrates" is the rate of bytes written to the connection (kbit/s, 1024 bits) since the
 * previous read.
 *
 *   gst-launch-1.0 videotestsrc is-live=true ! x264enc tune=zerolatency ! flvmux streamable=true ! \
 *       vexartmpsink location=rtmp://127.0.0.1/live/key
 */
#include "vexartmpsink.h"

#include "lumiplatform.h"
#include "lumiproperty.h"

GST_DEBUG_CATEGORY_STATIC(vexa_rtmp_sink_debug);
#define GST_CAT_DEFAULT vexa_rtmp_sink_debug

/* GObject reserves property id 0, so the real ids start after PROP_0. */
enum { PROP_0, PROP_LOCATION, PROP_SYNC, PROP_STREAM_STATUS, PROP_SENT_BITRATES };

/* Three kinds of thread meet in this state: the streaming thread in the guard functions, whichever
   thread posts a child's message, and callers reading properties or changing state. The status is
   therefore atomic, and the three sample fields are touched only under the lock. */
struct _GstVexaRtmpSink {
    GstBin parent;
    /* The pointer holds no reference of its own: the bin owns the child. */
    GstElement* sink; /* rtmp2sink, child of the bin; null when it is missing */
    gint status;      /* atomic */
    GMutex lock;      /* the bit-rate sample */
    guint64 last_bytes;
    gint64 last_time; /* monotonic µs, 0: no sample yet */
    /* Kept so that a read that cannot form a new rate can repeat the previous one. */
    gdouble last_rate;
};

G_DEFINE_TYPE(GstVexaRtmpSink, gst_vexa_rtmp_sink, GST_TYPE_BIN)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-flv"));

/* FLUSHING and EOS belong to normal shutdown, seeking and end of stream, so they travel upstream
   unchanged. Other results, NOT_LINKED and NOT_NEGOTIATED included, count as a lost connection. */
static gboolean is_failure(GstFlowReturn ret)
{
    return ret != GST_FLOW_OK && ret != GST_FLOW_FLUSHING && ret != GST_FLOW_EOS;
}

/* One failure can arrive twice, as an error message and as a flow return, possibly on different
   threads. The compare-and-exchange lets only the first caller change the status, so one warning
   is posted per failure. */
static void mark_failed(GstVexaRtmpSink* self)
{
    if (g_atomic_int_compare_and_exchange(&self->status, VEXA_RTMP_STATUS_OK, VEXA_RTMP_STATUS_FAILED)) {
        GST_ELEMENT_WARNING(self, RESOURCE, WRITE, ("RTMP publishing failed"), (NULL));
    }
}

static GstFlowReturn guard_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    GstVexaRtmpSink* self = GST_VEXA_RTMP_SINK(parent);
    /* Checked before forwarding, so once the status is set no further buffer reaches rtmp2sink. */
    if (g_atomic_int_get(&self->status) != VEXA_RTMP_STATUS_OK) {
        /* A chain function owns its buffer, so a dropped one is released here. The forwarding call
           below takes that ownership over, which is why nothing is released after it. */
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    GstFlowReturn ret = gst_proxy_pad_chain_default(pad, parent, buffer);
    if (is_failure(ret)) {
        mark_failed(self);
        /* Returning the error would stop the upstream streaming thread; OK hides it, and later
           buffers end in the drop above. */
        return GST_FLOW_OK;
    }
    return ret;
}

/* Buffer lists arrive through a separate pad function, so the same guard is needed here; without
   it a list would carry the failure upstream. */
static GstFlowReturn guard_chain_list(GstPad* pad, GstObject* parent, GstBufferList* list)
{
    GstVexaRtmpSink* self = GST_VEXA_RTMP_SINK(parent);
    if (g_atomic_int_get(&self->status) != VEXA_RTMP_STATUS_OK) {
        gst_buffer_list_unref(list);
        return GST_FLOW_OK;
    }
    GstFlowReturn ret = gst_proxy_pad_chain_list_default(pad, parent, list);
    if (is_failure(ret)) {
        mark_failed(self);
        return GST_FLOW_OK;
    }
    return ret;
}

/* rtmp2sink's own errors and warnings may name the location: they stay inside (errors as the
 * status). */
static void gst_vexa_rtmp_sink_handle_message(GstBin* bin, GstMessage* message)
{
    /* The handler owns the message: a swallowed one must be released, while one passed to the
       parent class is released there. Errors are caught whichever child sent them, but warnings
       only when rtmp2sink itself is the source. */
    GstVexaRtmpSink* self = GST_VEXA_RTMP_SINK(bin);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        mark_failed(self);
        gst_message_unref(message);
        return;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING && GST_MESSAGE_SRC(message) == GST_OBJECT(self->sink)) {
        gst_message_unref(message);
        return;
    }
    GST_BIN_CLASS(gst_vexa_rtmp_sink_parent_class)->handle_message(bin, message);
}

/* Each read measures the time since the read before it and then becomes the new starting point, so
   two regular readers shorten each other's intervals. The first read only stores a sample and
   returns 0. After a failure the result is 0 without asking the child. */
static gdouble read_rate(GstVexaRtmpSink* self)
{
    if (!self->sink || g_atomic_int_get(&self->status) != VEXA_RTMP_STATUS_OK)
        return 0.0;
    GstStructure* stats = NULL;
    /* The structure returned is a copy owned by the caller, hence the free below. It is fetched
       before taking the lock, which then covers only the sample arithmetic. */
    g_object_get(self->sink, "stats", &stats, NULL);
    guint64 bytes = 0;
    if (stats) {
        gst_structure_get_uint64(stats, "out-bytes-total", &bytes);
        gst_structure_free(stats);
    }
    const gint64 now = g_get_monotonic_time();
    g_mutex_lock(&self->lock);
    /* Equal times would divide by zero, and a byte counter that went back would make the unsigned
       difference wrap to a huge number; in both cases the last rate stands. */
    if (self->last_time != 0 && now > self->last_time && bytes >= self->last_bytes) {
        /* For example, 512000 bytes over 2000000 µs give 512000 * 8 / 1024 / 2 = 2000 kbit/s. */
        self->last_rate = (gdouble)(bytes - self->last_bytes) * 8.0 / 1024.0 / ((gdouble)(now - self->last_time) / 1e6);
    }
    /* After the counter went back, the lower value still becomes the new base, so the next read
       can measure again. */
    if (self->last_time == 0 || now > self->last_time) {
        self->last_bytes = bytes;
        self->last_time = now;
    }
    const gdouble rate = self->last_rate;
    g_mutex_unlock(&self->lock);
    return rate;
}

static void gst_vexa_rtmp_sink_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    GstVexaRtmpSink* self = GST_VEXA_RTMP_SINK(object);
    switch (id) {
    case PROP_LOCATION: /* the inner sink's, under the same names */
    case PROP_SYNC:
        lumi_property_set_on_child(self->sink, pspec, value);
        break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

static void gst_vexa_rtmp_sink_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    GstVexaRtmpSink* self = GST_VEXA_RTMP_SINK(object);
    switch (id) {
    case PROP_LOCATION:
    case PROP_SYNC:
        lumi_property_get_from_child(self->sink, pspec, value);
        break;
    case PROP_STREAM_STATUS: g_value_set_int(value, g_atomic_int_get(&self->status)); break;
    /* Reading this property has a side effect: it moves the sample that the next rate is measured
       from. */
    case PROP_SENT_BITRATES: g_value_set_double(value, read_rate(self)); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

static GstStateChangeReturn gst_vexa_rtmp_sink_change_state(GstElement* element, GstStateChange transition)
{
    GstVexaRtmpSink* self = GST_VEXA_RTMP_SINK(element);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
        /* An instance init cannot report failure, so a missing rtmp2sink is turned into an error
           here, at the first state change. */
        if (!self->sink) {
            GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("rtmp2sink is not installed"), (NULL));
            return GST_STATE_CHANGE_FAILURE;
        }
        /* Only this transition clears a failure, so publishing again takes a trip through NULL.
           The reset comes before the parent class starts the child, so an error raised during that
           start is kept. */
        g_atomic_int_set(&self->status, VEXA_RTMP_STATUS_OK);
        g_mutex_lock(&self->lock);
        /* Zero marks the sample as absent; last_bytes needs no reset because the next read
           overwrites it before using it. */
        self->last_time = 0;
        self->last_rate = 0.0;
        g_mutex_unlock(&self->lock);
    }
    return GST_ELEMENT_CLASS(gst_vexa_rtmp_sink_parent_class)->change_state(element, transition);
}

static void gst_vexa_rtmp_sink_finalize(GObject* object)
{
    GstVexaRtmpSink* self = GST_VEXA_RTMP_SINK(object);
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(gst_vexa_rtmp_sink_parent_class)->finalize(object);
}

static void gst_vexa_rtmp_sink_class_init(GstVexaRtmpSinkClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBinClass* bin_class = GST_BIN_CLASS(klass);
    object_class->set_property = gst_vexa_rtmp_sink_set_property;
    object_class->get_property = gst_vexa_rtmp_sink_get_property;
    object_class->finalize = gst_vexa_rtmp_sink_finalize;
    element_class->change_state = gst_vexa_rtmp_sink_change_state;
    bin_class->handle_message = gst_vexa_rtmp_sink_handle_message;

    g_object_class_install_property(object_class, PROP_LOCATION,
        g_param_spec_string("location", "Location", "RTMP URL: server, application and stream key", NULL,
                            G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(object_class, PROP_SYNC,
        g_param_spec_boolean("sync", "Sync", "Sync on the clock", FALSE, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    /* The status changes without a property notification, so an observer polls it or listens for
       the warning. */
    g_object_class_install_property(object_class, PROP_STREAM_STATUS,
        g_param_spec_int("stream-status", "Stream status", "0 publishing, 1 the connection failed or was lost", 0,
                         G_MAXINT, 0, G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(object_class, PROP_SENT_BITRATES,
        g_param_spec_double("sent-bitrates", "Sent bit rate", "Bytes sent since the previous read, in kbit/s", 0.0,
                            G_MAXDOUBLE, 0.0, G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_set_static_metadata(element_class, "RTMP sink", "Sink/Network",
                                          "RTMP publishing with a status instead of pipeline errors", "Lumiscope");
}

static void gst_vexa_rtmp_sink_init(GstVexaRtmpSink* self)
{
    g_mutex_init(&self->lock);
    self->sink = gst_element_factory_make("rtmp2sink", NULL);
    GstPad* ghost = NULL;
    if (self->sink) {
        /* Joining a running pipeline: no preroll wait; a stalled server ends in the time-out. */
        g_object_set(self->sink, "async", FALSE, "sync", FALSE, NULL);
        /* The bin takes over the new element's floating reference. */
        gst_bin_add(GST_BIN(self), self->sink);
        GstPad* inner = gst_element_get_static_pad(self->sink, "sink");
        ghost = gst_ghost_pad_new_from_template("sink", inner, gst_static_pad_template_get(&sink_template));
        gst_object_unref(inner);
    } else {
        GST_WARNING_OBJECT(self, "rtmp2sink is missing: the element cannot start");
        /* A pad without a target keeps the element linkable, although it will refuse to leave
           NULL. */
        ghost = gst_ghost_pad_new_no_target_from_template("sink", gst_static_pad_template_get(&sink_template));
    }
    /* Only the two data functions are replaced; events and queries keep the ghost pad's default
       handling, even after a failure. */
    gst_pad_set_chain_function(ghost, guard_chain);
    gst_pad_set_chain_list_function(ghost, guard_chain_list);
    gst_element_add_pad(GST_ELEMENT(self), ghost);
    /* Pipelines count elements with this flag when collecting end-of-stream; setting it here
       covers the bin that has no child too. */
    GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_SINK);
}

gboolean lumi_register_vexartmpsink(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(vexa_rtmp_sink_debug, "vexartmpsink", 0, "RTMP sink stand-in");
    /* With rank NONE, automatic element selection passes this sink over; it has to be created by
       name. */
    return gst_element_register(plugin, "vexartmpsink", GST_RANK_NONE, GST_TYPE_VEXA_RTMP_SINK);
}
