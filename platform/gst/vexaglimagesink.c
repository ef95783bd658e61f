/**
 * SECTION:element-vexaglimagesink
 *
 * The OpenGL window sink of the engine's preview: glimagesinkelement drawing into the
 * native window handed over through GstVideoOverlay, plus
 *
 * - "do-render": while FALSE the sink takes every frame without drawing it (each frame is
 *   turned into a gap, so the sink still prerolls and keeps the clock), while TRUE it draws;
 * - "mouse-move" (x, y): emitted with the pointer position, in picture coordinates, for every
 *   mouse-move navigation event that reaches the sink (with "handle-events" TRUE the window's
 *   own, see below); the handler's boolean result is informative only;
 * - "client-reshape": the inner sink's signal, re-emitted; return TRUE to replace its own
 *   reshape.
 *
 * "sync", "ts-offset", "max-lateness", "qos", "enable-last-sample", "last-sample",
 * "show-preroll-frame", "force-aspect-ratio", "handle-events" and "ignore-alpha" are those of
 * glimagesinkelement, except that "handle-events" starts FALSE: the window handed over is the
 * application's widget, which takes the pointer and the keys itself. X gives a button press to
 * one client only, so a sink window that selects input takes every press, release and key
 * over the picture away from the widget. With "handle-events" FALSE the sink's window selects
 * none, and they reach the widget.
 *
 *   ghost "sink" ──> glimagesinkelement ("sink")
 *          ^ upstream navigation events: mouse moves become "mouse-move"
 *
 *   gst-launch-1.0 videotestsrc ! glupload ! vexaglimagesink do-render=true
 */
#include "vexaglimagesink.h"

#include <gst/gl/gl.h>
#include <gst/video/navigation.h>
#include <gst/video/videooverlay.h>

#include "lumiproperty.h"

GST_DEBUG_CATEGORY_STATIC(gst_vexa_gl_image_sink_debug);
#define GST_CAT_DEFAULT gst_vexa_gl_image_sink_debug

#define DEFAULT_DO_RENDER TRUE
#define DEFAULT_HANDLE_EVENTS FALSE

enum {
    PROP_0,
    PROP_DO_RENDER,
    /* Properties of the inner sink, passed on by name (held_by_sink: PROP_SYNC to PROP_IGNORE_ALPHA). */
    PROP_SYNC,
    PROP_TS_OFFSET,
    PROP_MAX_LATENESS,
    PROP_QOS,
    PROP_ENABLE_LAST_SAMPLE,
    PROP_LAST_SAMPLE,
    PROP_SHOW_PREROLL_FRAME,
    PROP_FORCE_ASPECT_RATIO,
    PROP_HANDLE_EVENTS,
    PROP_IGNORE_ALPHA,
};

enum {
    SIGNAL_MOUSE_MOVE,
    SIGNAL_CLIENT_RESHAPE,
    LAST_SIGNAL,
};

static guint gst_vexa_gl_image_sink_signals[LAST_SIGNAL];

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));

struct _GstVexaGLImageSink {
    GstBin parent;
    GstElement* sink; /* glimagesinkelement, owned by the bin */
    gint do_render;   /* atomic */
};

static void gst_vexa_gl_image_sink_overlay_init(GstVideoOverlayInterface* iface);

G_DEFINE_TYPE_WITH_CODE(GstVexaGLImageSink, gst_vexa_gl_image_sink, GST_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_VIDEO_OVERLAY, gst_vexa_gl_image_sink_overlay_init));

static void gst_vexa_gl_image_sink_set_property(GObject* object, guint prop_id, const GValue* value,
                                                GParamSpec* pspec);
static void gst_vexa_gl_image_sink_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec);

