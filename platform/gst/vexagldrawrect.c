/**
 * SECTION:element-vexagldrawrect
 *
 * The preview's rectangle drawing stage: draws the picture at the size negotiated downstream
 * (scaled in the one pass), then the outline of a rectangle, with a small square at each
 * corner, over it: a pixel whose centre lies within a line's width of an edge, or in a corner
 * square, takes the colour. "uniforms" takes the rectangle as the engine's rectangle drawer
 * gives it (a structure "uniforms": int `enable`; floats `x1`, `x2`, `y1`, `y2` (the rectangle
 * as fractions of the picture), `square_width`, `square_height`, `line_width`, `line_height`
 * (fractions of the picture too), `color_r`, `color_g`, `color_b` (0 to 1); other fields are
 * kept and read back but not used). A missing field counts as 0.
 *
 * While `enable` is 0 and the output keeps the input's size, the stage passes every picture
 * through untouched (the very buffer): a preview with nothing drawn over it costs no pass here.
 * It draws again from the next picture once a rectangle is enabled.
 *
 *   gst-launch-1.0 gltestsrc ! vexagldrawrect uniforms="uniforms,enable=1,x1=0.25,x2=0.75,\
 *       y1=0.25,y2=0.75,line_width=0.01,line_height=0.01,color_r=1.0" ! glimagesink
 */
#include "vexagldrawrect.h"

#include <math.h>
#include <string.h>

#include <gst/gl/gstglfuncs.h>

#include "vexaglbackground.h"

GST_DEBUG_CATEGORY_STATIC(gst_vexa_gl_draw_rect_debug);
#define GST_CAT_DEFAULT gst_vexa_gl_draw_rect_debug

enum {
    PROP_0,
    PROP_UNIFORMS,
};

/* The rectangle as drawn: fractions of the picture, colour 0 to 1. */
typedef struct {
    gboolean on;
    gfloat x1, x2, y1, y2;
    gfloat square_width, square_height;
    gfloat line_width, line_height;
    gfloat color[3];
} DrawRect;

struct _GstVexaGLDrawRect {
    GstGLFilter parent;
    GMutex lock;             /* the fields below, and the pass-through decision */
    GstStructure* uniforms;  /* as given, read back as given */
    DrawRect rect;
    gboolean same_size;      /* the negotiated output keeps the input's size */
    VexaGlPassSwitch pass;   /* switched on the streaming thread */
    GstGLShader* shader;     /* GL thread */
};

G_DEFINE_TYPE(GstVexaGLDrawRect, gst_vexa_gl_draw_rect, GST_TYPE_GL_FILTER);

/* The picture's pass samples and nothing else: it costs what a plain scaling pass costs (on
 * Mesa's software renderer a per-pixel test for the outline, even one switched off by a
 * uniform, made the pass about twice as dear). The outline is filled in afterwards. */
static const gchar* fragment =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec2 v_texcoord;\n"
    "uniform sampler2D tex;\n"
    "void main () {\n"
    "  gl_FragColor = texture2D (tex, v_texcoord);\n"
    "}\n";

static gboolean (*parent_set_caps)(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps);
static GstFlowReturn (*parent_submit_input_buffer)(GstBaseTransform* trans, gboolean discont, GstBuffer* input);
static GstFlowReturn gst_vexa_gl_draw_rect_submit_input_buffer(GstBaseTransform* trans, gboolean discont,
                                                               GstBuffer* input);
static GstCaps* (*parent_transform_caps)(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                         GstCaps* filter);
static GstCaps* gst_vexa_gl_draw_rect_transform_caps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                                     GstCaps* filter);

static void gst_vexa_gl_draw_rect_set_property(GObject* object, guint prop_id, const GValue* value,
                                               GParamSpec* pspec);
static void gst_vexa_gl_draw_rect_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec);
static void gst_vexa_gl_draw_rect_finalize(GObject* object);
static gboolean gst_vexa_gl_draw_rect_set_caps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps);
static gboolean gst_vexa_gl_draw_rect_gl_start(GstGLBaseFilter* base);
static void gst_vexa_gl_draw_rect_gl_stop(GstGLBaseFilter* base);
static gboolean gst_vexa_gl_draw_rect_filter_texture(GstGLFilter* filter, GstGLMemory* in_tex,
                                                     GstGLMemory* out_tex);

