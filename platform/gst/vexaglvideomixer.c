/**
 * SECTION:element-vexaglvideomixer
 *
 * The OpenGL video mixer of the engine. It composes its request pads like glvideomixer (pad
 * properties "xpos", "ypos", "width", "height", "alpha", "zorder") and paints the
 * "background" where no picture covers the output:
 *
 *   0 checker   1 black   2 white   3 transparent   4 grey   5 key green
 *   6 the colour of "custom-colors" (structure "custom-colors": red, green, blue, alpha 0..1)
 *   7 the picture file of "background-image", stretched over the output
 *
 * A pad's "pending-placement" (structure "placement": orientation, xpos, ypos, width, height)
 * is a placement for pictures of another orientation: it takes the pad's place on the first
 * output frame composed from a picture drawn with that orientation value (the mark of
 * vexatransformation; unmarked pictures are upright, 0), so that a turned picture and its new
 * place change together. A placement set directly drops it; one
 * whose size has not come within PENDING_PLACEMENT_FRAMES output frames is applied as it is.
 *
 * Inside, a glvideomixer composes the pads. Backgrounds 0 to 3 are glvideomixer's own and are
 * painted by it; the background stage then passes the frames through untouched, so those
 * cost no more than a plain glvideomixer. For 4 to 7 the glvideomixer composes over a
 * transparent background and the GL stage lays the (premultiplied) result over the chosen one:
 *
 *   sink_%u ─┐
 *   sink_%u ─┼─> glvideomixer (0..3 as asked, else 3) ─> background stage (passes 0..3) ─> src
 *   sink_%u ─┘
 *
 *   gst-launch-1.0 vexaglvideomixer name=m background=6 \
 *       custom-colors="custom-colors,red=(double)1.0,green=(double)0.5,blue=(double)0.0,alpha=(double)1.0" \
 *       sink_0::xpos=100 sink_0::width=320 sink_0::height=240 ! \
 *       "video/x-raw(memory:GLMemory),width=640,height=480" ! glimagesinkelement \
 *       videotestsrc is-live=true ! m.
 */
#include "vexaglvideomixer.h"

#include <gst/base/gstaggregator.h>
#include <gst/gl/gl.h>
#include <gst/gl/gstglfuncs.h>

#include "lumiproperty.h"
#include "vexaglbackground.h"
#include "vexatransformation.h"

GST_DEBUG_CATEGORY_STATIC(gst_vexa_gl_video_mixer_debug);
#define GST_CAT_DEFAULT gst_vexa_gl_video_mixer_debug

#define DEFAULT_BACKGROUND 1
#define PENDING_PLACEMENT_FRAMES 300

enum {
    PROP_0,
    PROP_BACKGROUND,
    PROP_CUSTOM_COLORS,
    PROP_BACKGROUND_IMAGE,
};

enum {
    PROP_PAD_0,
    PROP_PAD_XPOS,
    PROP_PAD_YPOS,
    PROP_PAD_WIDTH,
    PROP_PAD_HEIGHT,
    PROP_PAD_ALPHA,
    PROP_PAD_ZORDER,
    PROP_PAD_PENDING_PLACEMENT,
};

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink_%u", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS("video/x-raw(ANY)"));
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE_WITH_FEATURES(GST_CAPS_FEATURE_MEMORY_GL_MEMORY, "RGBA")));

/* --- The background stage: a GL filter used only inside the mixer ------------------------- */

#define GST_TYPE_VEXA_GL_MIXER_BACKGROUND (gst_vexa_gl_mixer_background_get_type())
G_DECLARE_FINAL_TYPE(GstVexaGLMixerBackground, gst_vexa_gl_mixer_background, GST, VEXA_GL_MIXER_BACKGROUND,
                     GstGLFilter)

struct _GstVexaGLMixerBackground {
    GstGLFilter parent;
    VexaGlBackground background;
    GstGLShader* shader; /* GL thread only */
    VexaGlPassSwitch pass; /* switched on the streaming thread */
};

G_DEFINE_TYPE(GstVexaGLMixerBackground, gst_vexa_gl_mixer_background, GST_TYPE_GL_FILTER);