static void gst_vexa_gl_image_sink_class_init(GstVexaGLImageSinkClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    const GParamFlags rw = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS;

    gobject_class->set_property = gst_vexa_gl_image_sink_set_property;
    gobject_class->get_property = gst_vexa_gl_image_sink_get_property;

    g_object_class_install_property(
        gobject_class, PROP_DO_RENDER,
        g_param_spec_boolean("do-render", "Do render",
                             "Draw the frames into the window (FALSE: take them without drawing)",
                             DEFAULT_DO_RENDER, rw | GST_PARAM_MUTABLE_PLAYING));
    g_object_class_install_property(gobject_class, PROP_SYNC,
                                    g_param_spec_boolean("sync", "Sync", "Sync on the clock", TRUE, rw));
    g_object_class_install_property(gobject_class, PROP_TS_OFFSET,
                                    g_param_spec_int64("ts-offset", "TS Offset", "Timestamp offset in nanoseconds",
                                                       G_MININT64, G_MAXINT64, 0, rw));
    g_object_class_install_property(
        gobject_class, PROP_MAX_LATENESS,
        g_param_spec_int64("max-lateness", "Max Lateness",
                           "Maximum number of nanoseconds that a buffer can be late before it is dropped "
                           "(-1 unlimited)",
                           -1, G_MAXINT64, -1, rw));
    g_object_class_install_property(gobject_class, PROP_QOS,
                                    g_param_spec_boolean("qos", "Qos",
                                                         "Generate Quality-of-Service events upstream", TRUE, rw));
    g_object_class_install_property(gobject_class, PROP_ENABLE_LAST_SAMPLE,
                                    g_param_spec_boolean("enable-last-sample", "Enable Last Buffer",
                                                         "Enable the last-sample property", TRUE, rw));
    g_object_class_install_property(gobject_class, PROP_LAST_SAMPLE,
                                    g_param_spec_boxed("last-sample", "Last Sample",
                                                       "The last sample received in the sink", GST_TYPE_SAMPLE,
                                                       G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(gobject_class, PROP_SHOW_PREROLL_FRAME,
                                    g_param_spec_boolean("show-preroll-frame", "Show preroll frame",
                                                         "Whether to render video frames during preroll", TRUE,
                                                         rw));
    g_object_class_install_property(gobject_class, PROP_FORCE_ASPECT_RATIO,
                                    g_param_spec_boolean("force-aspect-ratio", "Force aspect ratio",
                                                         "When enabled, scaling will respect original aspect ratio",
                                                         TRUE, rw));
    g_object_class_install_property(gobject_class, PROP_HANDLE_EVENTS,
                                    g_param_spec_boolean("handle-events", "Handle XEvents",
                                                         "When enabled, window events will be selected and handled",
                                                         DEFAULT_HANDLE_EVENTS, rw));
    g_object_class_install_property(gobject_class, PROP_IGNORE_ALPHA,
                                    g_param_spec_boolean("ignore-alpha", "Ignore Alpha",
                                                         "When enabled, alpha will be ignored and converted to black",
                                                         TRUE, rw));

    /**
     * GstVexaGLImageSink::mouse-move:
     * @sink: the sink
     * @x: pointer position in picture pixels
     * @y: pointer position in picture pixels
     *
     * Returns: informative; the sink does the same whatever the handlers return.
     */
    gst_vexa_gl_image_sink_signals[SIGNAL_MOUSE_MOVE] =
        g_signal_new("mouse-move", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, NULL, NULL, NULL,
                     G_TYPE_BOOLEAN, 2, G_TYPE_UINT, G_TYPE_UINT);
    /**
     * GstVexaGLImageSink::client-reshape:
     * @sink: the sink
     * @context: the sink's GL context
     * @width: new window width
     * @height: new window height
     *
     * Returns: TRUE when the handler did the reshape itself.
     */
    gst_vexa_gl_image_sink_signals[SIGNAL_CLIENT_RESHAPE] =
        g_signal_new("client-reshape", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, NULL, NULL, NULL,
                     G_TYPE_BOOLEAN, 3, GST_TYPE_GL_CONTEXT, G_TYPE_UINT, G_TYPE_UINT);

    gst_element_class_set_static_metadata(element_class, "OpenGL preview window sink", "Sink/Video",
                                          "Draws OpenGL video into a native window, with a drawing switch and "
                                          "pointer reports",
                                          "Lumiscope");
    gst_element_class_add_static_pad_template(element_class, &sink_template);

    GST_DEBUG_CATEGORY_INIT(gst_vexa_gl_image_sink_debug, "vexaglimagesink", 0, "OpenGL preview window sink");
}

/* Frames arriving while drawing is off become gaps: the sink prerolls and keeps time. */
static GstPadProbeReturn render_switch_probe(GstPad* pad, GstPadProbeInfo* info, gpointer user_data)
{
    GstVexaGLImageSink* self = user_data;
    if (g_atomic_int_get(&self->do_render)) {
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
        gst_pad_send_event(pad, gst_event_new_gap(GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer)));
    }
    return GST_PAD_PROBE_DROP;
}

/* The inner sink sends the window's navigation events upstream through our ghost pad. */
static GstPadProbeReturn navigation_probe(GstPad* pad, GstPadProbeInfo* info, gpointer user_data)
{
    GstVexaGLImageSink* self = user_data;
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    gdouble x = 0;
    gdouble y = 0;
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_NAVIGATION
        && gst_navigation_event_get_type(event) == GST_NAVIGATION_EVENT_MOUSE_MOVE
        && gst_navigation_event_parse_mouse_move_event(event, &x, &y)) {
        gboolean handled = FALSE;
        g_signal_emit(self, gst_vexa_gl_image_sink_signals[SIGNAL_MOUSE_MOVE], 0, (guint)MAX(x, 0.0),
                      (guint)MAX(y, 0.0), &handled);
    }
    return GST_PAD_PROBE_OK;
}