static void gst_vexa_gl_draw_rect_class_init(GstVexaGLDrawRectClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* trans_class = GST_BASE_TRANSFORM_CLASS(klass);
    GstGLBaseFilterClass* base_class = GST_GL_BASE_FILTER_CLASS(klass);
    GstGLFilterClass* filter_class = GST_GL_FILTER_CLASS(klass);

    gobject_class->set_property = gst_vexa_gl_draw_rect_set_property;
    gobject_class->get_property = gst_vexa_gl_draw_rect_get_property;
    gobject_class->finalize = gst_vexa_gl_draw_rect_finalize;

    g_object_class_install_property(
        gobject_class, PROP_UNIFORMS,
        g_param_spec_boxed("uniforms", "Uniforms",
                           "The rectangle: int enable; floats x1, x2, y1, y2, square_width, square_height, "
                           "line_width, line_height (fractions of the picture), color_r, color_g, color_b (0 to 1). "
                           "With enable 0 nothing is drawn",
                           GST_TYPE_STRUCTURE, G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS));

    gst_element_class_set_static_metadata(element_class, "OpenGL rectangle drawing", "Filter/Effect/Video",
                                          "Draws a rectangle's outline over the picture; passes the picture "
                                          "through while there is nothing to draw",
                                          "Lumiscope");
    gst_gl_filter_add_rgba_pad_templates(filter_class);

    parent_set_caps = trans_class->set_caps;
    trans_class->set_caps = GST_DEBUG_FUNCPTR(gst_vexa_gl_draw_rect_set_caps);
    parent_submit_input_buffer = trans_class->submit_input_buffer;
    trans_class->submit_input_buffer = GST_DEBUG_FUNCPTR(gst_vexa_gl_draw_rect_submit_input_buffer);
    parent_transform_caps = trans_class->transform_caps;
    trans_class->transform_caps = GST_DEBUG_FUNCPTR(gst_vexa_gl_draw_rect_transform_caps);
    base_class->supported_gl_api = GST_GL_API_OPENGL | GST_GL_API_OPENGL3 | GST_GL_API_GLES2;
    base_class->gl_start = GST_DEBUG_FUNCPTR(gst_vexa_gl_draw_rect_gl_start);
    base_class->gl_stop = GST_DEBUG_FUNCPTR(gst_vexa_gl_draw_rect_gl_stop);
    filter_class->filter_texture = GST_DEBUG_FUNCPTR(gst_vexa_gl_draw_rect_filter_texture);

    GST_DEBUG_CATEGORY_INIT(gst_vexa_gl_draw_rect_debug, "vexagldrawrect", 0, "OpenGL rectangle drawing");
}

static void gst_vexa_gl_draw_rect_init(GstVexaGLDrawRect* self)
{
    g_mutex_init(&self->lock);
    self->uniforms = NULL;
    memset(&self->rect, 0, sizeof(self->rect));
    self->same_size = FALSE;
    self->pass = (VexaGlPassSwitch)VEXA_GL_PASS_SWITCH_INIT;
    self->shader = NULL;
}

static void gst_vexa_gl_draw_rect_finalize(GObject* object)
{
    GstVexaGLDrawRect* self = GST_VEXA_GL_DRAW_RECT(object);
    if (self->uniforms) {
        gst_structure_free(self->uniforms);
    }
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(gst_vexa_gl_draw_rect_parent_class)->finalize(object);
}

static gfloat float_field(const GstStructure* s, const gchar* name)
{
    const GValue* value = s ? gst_structure_get_value(s, name) : NULL;
    if (value && G_VALUE_HOLDS_FLOAT(value)) {
        return g_value_get_float(value);
    }
    return value && G_VALUE_HOLDS_DOUBLE(value) ? (gfloat)g_value_get_double(value) : 0.0f;
}

static void rect_from_structure(const GstStructure* s, DrawRect* rect)
{
    gint enable = 0;
    rect->on = s && gst_structure_get_int(s, "enable", &enable) && enable != 0;
    rect->x1 = float_field(s, "x1");
    rect->x2 = float_field(s, "x2");
    rect->y1 = float_field(s, "y1");
    rect->y2 = float_field(s, "y2");
    rect->square_width = float_field(s, "square_width");
    rect->square_height = float_field(s, "square_height");
    rect->line_width = float_field(s, "line_width");
    rect->line_height = float_field(s, "line_height");
    rect->color[0] = float_field(s, "color_r");
    rect->color[1] = float_field(s, "color_g");
    rect->color[2] = float_field(s, "color_b");
}

