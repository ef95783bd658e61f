/* ama23enc: software H.264 encoding over x264enc, with the property names the engine sets.
 *
 *   sink ─> x264enc ─> src      (one bin; the ghost pads are x264enc's own pads)
 *
 * "bitrate" (kbit/s) and "max-keyframe-interval" become x264enc's "bitrate" and "key-int-max";
 * "cabac" and "dct8x8" pass through. "target", "quality" and "hdr-sei" are kept and readable but
 * x264 has no counterpart for them. The encoder runs without look-ahead or B-frames
 * (zerolatency, superfast): the engine encodes a live picture, and presentation order then
 * equals decoding order, which every container it writes accepts. Profile and stream format
 * follow the caps downstream asks for, so "high-10" after "ama23enc_a" gets 10-bit input.
 *
 *   gst-launch-1.0 videotestsrc num-buffers=90 ! ama23enc bitrate=2000 ! \
 *       video/x-h264,profile=high,stream-format=avc ! mp4mux ! filesink location=out.mp4
 */
#include "ama23enc.h"

#include "lumiplatform.h"

GST_DEBUG_CATEGORY_STATIC(ama23_enc_debug);
#define GST_CAT_DEFAULT ama23_enc_debug

/* GObject reserves property id 0, so PROP_0 only fills that slot and the real ids start at 1. Each
   id after it needs an install call in class_init and a case in both property functions. */
enum {
    PROP_0,
    PROP_TARGET,
    PROP_QUALITY,
    PROP_CABAC,
    PROP_BITRATE,
    PROP_MAX_KEYFRAME_INTERVAL,
    PROP_DCT8X8,
    PROP_HDR_SEI,
};

#define DEFAULT_BITRATE 2048
/* 0 leaves the longest key-frame distance to x264enc. */
#define DEFAULT_KEYFRAME_INTERVAL 0

/* Settings live in two places. The three plain fields below hold what x264enc cannot take; the bit
   rate, key-frame interval, cabac and dct8x8 have no copy here and are read back from the inner
   encoder. */
struct _GstAma23Enc {
    GstBin parent;
    /* The bin owns the reference once init has added the child. This pointer is borrowed, which is
       why the class has no finalizer to release it. */
    GstElement* encoder; /* x264enc, child of the bin; null when x264enc is missing */
    gint target;
    gint quality;
    gboolean hdr_sei;
};

/* Presets hold the engine's own settings (an encoding profile names its encoder by a saved
 * preset), not those of the inner x264enc. */
static gchar** gst_ama23_enc_get_preset_property_names(GstPreset* preset)
{
    (void)preset;
    /* A property left out of this list is not saved in presets. The closing NULL ends the walk in
       g_strdupv. */
    static const gchar* const names[] = {"bitrate", "max-keyframe-interval", "cabac", "dct8x8",
                                         "target",  "quality",               "hdr-sei", NULL};
    /* The caller frees the result with g_strfreev, so it gets a deep copy rather than the static
       table. The cast only drops const; nothing is written through it. */
    return g_strdupv((gchar**)names);
}

/* Only the name list is replaced. Loading and saving stay GstPreset's defaults, which reach the
   values through the ordinary property calls below. */
static void gst_ama23_enc_preset_init(GstPresetInterface* iface)
{
    iface->get_property_names = gst_ama23_enc_get_preset_property_names;
}

/* Besides the type function, the macro defines gst_ama23_enc_parent_class, which change_state
   needs to chain up to GstBin. */
G_DEFINE_TYPE_WITH_CODE(GstAma23Enc, gst_ama23_enc, GST_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_PRESET, gst_ama23_enc_preset_init))

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { I420, YV12, NV12, Y42B, Y444, I420_10LE, I422_10LE, "
                    "Y444_10LE }, width = (int) [ 1, MAX ], height = (int) [ 1, MAX ], "
                    "framerate = (fraction) [ 0, MAX ]"));
/* Profile and stream format stay open here, so that a caps filter downstream can choose them. */
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-h264"));

/* GObject has already fitted the value to the property's range before this runs, so no case checks
   it: a bit rate of 0 arrives as 1. Forwarded settings take effect on the child at once; without a
   child they are ignored. */