static const gchar* background_fragment =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "%s"
    "varying vec2 v_texcoord;\n"
    "uniform sampler2D tex;\n"
    "void main()\n"
    "{\n"
    "  vec4 c = texture2D(tex, v_texcoord);\n" /* premultiplied by the mixer's blending */
    "  vec4 bg = vexa_background(v_texcoord);\n"
    "  gl_FragColor = vec4(c.rgb + bg.rgb * bg.a * (1.0 - c.a), c.a + bg.a * (1.0 - c.a));\n"
    "}\n";

static gboolean mixer_background_gl_start(GstGLBaseFilter* base)
{
    GstVexaGLMixerBackground* self = GST_VEXA_GL_MIXER_BACKGROUND(base);
    if (!GST_GL_BASE_FILTER_CLASS(gst_vexa_gl_mixer_background_parent_class)->gl_start(base)) {
        return FALSE;
    }
    gchar* fragment = g_strdup_printf(background_fragment, VEXA_GL_BACKGROUND_GLSL);
    self->shader = vexa_gl_shader_new(base->context, GST_ELEMENT(base), fragment);
    g_free(fragment);
    return self->shader != NULL;
}

static void mixer_background_gl_stop(GstGLBaseFilter* base)
{
    GstVexaGLMixerBackground* self = GST_VEXA_GL_MIXER_BACKGROUND(base);
    if (self->shader) {
        gst_object_unref(self->shader);
        self->shader = NULL;
    }
    vexa_gl_background_gl_release(&self->background, base->context);
    GST_GL_BASE_FILTER_CLASS(gst_vexa_gl_mixer_background_parent_class)->gl_stop(base);
}

static GstCaps* mixer_background_transform_internal_caps(GstGLFilter* filter, GstPadDirection direction,
                                                         GstCaps* caps, GstCaps* filter_caps)
{
    /* Same size on both sides, so that the mixer negotiates the size asked downstream. */
    return gst_caps_copy(caps);
}

static gboolean mixer_background_render(GstGLFilter* filter, GstGLMemory* in_tex, gpointer user_data)
{
    GstVexaGLMixerBackground* self = GST_VEXA_GL_MIXER_BACKGROUND(filter);
    GstGLContext* context = GST_GL_BASE_FILTER(filter)->context;
    const GstGLFuncs* gl = context->gl_vtable;

    gst_gl_shader_use(self->shader);
    gl->Disable(GL_BLEND);
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, gst_gl_memory_get_texture_id(in_tex));
    gst_gl_shader_set_uniform_1i(self->shader, "tex", 0);
    vexa_gl_background_apply(&self->background, context, self->shader, 1, GST_VIDEO_INFO_WIDTH(&filter->out_info),
                             GST_VIDEO_INFO_HEIGHT(&filter->out_info));
    vexa_gl_filter_draw(filter, self->shader);
    gl->ActiveTexture(GL_TEXTURE0);
    return TRUE;
}

static gboolean mixer_background_filter_texture(GstGLFilter* filter, GstGLMemory* in_tex, GstGLMemory* out_tex)
{
    if (!GST_VEXA_GL_MIXER_BACKGROUND(filter)->shader) {
        return FALSE;
    }
    return gst_gl_filter_render_to_target(filter, in_tex, out_tex, mixer_background_render, NULL);
}

static void mixer_background_finalize(GObject* object)
{
    vexa_gl_background_clear(&GST_VEXA_GL_MIXER_BACKGROUND(object)->background);
    G_OBJECT_CLASS(gst_vexa_gl_mixer_background_parent_class)->finalize(object);
}

static GstFlowReturn mixer_background_submit_input_buffer(GstBaseTransform* trans, gboolean discont, GstBuffer* input)
{
    vexa_gl_pass_switch_take(trans, &GST_VEXA_GL_MIXER_BACKGROUND(trans)->pass);
    return GST_BASE_TRANSFORM_CLASS(gst_vexa_gl_mixer_background_parent_class)->submit_input_buffer(trans, discont, input);
}

static GstCaps* mixer_background_transform_caps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                                GstCaps* filter)
{
    return vexa_gl_pass_switch_transform_caps(
        trans, &GST_VEXA_GL_MIXER_BACKGROUND(trans)->pass, direction, caps, filter,
        GST_BASE_TRANSFORM_CLASS(gst_vexa_gl_mixer_background_parent_class)->transform_caps);
}