/* The stage passes pictures through while it has nothing to draw and the output keeps the
 * input's size (a size asked downstream is drawn). Leaving the pass-through, it negotiates
 * again before its next picture, so that it draws into GL output of its own (self->lock). */
static void apply_passthrough(GstVexaGLDrawRect* self)
{
    GstBaseTransform* trans = GST_BASE_TRANSFORM(self);
    const gboolean pass = !self->rect.on && self->same_size;
    if (pass == vexa_gl_pass_switch_passes(trans, &self->pass)) {
        return;
    }
    vexa_gl_pass_switch_ask(trans, &self->pass, pass);
    GST_INFO_OBJECT(self, "%s", pass ? "passing pictures through" : "drawing");
}

static GstFlowReturn gst_vexa_gl_draw_rect_submit_input_buffer(GstBaseTransform* trans, gboolean discont,
                                                               GstBuffer* input)
{
    vexa_gl_pass_switch_take(trans, &GST_VEXA_GL_DRAW_RECT(trans)->pass);
    return parent_submit_input_buffer(trans, discont, input);
}

static GstCaps* gst_vexa_gl_draw_rect_transform_caps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                                     GstCaps* filter)
{
    return vexa_gl_pass_switch_transform_caps(trans, &GST_VEXA_GL_DRAW_RECT(trans)->pass, direction, caps, filter,
                                              parent_transform_caps);
}

