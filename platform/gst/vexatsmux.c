/* vexatsmux: MPEG transport stream muxing over mpegtsmux.
 *
 *   sink_0 ─┐
 *   sink_1 ─┼─> mpegtsmux ─> src      (each request pad is a ghost of one of mpegtsmux's)
 *   ...    ─┘
 *
 * Video comes as byte-stream H.264 or H.265, audio as AAC (ADTS or raw with codec data), MP3,
 * Opus or mu-law: whatever mpegtsmux takes. The muxer aligns to 7 packets (one UDP datagram of
 * 1316 bytes), the layout the engine's network outputs send.
 *
 *   gst-launch-1.0 videotestsrc num-buffers=90 ! x264enc ! vexatsmux name=m ! filesink location=a.ts \
 *       audiotestsrc num-buffers=100 ! voaacenc ! aacparse ! m.
 */
#include "vexatsmux.h"

#include "lumiplatform.h"

GST_DEBUG_CATEGORY_STATIC(vexa_ts_mux_debug);
#define GST_CAT_DEFAULT vexa_ts_mux_debug

struct _GstVexaTsMux {
    GstBin parent;
    GstElement* mux; /* mpegtsmux, child of the bin; null when it is missing */
};

G_DEFINE_TYPE(GstVexaTsMux, gst_vexa_ts_mux, GST_TYPE_BIN)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink_%d", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS_ANY);
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("video/mpegts, systemstream = (boolean) true, "
                                            "packetsize = (int) { 188, 192 }"));

static GstPad* gst_vexa_ts_mux_request_new_pad(GstElement* element, GstPadTemplate* templ, const gchar* name,
                                               const GstCaps* caps)
{
    GstVexaTsMux* self = GST_VEXA_TS_MUX(element);
    if (!self->mux)
        return NULL;
    GstPad* inner = gst_element_request_pad_simple(self->mux, name ? name : "sink_%d");
    if (!inner) {
        GST_WARNING_OBJECT(self, "mpegtsmux gave no pad for %s", name ? name : "sink_%d");
        return NULL;
    }
    /* The ghost pad takes the inner pad's name, so that "sink_%d" numbers stay mpegtsmux's. */
    GstPad* ghost = gst_ghost_pad_new_from_template(GST_PAD_NAME(inner), inner, templ);
    gst_object_unref(inner);
    gst_pad_set_active(ghost, TRUE);
    if (!gst_element_add_pad(element, ghost)) {
        GST_WARNING_OBJECT(self, "cannot add pad %s", GST_PAD_NAME(ghost));
        return NULL;
    }
    return ghost;
}

static void gst_vexa_ts_mux_release_pad(GstElement* element, GstPad* pad)
{
    GstVexaTsMux* self = GST_VEXA_TS_MUX(element);
    GstPad* inner = gst_ghost_pad_get_target(GST_GHOST_PAD(pad));
    gst_element_remove_pad(element, pad);
    if (inner) {
        if (self->mux)
            gst_element_release_request_pad(self->mux, inner);
        gst_object_unref(inner);
    }
}

static GstStateChangeReturn gst_vexa_ts_mux_change_state(GstElement* element, GstStateChange transition)
{
    GstVexaTsMux* self = GST_VEXA_TS_MUX(element);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !self->mux) {
        GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("mpegtsmux is not installed"), (NULL));
        return GST_STATE_CHANGE_FAILURE;
    }
    return GST_ELEMENT_CLASS(gst_vexa_ts_mux_parent_class)->change_state(element, transition);
}

static void gst_vexa_ts_mux_class_init(GstVexaTsMuxClass* klass)
{
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    element_class->request_new_pad = gst_vexa_ts_mux_request_new_pad;
    element_class->release_pad = gst_vexa_ts_mux_release_pad;
    element_class->change_state = gst_vexa_ts_mux_change_state;
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Transport stream muxer", "Codec/Muxer",
                                          "MPEG transport stream muxing over mpegtsmux", "Lumiscope");
}

static void gst_vexa_ts_mux_init(GstVexaTsMux* self)
{
    self->mux = gst_element_factory_make("mpegtsmux", NULL);
    GstPad* src = NULL;
    if (self->mux) {
        g_object_set(self->mux, "alignment", 7, NULL);
        gst_bin_add(GST_BIN(self), self->mux);
        GstPad* inner = gst_element_get_static_pad(self->mux, "src");
        src = gst_ghost_pad_new_from_template("src", inner, gst_static_pad_template_get(&src_template));
        gst_object_unref(inner);
    } else {
        GST_WARNING_OBJECT(self, "mpegtsmux is missing: the element cannot start");
        src = gst_ghost_pad_new_no_target_from_template("src", gst_static_pad_template_get(&src_template));
    }
    gst_element_add_pad(GST_ELEMENT(self), src);
}

gboolean lumi_register_vexatsmux(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(vexa_ts_mux_debug, "vexatsmux", 0, "transport stream muxer stand-in");
    return gst_element_register(plugin, "vexatsmux", GST_RANK_NONE, GST_TYPE_VEXA_TS_MUX);
}