static void gst_vexa_gl_mixer_background_class_init(GstVexaGLMixerBackgroundClass* klass)
{
    GstGLBaseFilterClass* base_class = GST_GL_BASE_FILTER_CLASS(klass);
    GstGLFilterClass* filter_class = GST_GL_FILTER_CLASS(klass);

    G_OBJECT_CLASS(klass)->finalize = mixer_background_finalize;
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Mixer background stage",
                                          "Filter/Effect/Video", "Lays the mixed picture over the background",
                                          "Lumiscope");
    gst_gl_filter_add_rgba_pad_templates(filter_class);
    base_class->supported_gl_api = GST_GL_API_OPENGL | GST_GL_API_OPENGL3 | GST_GL_API_GLES2;
    base_class->gl_start = mixer_background_gl_start;
    base_class->gl_stop = mixer_background_gl_stop;
    filter_class->transform_internal_caps = mixer_background_transform_internal_caps;
    filter_class->filter_texture = mixer_background_filter_texture;
    GST_BASE_TRANSFORM_CLASS(klass)->submit_input_buffer = mixer_background_submit_input_buffer;
    GST_BASE_TRANSFORM_CLASS(klass)->transform_caps = mixer_background_transform_caps;
}

static void gst_vexa_gl_mixer_background_init(GstVexaGLMixerBackground* self)
{
    vexa_gl_background_init(&self->background, DEFAULT_BACKGROUND);
    self->shader = NULL;
    self->pass = (VexaGlPassSwitch)VEXA_GL_PASS_SWITCH_INIT;
}

/* --- Request pads: ghost pads whose placement properties reach the inner mixer's pad ------- */

struct _GstVexaGLVideoMixerPad {
    GstGhostPad parent;
    GstPad* inner; /* the inner glvideomixer's request pad (owned reference) */
    GstPad* composing; /* the composing element's pad the inner pad's pictures reach (owned), or NULL */
    GstStructure* pending; /* the placement for pictures of another size (object lock) */
    guint pending_frames;  /* output frames composed since it was set (object lock) */
};

G_DEFINE_TYPE(GstVexaGLVideoMixerPad, gst_vexa_gl_video_mixer_pad, GST_TYPE_GHOST_PAD);