static gboolean on_inner_reshape(GstElement* inner, GstGLContext* context, guint width, guint height,
                                 gpointer user_data)
{
    gboolean handled = FALSE;
    g_signal_emit(user_data, gst_vexa_gl_image_sink_signals[SIGNAL_CLIENT_RESHAPE], 0, context, width, height,
                  &handled);
    return handled;
}

static void gst_vexa_gl_image_sink_init(GstVexaGLImageSink* self)
{
    self->do_render = DEFAULT_DO_RENDER;
    self->sink = gst_element_factory_make("glimagesinkelement", "sink");
    if (!self->sink) {
        GST_ERROR_OBJECT(self, "glimagesinkelement is missing");
        return;
    }
    gst_bin_add(GST_BIN(self), self->sink);
    g_object_set(self->sink, "handle-events", DEFAULT_HANDLE_EVENTS, NULL);

    GstPad* target = gst_element_get_static_pad(self->sink, "sink");
    gst_pad_add_probe(target, GST_PAD_PROBE_TYPE_BUFFER, render_switch_probe, self, NULL);
    GstPadTemplate* templ = gst_static_pad_template_get(&sink_template);
    GstPad* ghost = gst_ghost_pad_new_from_template("sink", target, templ);
    gst_object_unref(templ);
    gst_object_unref(target);
    gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, navigation_probe, self, NULL);
    gst_element_add_pad(GST_ELEMENT(self), ghost);

    g_signal_connect(self->sink, "client-reshape", G_CALLBACK(on_inner_reshape), self);
}

/* Whether the inner sink holds the property (the enum keeps those together). */
static gboolean held_by_sink(guint prop_id)
{
    return prop_id >= PROP_SYNC && prop_id <= PROP_IGNORE_ALPHA;
}

static void gst_vexa_gl_image_sink_set_property(GObject* object, guint prop_id, const GValue* value,
                                                GParamSpec* pspec)
{
    GstVexaGLImageSink* self = GST_VEXA_GL_IMAGE_SINK(object);
    if (prop_id == PROP_DO_RENDER)
        g_atomic_int_set(&self->do_render, g_value_get_boolean(value));
    else if (held_by_sink(prop_id))
        lumi_property_set_on_child(self->sink, pspec, value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
}

static void gst_vexa_gl_image_sink_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    GstVexaGLImageSink* self = GST_VEXA_GL_IMAGE_SINK(object);
    if (prop_id == PROP_DO_RENDER)
        g_value_set_boolean(value, g_atomic_int_get(&self->do_render));
    else if (held_by_sink(prop_id))
        lumi_property_get_from_child(self->sink, pspec, value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
}

/* --- GstVideoOverlay: the window belongs to the inner sink ---------------------------------- */

static void overlay_set_window_handle(GstVideoOverlay* overlay, guintptr handle)
{
    GstVexaGLImageSink* self = GST_VEXA_GL_IMAGE_SINK(overlay);
    if (self->sink) {
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(self->sink), handle);
    }
}

static void overlay_expose(GstVideoOverlay* overlay)
{
    GstVexaGLImageSink* self = GST_VEXA_GL_IMAGE_SINK(overlay);
    if (self->sink) {
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(self->sink));
    }
}

static void overlay_handle_events(GstVideoOverlay* overlay, gboolean handle_events)
{
    GstVexaGLImageSink* self = GST_VEXA_GL_IMAGE_SINK(overlay);
    if (self->sink) {
        gst_video_overlay_handle_events(GST_VIDEO_OVERLAY(self->sink), handle_events);
    }
}

static void overlay_set_render_rectangle(GstVideoOverlay* overlay, gint x, gint y, gint width, gint height)
{
    GstVexaGLImageSink* self = GST_VEXA_GL_IMAGE_SINK(overlay);
    if (self->sink) {
        gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(self->sink), x, y, width, height);
    }
}

static void gst_vexa_gl_image_sink_overlay_init(GstVideoOverlayInterface* iface)
{
    iface->set_window_handle = overlay_set_window_handle;
    iface->expose = overlay_expose;
    iface->handle_events = overlay_handle_events;
    iface->set_render_rectangle = overlay_set_render_rectangle;
}

gboolean lumi_register_vexaglimagesink(GstPlugin* plugin)
{
    return gst_element_register(plugin, "vexaglimagesink", GST_RANK_NONE, GST_TYPE_VEXA_GL_IMAGE_SINK);
}