static void gst_ama23_enc_set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    GstAma23Enc* self = GST_AMA23_ENC(object);
    switch (id) {
    case PROP_TARGET:
        self->target = g_value_get_int(value);
        break;
    case PROP_QUALITY:
        self->quality = g_value_get_int(value);
        break;
    case PROP_HDR_SEI:
        self->hdr_sei = g_value_get_boolean(value);
        break;
    case PROP_CABAC:
        if (self->encoder)
            g_object_set(self->encoder, "cabac", g_value_get_boolean(value), NULL);
        break;
    case PROP_DCT8X8:
        if (self->encoder)
            g_object_set(self->encoder, "dct8x8", g_value_get_boolean(value), NULL);
        break;
    case PROP_BITRATE:
        if (self->encoder)
            g_object_set(self->encoder, "bitrate", g_value_get_uint(value), NULL);
        break;
    case PROP_MAX_KEYFRAME_INTERVAL:
        if (self->encoder)
            g_object_set(self->encoder, "key-int-max", g_value_get_uint(value), NULL);
        break;
    /* Setting an unknown name never gets this far. Only an id that was installed without a case
       here does. */
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

static void gst_ama23_enc_get_property(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    GstAma23Enc* self = GST_AMA23_ENC(object);
    /* These starting values are what a reader gets when there is no inner encoder: FALSE for the
       switches, 0 for the numbers. */
    gboolean flag = FALSE;
    guint number = 0;
    switch (id) {
    case PROP_TARGET:
        g_value_set_int(value, self->target);
        break;
    case PROP_QUALITY:
        g_value_set_int(value, self->quality);
        break;
    case PROP_HDR_SEI:
        g_value_set_boolean(value, self->hdr_sei);
        break;
    case PROP_CABAC:
    case PROP_DCT8X8:
        /* g_object_get writes through an untyped pointer, so the variable must match the child
           property's type: gboolean for these two, guint for the pair below. */
        if (self->encoder)
            g_object_get(self->encoder, id == PROP_CABAC ? "cabac" : "dct8x8", &flag, NULL);
        g_value_set_boolean(value, flag);
        break;
    case PROP_BITRATE:
    case PROP_MAX_KEYFRAME_INTERVAL:
        if (self->encoder)
            g_object_get(self->encoder, id == PROP_BITRATE ? "bitrate" : "key-int-max", &number, NULL);
        g_value_set_uint(value, number);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

static GstStateChangeReturn gst_ama23_enc_change_state(GstElement* element, GstStateChange transition)
{
    GstAma23Enc* self = GST_AMA23_ENC(element);
    /* Refusing the first step upwards stops the element before any data flows. Construction cannot
       report failure, so a missing encoder is held until here. */
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !self->encoder) {
        /* The message goes to the bus, so the application learns the reason and not just that the
           state change failed. */
        GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("x264enc is not installed"), (NULL));
        return GST_STATE_CHANGE_FAILURE;
    }
    /* GstBin's handler carries the child through the same transition; without this call x264enc
       would never start. */
    return GST_ELEMENT_CLASS(gst_ama23_enc_parent_class)->change_state(element, transition);
}

static void gst_ama23_enc_class_init(GstAma23EncClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    object_class->set_property = gst_ama23_enc_set_property;
    object_class->get_property = gst_ama23_enc_get_property;
    element_class->change_state = gst_ama23_enc_change_state;

    /* None of the properties is a construct property, so the defaults in the specs are not applied
       to a new object. Init sets the bit rate and key-frame interval itself, the kept fields start
       at zero from GObject's allocation, and cabac and dct8x8 start as x264enc has them. */
    const GParamFlags flags = (GParamFlags)(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(object_class, PROP_TARGET,
                                    g_param_spec_int("target", "Target", "Encoding target (kept; x264 has none)",
                                                     0, G_MAXINT, 0, flags));
    g_object_class_install_property(object_class, PROP_QUALITY,
                                    g_param_spec_int("quality", "Quality", "Quality level (kept; x264 has none)",
                                                     0, G_MAXINT, 0, flags));
    g_object_class_install_property(object_class, PROP_CABAC,
                                    g_param_spec_boolean("cabac", "CABAC", "Entropy coding with CABAC", TRUE, flags));
    g_object_class_install_property(object_class, PROP_BITRATE,
                                    g_param_spec_uint("bitrate", "Bit rate", "Bit rate in kbit/s", 1, 2048000,
                                                      DEFAULT_BITRATE, flags));
    g_object_class_install_property(object_class, PROP_MAX_KEYFRAME_INTERVAL,
                                    g_param_spec_uint("max-keyframe-interval", "Maximum key-frame interval",
                                                      "Frames between key frames (0: automatic)", 0, G_MAXINT,
                                                      DEFAULT_KEYFRAME_INTERVAL, flags));
    g_object_class_install_property(object_class, PROP_DCT8X8,
                                    g_param_spec_boolean("dct8x8", "8x8 DCT", "8x8 transform (high profile)", FALSE,
                                                         flags));
    g_object_class_install_property(object_class, PROP_HDR_SEI,
                                    g_param_spec_boolean("hdr-sei", "HDR SEI", "HDR metadata (kept; not written)",
                                                         FALSE, flags));

    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Software H.264 encoder", "Codec/Encoder/Video",
                                          "H.264 encoding over x264enc with the engine's property names",
                                          "Lumiscope");
}

/* Configures the child, hands it to the bin, then exposes its pads. Both branches must leave a
   sink and a src pad for the shared calls at the end. */
static void gst_ama23_enc_init(GstAma23Enc* self)
{
    self->encoder = gst_element_factory_make("x264enc", NULL);
    GstPad* sink = NULL;
    GstPad* src = NULL;
    if (self->encoder) {
        g_object_set(self->encoder, "bitrate", DEFAULT_BITRATE, "key-int-max", DEFAULT_KEYFRAME_INTERVAL, NULL);
        /* Setting by text lets GObject's type data resolve the names, so x264enc's own enum and
           flag types are not needed here. */
        gst_util_set_object_arg(G_OBJECT(self->encoder), "tune", "zerolatency");
        gst_util_set_object_arg(G_OBJECT(self->encoder), "speed-preset", "superfast");
        /* The bin takes over the new element's floating reference. */
        gst_bin_add(GST_BIN(self), self->encoder);
        GstPad* inner_sink = gst_element_get_static_pad(self->encoder, "sink");
        GstPad* inner_src = gst_element_get_static_pad(self->encoder, "src");
        sink = gst_ghost_pad_new_from_template("sink", inner_sink, gst_static_pad_template_get(&sink_template));
        src = gst_ghost_pad_new_from_template("src", inner_src, gst_static_pad_template_get(&src_template));
        /* gst_element_get_static_pad returned a new reference, which is given back here; the ghost
           pad keeps hold of its target by itself. */
        gst_object_unref(inner_sink);
        gst_object_unref(inner_src);
    } else {
        GST_WARNING_OBJECT(self, "x264enc is missing: the element cannot start");
        /* Pads without a target still let a pipeline be built and linked, so the failure shows up
           in change_state with a clear message. */
        sink = gst_ghost_pad_new_no_target_from_template("sink", gst_static_pad_template_get(&sink_template));
        src = gst_ghost_pad_new_no_target_from_template("src", gst_static_pad_template_get(&src_template));
    }
    gst_element_add_pad(GST_ELEMENT(self), sink);
    gst_element_add_pad(GST_ELEMENT(self), src);
}

/* Rank NONE keeps automatic element selection from picking this encoder; it has to be asked for by
   name. If the first registration fails, the second is not tried. */
gboolean lumi_register_ama23enc(GstPlugin* plugin)
{
    /* The category has to exist before the first log call, and registration comes before any
       instance is made from the factory. */
    GST_DEBUG_CATEGORY_INIT(ama23_enc_debug, "ama23enc", 0, "software H.264 encoder stand-in");
    /* Both names build the same element: x264 takes 8- and 10-bit input alike. */
    return gst_element_register(plugin, "ama23enc", GST_RANK_NONE, GST_TYPE_AMA23_ENC) &&
           gst_element_register(plugin, "ama23enc_a", GST_RANK_NONE, GST_TYPE_AMA23_ENC);
}