static void gst_vexa_gl_video_mixer_pad_set_property(GObject* object, guint prop_id, const GValue* value,
                                                     GParamSpec* pspec)
{
    GstVexaGLVideoMixerPad* pad = GST_VEXA_GL_VIDEO_MIXER_PAD(object);
    switch (prop_id) {
    case PROP_PAD_XPOS:
    case PROP_PAD_YPOS:
    case PROP_PAD_WIDTH:
    case PROP_PAD_HEIGHT:
        GST_OBJECT_LOCK(pad);
        g_clear_pointer(&pad->pending, gst_structure_free);
        GST_OBJECT_UNLOCK(pad);
        lumi_property_set_on_child(pad->inner, pspec, value);
        break;
    case PROP_PAD_ALPHA:
    case PROP_PAD_ZORDER:
        lumi_property_set_on_child(pad->inner, pspec, value);
        break;
    case PROP_PAD_PENDING_PLACEMENT: {
        const GstStructure* placement = gst_value_get_structure(value);
        GST_OBJECT_LOCK(pad);
        g_clear_pointer(&pad->pending, gst_structure_free);
        pad->pending = placement ? gst_structure_copy(placement) : NULL;
        pad->pending_frames = 0;
        GST_OBJECT_UNLOCK(pad);
        GST_INFO_OBJECT(pad, "pending placement %" GST_PTR_FORMAT, placement);
        break;
    }
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void gst_vexa_gl_video_mixer_pad_get_property(GObject* object, guint prop_id, GValue* value,
                                                     GParamSpec* pspec)
{
    GstVexaGLVideoMixerPad* pad = GST_VEXA_GL_VIDEO_MIXER_PAD(object);
    switch (prop_id) {
    case PROP_PAD_XPOS:
    case PROP_PAD_YPOS:
    case PROP_PAD_WIDTH:
    case PROP_PAD_HEIGHT:
    case PROP_PAD_ALPHA:
    case PROP_PAD_ZORDER:
        lumi_property_get_from_child(pad->inner, pspec, value);
        break;
    case PROP_PAD_PENDING_PLACEMENT:
        GST_OBJECT_LOCK(pad);
        gst_value_set_structure(value, pad->pending);
        GST_OBJECT_UNLOCK(pad);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void gst_vexa_gl_video_mixer_pad_finalize(GObject* object)
{
    GstVexaGLVideoMixerPad* pad = GST_VEXA_GL_VIDEO_MIXER_PAD(object);
    if (pad->inner) {
        gst_object_unref(pad->inner);
        pad->inner = NULL;
    }
    gst_clear_object(&pad->composing);
    g_clear_pointer(&pad->pending, gst_structure_free);
    G_OBJECT_CLASS(gst_vexa_gl_video_mixer_pad_parent_class)->finalize(object);
}

static void gst_vexa_gl_video_mixer_pad_class_init(GstVexaGLVideoMixerPadClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    const GParamFlags flags = G_PARAM_READWRITE | GST_PARAM_CONTROLLABLE | G_PARAM_STATIC_STRINGS;

    gobject_class->set_property = gst_vexa_gl_video_mixer_pad_set_property;
    gobject_class->get_property = gst_vexa_gl_video_mixer_pad_get_property;
    gobject_class->finalize = gst_vexa_gl_video_mixer_pad_finalize;

    g_object_class_install_property(gobject_class, PROP_PAD_XPOS,
                                    g_param_spec_int("xpos", "X position", "X position of the picture in the output",
                                                     G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(gobject_class, PROP_PAD_YPOS,
                                    g_param_spec_int("ypos", "Y position", "Y position of the picture in the output",
                                                     G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(gobject_class, PROP_PAD_WIDTH,
                                    g_param_spec_int("width", "Width",
                                                     "Width of the picture in the output (0: its own width)",
                                                     G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(gobject_class, PROP_PAD_HEIGHT,
                                    g_param_spec_int("height", "Height",
                                                     "Height of the picture in the output (0: its own height)",
                                                     G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(gobject_class, PROP_PAD_ALPHA,
                                    g_param_spec_double("alpha", "Alpha", "Opacity of the picture", 0.0, 1.0, 1.0,
                                                        flags));
    g_object_class_install_property(gobject_class, PROP_PAD_ZORDER,
                                    g_param_spec_uint("zorder", "Z order",
                                                      "Stacking order of the picture (higher is in front)", 0, 10000,
                                                      0, flags));
    g_object_class_install_property(
        gobject_class, PROP_PAD_PENDING_PLACEMENT,
        g_param_spec_boxed("pending-placement", "Pending placement",
                           "Placement (xpos, ypos, width, height) that takes effect with the first picture drawn "
                           "with the given orientation value",
                           GST_TYPE_STRUCTURE, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
}

static void gst_vexa_gl_video_mixer_pad_init(GstVexaGLVideoMixerPad* pad)
{
    pad->inner = NULL;
    pad->composing = NULL;
    pad->pending = NULL;
    pad->pending_frames = 0;
}

/* A pad's pending placement, once the picture the inner mixer is about to compose from it has
 * the size the placement is for (the inner mixer's thread, before it draws). */
static gboolean apply_pending_placement(GstElement* element, GstPad* pad, gpointer mixer)
{
    GstVexaGLVideoMixerPad* mixer_pad = GST_VEXA_GL_VIDEO_MIXER_PAD(pad);
    GST_OBJECT_LOCK(mixer_pad);
    const gboolean pending = mixer_pad->pending != NULL;
    GST_OBJECT_UNLOCK(mixer_pad);
    if (!pending || !mixer_pad->inner || !mixer_pad->composing) {
        return TRUE;
    }
    GstSample* sample = gst_aggregator_peek_next_sample(GST_AGGREGATOR(mixer), GST_AGGREGATOR_PAD(mixer_pad->composing));
    if (!sample) {
        return TRUE; /* no picture of this pad in this frame */
    }
    const gint drawn = vexa_orientation_meta_get(gst_sample_get_buffer(sample));
    gst_sample_unref(sample);
    GstStructure* placement = NULL;
    GST_OBJECT_LOCK(mixer_pad);
    gint awaited = 0;
    if (mixer_pad->pending) {
        gst_structure_get_int(mixer_pad->pending, "orientation", &awaited);
        if (awaited == drawn || ++mixer_pad->pending_frames > PENDING_PLACEMENT_FRAMES) {
            if (awaited != drawn) {
                GST_WARNING_OBJECT(mixer_pad, "no picture of orientation %d came (%d): placed anyway", awaited, drawn);
            }
            placement = mixer_pad->pending;
            mixer_pad->pending = NULL;
            GST_INFO_OBJECT(mixer_pad, "placement of orientation %d taken after %u frames", awaited,
                            mixer_pad->pending_frames);
        }
    }
    GST_OBJECT_UNLOCK(mixer_pad);
    if (placement) {
        gint xpos = 0, ypos = 0, width = 0, height = 0;
        gst_structure_get_int(placement, "xpos", &xpos);
        gst_structure_get_int(placement, "ypos", &ypos);
        gst_structure_get_int(placement, "width", &width);
        gst_structure_get_int(placement, "height", &height);
        g_object_set(mixer_pad->inner, "xpos", xpos, "ypos", ypos, "width", width, "height", height, NULL);
        gst_structure_free(placement);
    }
    (void)element;
    return TRUE;
}

static void on_samples_selected(GstElement* mixer, GstSegment* segment, GstClockTime pts, GstClockTime dts,
                                GstClockTime duration, GstStructure* info, gpointer bin)
{
    gst_element_foreach_sink_pad(GST_ELEMENT(bin), apply_pending_placement, mixer);
}

/* --- The mixer bin --------------------------------------------------------------------------- */

struct _GstVexaGLVideoMixer {
    GstBin parent;
    GstElement* mixer;                    /* glvideomixer, in the bin; own reference */
    GstElement* composer;                 /* the glvideomixer's composing element; own reference */
    GstVexaGLMixerBackground* background; /* background stage, in the bin; own reference */
};

static void gst_vexa_gl_video_mixer_child_proxy_init(gpointer g_iface, gpointer iface_data);

/* The child proxy lists the sink pads, so that "sink_0::xpos=…" works in launch lines. */
G_DEFINE_TYPE_WITH_CODE(GstVexaGLVideoMixer, gst_vexa_gl_video_mixer, GST_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_CHILD_PROXY, gst_vexa_gl_video_mixer_child_proxy_init));

static void gst_vexa_gl_video_mixer_set_property(GObject* object, guint prop_id, const GValue* value,
                                                 GParamSpec* pspec);
static void gst_vexa_gl_video_mixer_get_property(GObject* object, guint prop_id, GValue* value,
                                                 GParamSpec* pspec);
static GstPad* gst_vexa_gl_video_mixer_request_new_pad(GstElement* element, GstPadTemplate* templ,
                                                       const gchar* name, const GstCaps* caps);
static void gst_vexa_gl_video_mixer_release_pad(GstElement* element, GstPad* pad);
static void gst_vexa_gl_video_mixer_dispose(GObject* object);

static void gst_vexa_gl_video_mixer_class_init(GstVexaGLVideoMixerClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);

    gobject_class->set_property = gst_vexa_gl_video_mixer_set_property;
    gobject_class->get_property = gst_vexa_gl_video_mixer_get_property;
    gobject_class->dispose = gst_vexa_gl_video_mixer_dispose;

    vexa_gl_background_install_properties(gobject_class, PROP_BACKGROUND, PROP_CUSTOM_COLORS,
                                          PROP_BACKGROUND_IMAGE, DEFAULT_BACKGROUND);

    gst_element_class_set_static_metadata(element_class, "OpenGL video mixer with backgrounds",
                                          "Filter/Editor/Video/Compositor",
                                          "Composes pictures in OpenGL over a colour, custom colour or picture",
                                          "Lumiscope");
    gst_element_class_add_static_pad_template_with_gtype(element_class, &sink_template,
                                                         GST_TYPE_VEXA_GL_VIDEO_MIXER_PAD);
    gst_element_class_add_static_pad_template(element_class, &src_template);

    element_class->request_new_pad = GST_DEBUG_FUNCPTR(gst_vexa_gl_video_mixer_request_new_pad);
    element_class->release_pad = GST_DEBUG_FUNCPTR(gst_vexa_gl_video_mixer_release_pad);

    GST_DEBUG_CATEGORY_INIT(gst_vexa_gl_video_mixer_debug, "vexaglvideomixer", 0, "OpenGL video mixer");
}

/* Backgrounds glvideomixer paints itself: checker, black, white, transparent. */
static gboolean is_inner_background(gint value)
{
    return value >= 0 && value <= VEXA_GL_BACKGROUND_TRANSPARENT;
}

/* Hands backgrounds 0 to 3 to the inner mixer and lets the stage pass them through; 4 to 7
 * keep the inner mixer transparent and the stage painting. Either order of the two steps
 * keeps an opaque background on the frames in between (never a transparent flash). */
static void apply_background(GstVexaGLVideoMixer* self)
{
    const gint value = vexa_gl_background_get_background(&self->background->background);
    GstBaseTransform* stage = GST_BASE_TRANSFORM(self->background);
    if (is_inner_background(value)) {
        g_object_set(self->mixer, "background", value, NULL);
        vexa_gl_pass_switch_ask(stage, &self->background->pass, TRUE);
    } else {
        /* The stage allocates its GL output again before its next frame. */
        vexa_gl_pass_switch_ask(stage, &self->background->pass, FALSE);
        g_object_set(self->mixer, "background", VEXA_GL_BACKGROUND_TRANSPARENT, NULL);
    }
}

static void gst_vexa_gl_video_mixer_init(GstVexaGLVideoMixer* self)
{
    self->mixer = gst_element_factory_make("glvideomixer", "mixer");
    self->background = gst_object_ref_sink(g_object_new(GST_TYPE_VEXA_GL_MIXER_BACKGROUND, "name", "background", NULL));
    if (!self->mixer) {
        GST_ERROR_OBJECT(self, "glvideomixer is missing");
        gst_clear_object(&self->background);
        return;
    }
    apply_background(self);
    /* Pending placements are applied as the composing element (the aggregator inside
     * glvideomixer, behind each pad's upload and conversion) has chosen a frame's pictures. */
    g_object_get(self->mixer, "mixer", &self->composer, NULL);
    if (self->composer && g_object_class_find_property(G_OBJECT_GET_CLASS(self->composer), "emit-signals")) {
        g_object_set(self->composer, "emit-signals", TRUE, NULL);
        g_signal_connect(self->composer, "samples-selected", G_CALLBACK(on_samples_selected), self);
    } else {
        GST_WARNING_OBJECT(self, "no composing element to follow: pending placements wait their bound");
    }
    /* Own references: request pads are released after the bin has dropped its children. */
    gst_object_ref_sink(self->mixer);
    gst_bin_add_many(GST_BIN(self), self->mixer, GST_ELEMENT(self->background), NULL);
    gst_element_link(self->mixer, GST_ELEMENT(self->background));

    GstPad* target = gst_element_get_static_pad(GST_ELEMENT(self->background), "src");
    GstPadTemplate* templ = gst_static_pad_template_get(&src_template);
    GstPad* src = gst_ghost_pad_new_from_template("src", target, templ);
    gst_object_unref(templ);
    gst_object_unref(target);
    gst_element_add_pad(GST_ELEMENT(self), src);
}

static void gst_vexa_gl_video_mixer_dispose(GObject* object)
{
    GstVexaGLVideoMixer* self = GST_VEXA_GL_VIDEO_MIXER(object);
    G_OBJECT_CLASS(gst_vexa_gl_video_mixer_parent_class)->dispose(object);
    gst_clear_object(&self->mixer);
    if (self->composer) {
        g_signal_handlers_disconnect_by_data(self->composer, self);
    }
    gst_clear_object(&self->composer);
    gst_clear_object(&self->background);
}

static GObject* child_proxy_get_child_by_index(GstChildProxy* proxy, guint index)
{
    GstElement* element = GST_ELEMENT(proxy);
    GObject* child = NULL;
    GST_OBJECT_LOCK(element);
    GstPad* pad = g_list_nth_data(element->sinkpads, index);
    if (pad) {
        child = G_OBJECT(gst_object_ref(pad));
    }
    GST_OBJECT_UNLOCK(element);
    return child;
}

static GObject* child_proxy_get_child_by_name(GstChildProxy* proxy, const gchar* name)
{
    GstPad* pad = gst_element_get_static_pad(GST_ELEMENT(proxy), name);
    return pad ? G_OBJECT(pad) : NULL;
}

static guint child_proxy_get_children_count(GstChildProxy* proxy)
{
    GstElement* element = GST_ELEMENT(proxy);
    GST_OBJECT_LOCK(element);
    const guint count = element->numsinkpads;
    GST_OBJECT_UNLOCK(element);
    return count;
}

static void gst_vexa_gl_video_mixer_child_proxy_init(gpointer g_iface, gpointer iface_data)
{
    GstChildProxyInterface* iface = g_iface;
    iface->get_child_by_index = child_proxy_get_child_by_index;
    iface->get_child_by_name = child_proxy_get_child_by_name;
    iface->get_children_count = child_proxy_get_children_count;
}

static void gst_vexa_gl_video_mixer_set_property(GObject* object, guint prop_id, const GValue* value,
                                                 GParamSpec* pspec)
{
    GstVexaGLVideoMixer* self = GST_VEXA_GL_VIDEO_MIXER(object);
    if (!self->background) {
        return;
    }
    VexaGlBackground* bg = &self->background->background;
    switch (prop_id) {
    case PROP_BACKGROUND:
        vexa_gl_background_set_background(bg, g_value_get_int(value));
        if (self->mixer) {
            apply_background(self);
        }
        break;
    case PROP_CUSTOM_COLORS:
        vexa_gl_background_set_custom_colors(bg, gst_value_get_structure(value));
        break;
    case PROP_BACKGROUND_IMAGE:
        vexa_gl_background_set_image(bg, GST_OBJECT(self), g_value_get_string(value));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void gst_vexa_gl_video_mixer_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    GstVexaGLVideoMixer* self = GST_VEXA_GL_VIDEO_MIXER(object);
    if (!self->background) {
        g_param_value_set_default(pspec, value);
        return;
    }
    VexaGlBackground* bg = &self->background->background;
    switch (prop_id) {
    case PROP_BACKGROUND:
        g_value_set_int(value, vexa_gl_background_get_background(bg));
        break;
    case PROP_CUSTOM_COLORS:
        g_value_take_boxed(value, vexa_gl_background_get_custom_colors(bg));
        break;
    case PROP_BACKGROUND_IMAGE:
        g_value_take_string(value, vexa_gl_background_get_image(bg));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

/* The composing element's pad that the pictures of the glvideomixer's pad `inner` reach:
 * from the pad's target along the chain of single-output elements glvideomixer puts in front
 * of it. NULL when the chain is not what is expected. */
static GstPad* composing_pad_of(GstVexaGLVideoMixer* self, GstPad* inner)
{
    if (!self->composer || !GST_IS_GHOST_PAD(inner)) {
        return NULL;
    }
    GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(inner));
    GstElement* element = target ? gst_pad_get_parent_element(target) : NULL;
    if (target) {
        gst_object_unref(target);
    }
    for (int steps = 0; element && steps < 8; ++steps) {
        if (element == self->composer) {
            break;
        }
        GstPad* src = gst_element_get_static_pad(element, "src");
        GstPad* peer = src ? gst_pad_get_peer(src) : NULL;
        if (src) {
            gst_object_unref(src);
        }
        gst_object_unref(element);
        element = NULL;
        if (!peer) {
            break;
        }
        GstElement* next = gst_pad_get_parent_element(peer);
        if (next == self->composer) {
            gst_object_unref(next);
            return peer;
        }
        gst_object_unref(peer);
        element = next;
    }
    if (element) {
        gst_object_unref(element);
    }
    return NULL;
}

static GstPad* gst_vexa_gl_video_mixer_request_new_pad(GstElement* element, GstPadTemplate* templ,
                                                       const gchar* name, const GstCaps* caps)
{
    GstVexaGLVideoMixer* self = GST_VEXA_GL_VIDEO_MIXER(element);
    if (!self->mixer) {
        return NULL;
    }
    GstPad* inner = gst_element_request_pad_simple(self->mixer, name ? name : "sink_%u");
    if (!inner) {
        GST_WARNING_OBJECT(self, "the inner mixer refused a pad");
        return NULL;
    }
    gchar* pad_name = gst_pad_get_name(inner);
    GstPad* composing = composing_pad_of(self, inner);
    GstVexaGLVideoMixerPad* pad = g_object_new(GST_TYPE_VEXA_GL_VIDEO_MIXER_PAD, "name", pad_name, "direction",
                                               GST_PAD_SINK, "template", templ, NULL);
    g_free(pad_name);
    pad->inner = gst_object_ref(inner);
    pad->composing = composing;
    if (!gst_ghost_pad_set_target(GST_GHOST_PAD(pad), inner)) {
        GST_WARNING_OBJECT(self, "cannot target the inner mixer's pad");
        gst_object_unref(gst_object_ref_sink(pad));
        gst_element_release_request_pad(self->mixer, inner);
        gst_object_unref(inner);
        return NULL;
    }
    if (!gst_element_add_pad(element, GST_PAD(pad))) {
        /* gst_element_add_pad has dropped the refused pad. */
        GST_WARNING_OBJECT(self, "cannot add the pad %s", GST_PAD_NAME(inner));
        gst_element_release_request_pad(self->mixer, inner);
        gst_object_unref(inner);
        return NULL;
    }
    gst_object_unref(inner);
    gst_child_proxy_child_added(GST_CHILD_PROXY(element), G_OBJECT(pad), GST_OBJECT_NAME(pad));
    return GST_PAD(pad);
}

/* Holds the composing thread while it hands a frame on (see the release below). */
static GstPadProbeReturn hold_frame(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    (void)pad;
    (void)info;
    (void)data;
    return GST_PAD_PROBE_OK;
}

static void gst_vexa_gl_video_mixer_release_pad(GstElement* element, GstPad* pad)
{
    GstVexaGLVideoMixer* self = GST_VEXA_GL_VIDEO_MIXER(element);
    GstVexaGLVideoMixerPad* mixer_pad = GST_VEXA_GL_VIDEO_MIXER_PAD(pad);
    GstPad* inner = mixer_pad->inner ? gst_object_ref(mixer_pad->inner) : NULL;

    /* A thread pushing into this pad may wait inside the mixer for its turn while the mixer
     * does not take from it (its output held); it keeps this pad's stream lock, which the
     * deactivation below and the GL mixer's own release wait for. Deactivating the composing
     * element's pad first sends it back with "flushing".
     * Not a flush event: the composing element drops the pictures a pad holds on a flush
     * while it holds that pad's lock alone, and dropping a GL picture waits for the GL
     * thread; the GL thread, drawing a frame, waits for the composing element's object lock,
     * which a thread pushing into the pad holds while it waits for the pad's lock (a deadlock
     * seen under load). A deactivation drops them holding the element's source lock as well,
     * the lock a pushing thread takes before the other two. A flush event also stopped the
     * composing element and its output for good when the pad was its last. The event stays
     * for a composing pad not found, which does not happen with glvideomixer. */
    if (mixer_pad->composing) {
        gst_pad_set_active(mixer_pad->composing, FALSE);
    } else {
        gst_pad_send_event(pad, gst_event_new_flush_start());
    }
    gst_child_proxy_child_removed(GST_CHILD_PROXY(element), G_OBJECT(pad), GST_OBJECT_NAME(pad));
    gst_ghost_pad_set_target(GST_GHOST_PAD(pad), NULL);
    gst_pad_set_active(pad, FALSE);
    gst_element_remove_pad(element, pad);
    if (inner) {
        /* The GL mixer's release waits for the lock its composing thread holds for a whole
         * frame and gives back only while it hands the frame on. A mixer behind its clock
         * starts the next frame at once and takes the lock again before a waiting release
         * is even woken (on a loaded machine for many seconds on end). The composing thread
         * is held where it hands the frame on, without the lock, until the pad is released. */
        GstPad* src = gst_element_get_static_pad(self->mixer, "src");
        const gulong hold = src ? gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER
                                                             | GST_PAD_PROBE_TYPE_BUFFER_LIST,
                                                    hold_frame, NULL, NULL)
                                : 0;
        gst_element_release_request_pad(self->mixer, inner);
        if (hold) {
            gst_pad_remove_probe(src, hold);
        }
        if (src) {
            gst_object_unref(src);
        }
        gst_object_unref(inner);
    }
}

gboolean lumi_register_vexaglvideomixer(GstPlugin* plugin)
{
    return gst_element_register(plugin, "vexaglvideomixer", GST_RANK_NONE, GST_TYPE_VEXA_GL_VIDEO_MIXER);
}
