/* vexacurlhttpsink: HTTP push of a byte stream over curlhttpsink.
 *
 *   sink ─> (guard) ─> curlhttpsink ─> HTTP server (one POST, chunked unless
 *                                       "use-content-length")
 *
 * The guard is the bin's ghost pad: when curlhttpsink fails (no server, the server goes away)
 * "error-notify" is emitted once, and everything that arrives afterwards is dropped, so that the
 * encoder and the other outputs upstream keep running. The failure is posted as a warning
 * without the location, which may carry credentials.
 *
 *   gst-launch-1.0 videotestsrc is-live=true ! x264enc tune=zerolatency ! rtph264pay ! rtpstreampay ! \
 *       vexacurlhttpsink location=http://127.0.0.1:8080/push
 */
#include "vexacurlhttpsink.h"

#include "lumiplatform.h"
#include "lumiproperty.h"

/* Wraps curlhttpsink in a bin so that a failed HTTP push ends in one warning and one signal
   instead of a pipeline error. Buffers enter through the ghost pad's chain function and go on to
   the inner sink; a bad flow return there, or an error message from the child, leads to
   mark_failed. The atomic failed flag links these paths: once it is set, the chain function drops
   buffers and returns OK, until the next change from NULL to READY clears it. */
GST_DEBUG_CATEGORY_STATIC(vexa_curl_http_sink_debug);
#define GST_CAT_DEFAULT vexa_curl_http_sink_debug

enum { PROP_0, PROP_LOCATION, PROP_USE_CONTENT_LENGTH, PROP_SYNC };
enum { SIGNAL_ERROR_NOTIFY, LAST_SIGNAL };
static guint signals[LAST_SIGNAL];

struct _GstVexaCurlHttpSink {
    GstBin parent;
    GstElement* sink; /* curlhttpsink, child of the bin; null when it is missing */
    /* 0 while pushing, 1 from the first failure on. The chain function, the message handler and
       the state change may touch it from different threads. */
    gint failed;      /* atomic */
};

G_DEFINE_TYPE(GstVexaCurlHttpSink, gst_vexa_curl_http_sink, GST_TYPE_BIN)

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

static void mark_failed(GstVexaCurlHttpSink* self)
{
    /* One failure can show up both as an error message and as a bad flow return. Only the caller
       that turns 0 into 1 reports it, so the warning and the signal come once per start. Signal
       handlers run right here, on the thread that met the failure. */
    if (g_atomic_int_compare_and_exchange(&self->failed, 0, 1)) {
        GST_ELEMENT_WARNING(self, RESOURCE, WRITE, ("HTTP push failed"), (NULL));
        g_signal_emit(self, signals[SIGNAL_ERROR_NOTIFY], 0);
    }
}

static GstFlowReturn guard_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    GstVexaCurlHttpSink* self = GST_VEXA_CURL_HTTP_SINK(parent);
    if (g_atomic_int_get(&self->failed)) {
        /* A chain function owns its buffer, so a dropped one is released here. Below,
           gst_proxy_pad_chain_default takes it over, which is why the failure branch has no unref. */
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    GstFlowReturn ret = gst_proxy_pad_chain_default(pad, parent, buffer);
    /* Flushing and EOS are normal stream states and go back upstream as they are. Another result,
       such as GST_FLOW_ERROR, is turned into OK, since upstream would otherwise stop. */
    if (ret != GST_FLOW_OK && ret != GST_FLOW_FLUSHING && ret != GST_FLOW_EOS) {
        mark_failed(self);
        return GST_FLOW_OK;
    }
    return ret;
}

static void gst_vexa_curl_http_sink_handle_message(GstBin* bin, GstMessage* message)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        /* The child's error goes no further: passed on, it would reach the application as a
           pipeline error. The handler owns the message, hence the unref. */
        mark_failed(GST_VEXA_CURL_HTTP_SINK(bin));
        gst_message_unref(message);
        return;
    }
    GST_BIN_CLASS(gst_vexa_curl_http_sink_parent_class)->handle_message(bin, message);
}

/* Our properties are all the inner sink's, under the same names. */
static gboolean held_by_sink(guint id)
{
    return id == PROP_LOCATION || id == PROP_USE_CONTENT_LENGTH || id == PROP_SYNC;
}