static void gst_vexa_gl_draw_rect_set_property(GObject* object, guint prop_id, const GValue* value,
                                               GParamSpec* pspec)
{
    GstVexaGLDrawRect* self = GST_VEXA_GL_DRAW_RECT(object);
    switch (prop_id) {
    case PROP_UNIFORMS: {
        const GstStructure* given = gst_value_get_structure(value);
        g_mutex_lock(&self->lock);
        if (self->uniforms) {
            gst_structure_free(self->uniforms);
        }
        self->uniforms = given ? gst_structure_copy(given) : NULL;
        rect_from_structure(self->uniforms, &self->rect);
        GST_DEBUG_OBJECT(self, "uniforms %" GST_PTR_FORMAT, self->uniforms);
        apply_passthrough(self);
        g_mutex_unlock(&self->lock);
        break;
    }
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void gst_vexa_gl_draw_rect_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    GstVexaGLDrawRect* self = GST_VEXA_GL_DRAW_RECT(object);
    switch (prop_id) {
    case PROP_UNIFORMS:
        g_mutex_lock(&self->lock);
        gst_value_set_structure(value, self->uniforms);
        g_mutex_unlock(&self->lock);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static gboolean gst_vexa_gl_draw_rect_set_caps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps)
{
    if (!parent_set_caps(trans, incaps, outcaps)) {
        return FALSE;
    }
    GstVideoInfo in, out;
    const gboolean same = vexa_gl_caps_keep_size(incaps, outcaps, &in, &out);
    GstVexaGLDrawRect* self = GST_VEXA_GL_DRAW_RECT(trans);
    g_mutex_lock(&self->lock);
    self->same_size = same;
    /* Negotiated anew: drawing needs no further reconfiguration, passing through takes effect. */
    const gboolean pass = !self->rect.on && same;
    GST_OBJECT_LOCK(trans);
    self->pass.asked = -1; /* decided here from the latest settings */
    GST_OBJECT_UNLOCK(trans);
    gst_base_transform_set_passthrough(trans, pass);
    g_mutex_unlock(&self->lock);
    GST_INFO_OBJECT(self, "%dx%d to %dx%d: %s", GST_VIDEO_INFO_WIDTH(&in), GST_VIDEO_INFO_HEIGHT(&in),
                    GST_VIDEO_INFO_WIDTH(&out), GST_VIDEO_INFO_HEIGHT(&out),
                    pass ? "passing pictures through" : "drawing");
    return TRUE;
}

static gboolean gst_vexa_gl_draw_rect_gl_start(GstGLBaseFilter* base)
{
    if (!GST_GL_BASE_FILTER_CLASS(gst_vexa_gl_draw_rect_parent_class)->gl_start(base)) {
        return FALSE;
    }
    GstVexaGLDrawRect* self = GST_VEXA_GL_DRAW_RECT(base);
    self->shader = vexa_gl_shader_new(base->context, GST_ELEMENT(base), fragment);
    return self->shader != NULL;
}

static void gst_vexa_gl_draw_rect_gl_stop(GstGLBaseFilter* base)
{
    GstVexaGLDrawRect* self = GST_VEXA_GL_DRAW_RECT(base);
    if (self->shader) {
        gst_object_unref(self->shader);
        self->shader = NULL;
    }
    GST_GL_BASE_FILTER_CLASS(gst_vexa_gl_draw_rect_parent_class)->gl_stop(base);
}

/* The pixels of a box given as fractions of the output (edges included): those whose centre
 * lies inside it, as a shader's test of the fragment's texture coordinate would find them.
 * FALSE when there are none. The output's rows run as the picture's, so no flip. */
static gboolean box_pixels(gfloat l, gfloat r, gfloat t, gfloat b, gint width, gint height, gint* x, gint* y,
                           gint* w, gint* h)
{
    const gint x0 = MAX(0, (gint)ceilf(l * width - 0.5f));
    const gint x1 = MIN(width - 1, (gint)floorf(r * width - 0.5f));
    const gint y0 = MAX(0, (gint)ceilf(t * height - 0.5f));
    const gint y1 = MIN(height - 1, (gint)floorf(b * height - 0.5f));
    if (x1 < x0 || y1 < y0) {
        return FALSE;
    }
    *x = x0;
    *y = y0;
    *w = x1 - x0 + 1;
    *h = y1 - y0 + 1;
    return TRUE;
}

/* The outline: four edges a line wide and a square at each corner, each filled with the
 * colour by a scissored clear, which touches their pixels only. */
static void fill_outline(const GstGLFuncs* gl, const DrawRect* r, gint width, gint height)
{
    const gfloat boxes[8][4] = {
        {r->x1, r->x1 + r->line_width, r->y1, r->y2},
        {r->x2 - r->line_width, r->x2, r->y1, r->y2},
        {r->x1, r->x2, r->y1, r->y1 + r->line_height},
        {r->x1, r->x2, r->y2 - r->line_height, r->y2},
        {r->x1, r->x1 + r->square_width, r->y1, r->y1 + r->square_height},
        {r->x2 - r->square_width, r->x2, r->y1, r->y1 + r->square_height},
        {r->x1, r->x1 + r->square_width, r->y2 - r->square_height, r->y2},
        {r->x2 - r->square_width, r->x2, r->y2 - r->square_height, r->y2},
    };
    gl->Enable(GL_SCISSOR_TEST);
    gl->ClearColor(r->color[0], r->color[1], r->color[2], 1.0f);
    for (gsize i = 0; i < G_N_ELEMENTS(boxes); i++) {
        gint x, y, w, h;
        if (box_pixels(boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3], width, height, &x, &y, &w, &h)) {
            gl->Scissor(x, y, w, h);
            gl->Clear(GL_COLOR_BUFFER_BIT);
        }
    }
    gl->Disable(GL_SCISSOR_TEST);
}

static gboolean render(GstGLFilter* filter, GstGLMemory* in_tex, gpointer user_data)
{
    GstVexaGLDrawRect* self = GST_VEXA_GL_DRAW_RECT(filter);
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(filter)->context->gl_vtable;
    g_mutex_lock(&self->lock);
    const DrawRect rect = self->rect;
    g_mutex_unlock(&self->lock);

    GstGLShader* shader = self->shader;
    gst_gl_shader_use(shader);
    gl->Disable(GL_BLEND);
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, gst_gl_memory_get_texture_id(in_tex));
    gst_gl_shader_set_uniform_1i(shader, "tex", 0);
    vexa_gl_filter_draw(filter, shader);
    if (rect.on) {
        fill_outline(gl, &rect, GST_VIDEO_INFO_WIDTH(&filter->out_info), GST_VIDEO_INFO_HEIGHT(&filter->out_info));
    }
    return TRUE;
}

static gboolean gst_vexa_gl_draw_rect_filter_texture(GstGLFilter* filter, GstGLMemory* in_tex,
                                                     GstGLMemory* out_tex)
{
    if (!GST_VEXA_GL_DRAW_RECT(filter)->shader) {
        return FALSE;
    }
    return gst_gl_filter_render_to_target(filter, in_tex, out_tex, render, NULL);
}

gboolean lumi_register_vexagldrawrect(GstPlugin* plugin)
{
    return gst_element_register(plugin, "vexagldrawrect", GST_RANK_NONE, GST_TYPE_VEXA_GL_DRAW_RECT);
}