static void gst_vexa_curl_http_sink_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (held_by_sink(id))
        lumi_property_set_on_child(GST_VEXA_CURL_HTTP_SINK(object)->sink, pspec, value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

static void gst_vexa_curl_http_sink_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (held_by_sink(id))
        lumi_property_get_from_child(GST_VEXA_CURL_HTTP_SINK(object)->sink, pspec, value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

static GstStateChangeReturn gst_vexa_curl_http_sink_change_state(GstElement* element, GstStateChange transition)
{
    GstVexaCurlHttpSink* self = GST_VEXA_CURL_HTTP_SINK(element);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
        if (!self->sink) {
            /* Checked at start because instance init has no way to fail. The bin itself posts this
               error, not a child, so handle_message does not swallow it. */
            GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("curlhttpsink is not installed"), (NULL));
            return GST_STATE_CHANGE_FAILURE;
        }
        /* Cleared before the parent class starts the child, so a failure during that start is
           still recorded. */
        g_atomic_int_set(&self->failed, 0);
    }
    return GST_ELEMENT_CLASS(gst_vexa_curl_http_sink_parent_class)->change_state(element, transition);
}

static void gst_vexa_curl_http_sink_class_init(GstVexaCurlHttpSinkClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    object_class->set_property = gst_vexa_curl_http_sink_set_property;
    object_class->get_property = gst_vexa_curl_http_sink_get_property;
    element_class->change_state = gst_vexa_curl_http_sink_change_state;
    GST_BIN_CLASS(klass)->handle_message = gst_vexa_curl_http_sink_handle_message;

    g_object_class_install_property(object_class, PROP_LOCATION,
        g_param_spec_string("location", "Location", "URL to post the stream to", NULL,
                            G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(object_class, PROP_USE_CONTENT_LENGTH,
        g_param_spec_boolean("use-content-length", "Use content length",
                             "Send a Content-Length header instead of chunked transfer", FALSE,
                             G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(object_class, PROP_SYNC,
        g_param_spec_boolean("sync", "Sync", "Sync on the clock", FALSE, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    signals[SIGNAL_ERROR_NOTIFY] = g_signal_new("error-notify", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, NULL,
                                                NULL, NULL, G_TYPE_NONE, 0);
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_set_static_metadata(element_class, "HTTP push sink", "Sink/Network",
                                          "HTTP push with an error signal instead of pipeline errors", "Lumiscope");
}

static void gst_vexa_curl_http_sink_init(GstVexaCurlHttpSink* self)
{
    self->sink = gst_element_factory_make("curlhttpsink", NULL);
    GstPad* ghost = NULL;
    if (self->sink) {
        /* With "async" off, the state change does not wait for a first buffer. */
        g_object_set(self->sink, "async", FALSE, "sync", FALSE, "content-type", "application/x-rtp-stream", NULL);
        /* The bin takes ownership of the child, so self->sink is a borrowed pointer and needs no
           release. */
        gst_bin_add(GST_BIN(self), self->sink);
        GstPad* inner = gst_element_get_static_pad(self->sink, "sink");
        ghost = gst_ghost_pad_new_from_template("sink", inner, gst_static_pad_template_get(&sink_template));
        gst_object_unref(inner);
    } else {
        GST_WARNING_OBJECT(self, "curlhttpsink is missing: the element cannot start");
        ghost = gst_ghost_pad_new_no_target_from_template("sink", gst_static_pad_template_get(&sink_template));
    }
    gst_pad_set_chain_function(ghost, guard_chain);
    gst_element_add_pad(GST_ELEMENT(self), ghost);
    /* Makes an enclosing bin count this element among its sinks, even when there is no inner sink
       to bring the flag in. */
    GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_SINK);
}

gboolean lumi_register_vexacurlhttpsink(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(vexa_curl_http_sink_debug, "vexacurlhttpsink", 0, "HTTP push sink stand-in");
    return gst_element_register(plugin, "vexacurlhttpsink", GST_RANK_NONE, GST_TYPE_VEXA_CURL_HTTP_SINK);
}
