/**
 * SECTION:element-vexagltransformation
 *
 * Places a picture in OpenGL memory on its output canvas: it crops the incoming frame
 * ("crop-left", "crop-right", "crop-top", "crop-bottom", pixels of the incoming frame), places
 * the cropped picture on the canvas at a size and position of its own ("scale-x", "scale-y":
 * the picture's size as fractions of the canvas, above 1 a zoom into the picture; "translation-x",
 * "translation-y": the offset of the picture's centre from the canvas centre, as fractions of
 * the canvas), turns and mirrors it ("method", an orientation value below) and scales it to the
 * negotiated output size. This is the engine's transformation region (x, y, width, height in
 * source pixels: the rectangle the scaled picture covers, so a zoom of 200 about the centre is
 * (-W/2, -H/2, 2W, 2H)) normalised by the picture size. Where no picture falls, the
 * "background" is painted (same values as vexaglvideomixer); a picture with transparency is
 * laid over it.
 *
 * With a "chroma-key" setting the picture is keyed in the same pass, before it is laid over the
 * background: the chroma-key stage's rule on the colour sampled for each output pixel (see
 * vexaglkey.c). A camera whose key is applied here leaves its chroma-key stage idle, which
 * saves a whole pass over the frame.
 *
 * With a "keystone" setting the finished canvas is seen through a perspective warp in the same
 * pass: each output point outside the output rectangle is transparent, each point inside shows
 * the canvas point the inverse perspective matrix sends it to (the keystone shader's rule, with
 * its uniforms). A camera whose warp is drawn here lets its keystone element pass frames
 * through, which saves that element's pass.
 *
 * The region stage also takes a YUY2 picture while it draws (anything but a pass-through), and
 * converts it to RGBA in the same pass, as glcolorconvert would have in front of it (BT.709 when
 * the caps say so, else BT.601, studio range). It asks for YUY2 while it draws and for RGBA while
 * it would pass its pictures through, and tells the elements in front whenever that changes, so
 * that a colour conversion in front of it passes a camera's YUY2 picture through while the stage
 * draws (warps, keys, crops...) and converts it again once the stage has nothing to change: the
 * picture then crosses one full-frame pass, not two. A YUY2 picture coming in is always drawn.
 *
 * The same element is registered a third time as "vexaglchromakey", a camera's chroma-key stage:
 * it keys with its "chroma-key" and, without one, hands on any picture that comes in (YUY2 as
 * well, which the other two never send on) untouched. Its background stays transparent, so
 * a picture it drew without a key would leave as it came (but for the colour of pixels that
 * are wholly transparent). A camera that keys in its region stage leaves this stage idle, and
 * the camera's YUY2 picture then crosses its branch in the one pass of the region stage.
 *
 * Orientation values ("method"): 0 identity, 1 clockwise, 2 half turn, 3 counter-clockwise,
 * 4 horizontal mirror, 5 vertical mirror, and 2000 + rotation * 4 + mirror - 3 for a
 * rotation (0 to 3) followed by a mirroring of the turned picture (1 horizontal, 2 vertical,
 * 3 both): 2000, 2002 to 2004, 2006 to 2008, 2010 to 2012.
 *
 * The natural output size is the cropped size, with width and height swapped when the
 * picture is turned by a quarter; a downstream caps filter may ask for any other size.
 *
 * The same element is registered as "vexatransformation", the orientation stage of a mixed
 * source, and as "vexagltransformation", the region stage of a camera. The orientation stage
 * marks each picture with the orientation value it was drawn with (vexa_orientation_meta_get),
 * which vexaglvideomixer's pending placements wait for; while it has nothing to change (upright,
 * whole, unscaled) it passes the pictures through untouched and unmarked (upright).
 *
 * The region stage lays the picture over its background, which shows through wherever the
 * picture is transparent. With "opaque-input" (the owner's word that no picture coming in has
 * transparency: no background removal in front) a whole, upright, unscaled, unkeyed picture at
 * the input's size would come out as it went in: the stage then passes it through untouched as
 * the orientation stage does, and draws again as soon as something is to be changed.
 *
 *   gst-launch-1.0 videotestsrc ! glupload ! vexatransformation method=1 ! glimagesinkelement
 *   gst-launch-1.0 videotestsrc ! glupload ! vexagltransformation scale-x=2 scale-y=2 ! glimagesinkelement
 */
#include "vexatransformation.h"

#include <string.h>

#include <gst/gl/gstglfuncs.h>

#include "vexaglbackground.h"
#include "vexaglkey.h"
#include "lumiproperty.h"

GST_DEBUG_CATEGORY_STATIC(gst_vexa_gl_transformation_debug);
#define GST_CAT_DEFAULT gst_vexa_gl_transformation_debug

#define DEFAULT_METHOD 0
#define DEFAULT_BACKGROUND VEXA_GL_BACKGROUND_TRANSPARENT

enum {
    PROP_0,
    PROP_METHOD,
    PROP_CROP_TOP,
    PROP_CROP_LEFT,
    PROP_CROP_BOTTOM,
    PROP_CROP_RIGHT,
    PROP_TRANSLATION_X,
    PROP_TRANSLATION_Y,
    PROP_SCALE_X,
    PROP_SCALE_Y,
    PROP_BACKGROUND,
    PROP_CUSTOM_COLORS,
    PROP_BACKGROUND_IMAGE,
    PROP_CHROMA_KEY,
    PROP_KEYSTONE,
    PROP_OPAQUE_INPUT,
};

/* A perspective warp of the canvas: the inverse perspective matrix in texture coordinates
 * (column-major, for the shader) and the output rectangle (left, top, right, bottom). */
typedef struct {
    gboolean on;
    gfloat matrix[9];
    gfloat rect[4];
    /* The setting as it was given, for reading back. */
    GstStructure* given;
} VexaGlKeystone;

/* The shader variants: bit 0 the key, bit 1 the warp, bit 2 a background of one colour, bit 3
 * a YUY2 picture converted to RGBA on the way, bit 4 the picture written as it is where it falls
 * instead of laid over the background: a picture without transparency (unkeyed, and YUY2 or
 * opaque by the owner's word) covers the background anyway, and the chroma-key stage's picture
 * has nothing under it (its background transparent; a keyed-out pixel keeps its colour, as the
 * glshader stage's did); bit 5 a wholly transparent background colour, over which the blend
 * leaves the picture's own colour (a keyed camera's usual case: no division per pixel). */
#define SHADER_KEY 1
#define SHADER_KEYSTONE 2
#define SHADER_COLOUR_BACKGROUND 4
#define SHADER_YUY2 8
#define SHADER_AS_IT_IS 16
#define SHADER_CLEAR_BACKGROUND 32
#define SHADER_VARIANTS 64

/* What places the picture on the output: the orientation, the region, the crop (with the input
 * size it is a part of) and the warp's matrix. The pass folds them into one matrix when they
 * change (picture_map_of), not every frame. */
typedef struct {
    gint rotate, flip;
    gfloat translation_x, translation_y, scale_x, scale_y;
    gint left, top, width, height, in_width, in_height;
    gboolean warped;
    gfloat warp[9];
} VexaGlPlacement;

/* How a YUY2 picture's texels become RGBA: RGB = matrix (Y, Cb, Cr) + offset, the matrix
 * column-major, the offset the studio range's offsets taken through it. */
typedef struct {
    gfloat offset[3];
    gfloat matrix[9];
} VexaGlYuvConversion;

typedef struct {
    /* Guarded by the object lock; the GL thread reads a copy per frame. */
    gint method;
    gint crop_top, crop_left, crop_bottom, crop_right;
    gfloat translation_x, translation_y;
    gfloat scale_x, scale_y;
    VexaGlBackground background;
    VexaGlKey key;
    VexaGlKeystone keystone;
    /* GL thread only. The plain pass is made at the start, the others at their first frame
     * (one try each: a failure is not retried every frame). */
    GstGLShader* shaders[SHADER_VARIANTS];
    gboolean shader_tried[SHADER_VARIANTS];
    /* GL thread only: the placement drawn last and its matrix and picture rectangle (see
     * picture_map_of), made again when the placement changes. */
    gboolean placed;
    VexaGlPlacement placement;
    gfloat to_picture[9];
    gfloat picture_rect[4];
    /* The orientation value of the picture drawn last (GL thread, read after the draw). */
    gint drawn_method;
    /* The negotiated output has the input's size (object lock): only then can the orientation
     * stage pass pictures through. */
    gboolean same_size;
    /* No picture coming in has transparency (object lock): the background cannot show through. */
    gboolean opaque_input;
    /* The negotiated input is YUY2, converted in the pass (object lock, with its conversion). */
    gboolean yuy2_input;
    /* The negotiated output is YUY2: the chroma-key stage passing a YUY2 picture on (object lock). */
    gboolean yuy2_output;
    VexaGlYuvConversion yuv;
    /* Passing through or drawing, switched on the streaming thread (object lock). */
    VexaGlPassSwitch pass;
} GstVexaGLTransformationPrivate;

struct _GstVexaTransformation {
    GstVexaGLTransformation parent;
};

struct _GstVexaGLChromaKey {
    GstVexaGLTransformation parent;
};

G_DEFINE_TYPE_WITH_PRIVATE(GstVexaGLTransformation, gst_vexa_gl_transformation, GST_TYPE_GL_FILTER);
G_DEFINE_TYPE(GstVexaTransformation, gst_vexa_transformation, GST_TYPE_VEXA_GL_TRANSFORMATION);
G_DEFINE_TYPE(GstVexaGLChromaKey, gst_vexa_gl_chroma_key, GST_TYPE_VEXA_GL_TRANSFORMATION);

#define PRIV(self) ((GstVexaGLTransformationPrivate*)gst_vexa_gl_transformation_get_instance_private(self))

/* The properties that are plain fields of the private part (the method is read as one, and
 * checked when written). */
static const LumiPropertyField plain_fields[] = {
    LUMI_PROPERTY_FIELD(PROP_METHOD, GstVexaGLTransformationPrivate, method),
    LUMI_PROPERTY_FIELD(PROP_CROP_TOP, GstVexaGLTransformationPrivate, crop_top),
    LUMI_PROPERTY_FIELD(PROP_CROP_LEFT, GstVexaGLTransformationPrivate, crop_left),
    LUMI_PROPERTY_FIELD(PROP_CROP_BOTTOM, GstVexaGLTransformationPrivate, crop_bottom),
    LUMI_PROPERTY_FIELD(PROP_CROP_RIGHT, GstVexaGLTransformationPrivate, crop_right),
    LUMI_PROPERTY_FIELD(PROP_TRANSLATION_X, GstVexaGLTransformationPrivate, translation_x),
    LUMI_PROPERTY_FIELD(PROP_TRANSLATION_Y, GstVexaGLTransformationPrivate, translation_y),
    LUMI_PROPERTY_FIELD(PROP_SCALE_X, GstVexaGLTransformationPrivate, scale_x),
    LUMI_PROPERTY_FIELD(PROP_SCALE_Y, GstVexaGLTransformationPrivate, scale_y),
    LUMI_PROPERTY_FIELD(PROP_OPAQUE_INPUT, GstVexaGLTransformationPrivate, opaque_input),
};

/* The region stage takes YUY2 as well (see converts_yuy2); what leaves is RGBA. */
static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE_WITH_FEATURES(GST_CAPS_FEATURE_MEMORY_GL_MEMORY, "{ RGBA, YUY2 }")));
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE_WITH_FEATURES(GST_CAPS_FEATURE_MEMORY_GL_MEMORY, "RGBA")));
/* The chroma-key stage hands a YUY2 picture on as it came while it has no key. */
static GstStaticPadTemplate key_src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE_WITH_FEATURES(GST_CAPS_FEATURE_MEMORY_GL_MEMORY, "{ RGBA, YUY2 }")));

/* The vertex stage carries each corner's picture point: the output point taken through the warp,
 * the orientation, the region and the crop, all folded into one matrix on the CPU (to_picture,
 * see picture_map_of). The map is projective, that is linear in homogeneous coordinates: the
 * rasterizer interpolates (x, y, w) exactly and each fragment divides once, where the pass used
 * to multiply by the warp's matrix and then by the others per fragment. Without a warp w is 1
 * and only (x, y) is carried. */
static const gchar* vertex_head =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texcoord;\n"
    "varying vec2 v_texcoord;\n"
    "uniform mat3 to_picture;\n";

static const gchar* vertex_flat =
    "varying vec2 v_point;\n"
    "void main()\n"
    "{\n"
    "  v_point = (to_picture * vec3(a_texcoord, 1.0)).xy;\n";

static const gchar* vertex_warped =
    "varying vec3 v_point;\n"
    "void main()\n"
    "{\n"
    "  v_point = to_picture * vec3(a_texcoord, 1.0);\n";

static const gchar* vertex_tail =
    "  v_texcoord = a_texcoord;\n"
    "  gl_Position = a_position;\n"
    "}\n";

static const gchar* fragment_declarations =
    "varying vec2 v_texcoord;\n"
    "uniform sampler2D tex;\n";

/* The picture's colour at a texture point. */
static const gchar* fragment_sample_rgba =
    "vec4 vexa_picture(vec2 t)\n"
    "{\n"
    "  return texture2D(tex, t);\n"
    "}\n";

/* A YUY2 picture is one texel per pixel: luma in red, and the pair's Cb (even pixel) or Cr (odd
 * pixel) in green, or in alpha where the texture is luminance-alpha (yuy2_chroma picks it). The
 * luma is sampled where the point falls, the pair's chroma at the centres of its two texels
 * (yuy2_step: half the width in pixels, two pixels, half a pixel and one pixel in texture
 * units). The offsets are folded into yuv_offset (the matrix times them). The colour is not
 * clamped: the output clamps it, and a key clamps it first (see fragment_key_yuy2). */
static const gchar* fragment_sample_yuy2 =
    "uniform vec4 yuy2_step;\n"
    "uniform vec2 yuy2_chroma;\n"
    "uniform vec3 yuv_offset;\n"
    "uniform mat3 yuv_matrix;\n"
    "vec4 vexa_picture(vec2 t)\n"
    "{\n"
    "  float cb_x = floor(t.x * yuy2_step.x) * yuy2_step.y + yuy2_step.z;\n"
    "  float y = texture2D(tex, t).r;\n"
    "  float cb = dot(texture2D(tex, vec2(cb_x, t.y)).ga, yuy2_chroma);\n"
    "  float cr = dot(texture2D(tex, vec2(cb_x + yuy2_step.w, t.y)).ga, yuy2_chroma);\n"
    "  return vec4(yuv_matrix * vec3(y, cb, cr) + yuv_offset, 1.0);\n"
    "}\n";

/* picture_rect: the crop in texture coordinates of the input (left, top, right, bottom); a point
 * outside it shows the background. */
static const gchar* fragment_main_open =
    "uniform vec4 picture_rect;\n"
    "void main()\n"
    "{\n"
    "  vec2 u = v_texcoord;\n";

/* With a warp, the output point outside the output rectangle is transparent instead of the
 * background. Without a warp every point is inside and the test folds away. */
static const gchar* fragment_keystone_declarations =
    "varying vec3 v_point;\n"
    "uniform vec4 keystone_rect;\n";

static const gchar* fragment_flat_declarations = "varying vec2 v_point;\n";

static const gchar* fragment_keystone =
    "  bool inside = all(greaterThanEqual(vec4(u, keystone_rect.zw), vec4(keystone_rect.xy, u)));\n"
    "  vec2 t = v_point.xy / v_point.z;\n";

static const gchar* fragment_no_keystone =
    "  const bool inside = true;\n"
    "  vec2 t = v_point;\n";

/* Where no picture is shown (outside the output rectangle or the picture) the background is;
 * the choice is a select at the end rather than an early return: the software renderer runs the
 * whole shader on every pixel under a mask anyway, and the select was measured cheaper. */
static const gchar* fragment_main_head =
    "  vec4 bg = vexa_background(u);\n"
    "  bg = inside ? bg : vec4(0.0);\n"
    "  bool shown = inside && all(greaterThanEqual(vec4(t, picture_rect.zw), vec4(picture_rect.xy, t)));\n"
    "  vec4 c = vexa_picture(t);\n";

/* With a key, the picture's colour is keyed before it is laid over the background; a converted
 * YUY2 colour is clamped first, as the key's rule reads it. */
static const gchar* fragment_key = "  c = vexa_key(c);\n";
static const gchar* fragment_key_yuy2 = "  c = vexa_key(clamp(c, 0.0, 1.0));\n";

static const gchar* fragment_main_tail =
    "  float a = c.a + bg.a * (1.0 - c.a);\n"
    "  vec3 rgb = a > 0.0 ? (c.rgb * c.a + bg.rgb * bg.a * (1.0 - c.a)) / a : vec3(0.0);\n"
    "  gl_FragColor = shown ? vec4(rgb, a) : bg;\n"
    "}\n";

/* The picture as it is (see SHADER_AS_IT_IS): an opaque one laid over the background would give
 * the same (alpha 1 gives a = 1 and the picture's colour above), without the blend per pixel. */
static const gchar* fragment_main_tail_as_it_is =
    "  gl_FragColor = shown ? c : bg;\n"
    "}\n";

/* Over a transparent background (see SHADER_CLEAR_BACKGROUND) the blend above gives the picture's
 * own colour and alpha, and transparent black where it is wholly transparent. */
static const gchar* fragment_main_tail_over_clear =
    "  gl_FragColor = !shown ? bg : c.a > 0.0 ? c : vec4(0.0);\n"
    "}\n";

static const gchar* fragment_header =
    "#ifdef GL_ES\n"
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "#endif\n";

static void gst_vexa_gl_transformation_set_property(GObject* object, guint prop_id, const GValue* value,
                                                    GParamSpec* pspec);
static void gst_vexa_gl_transformation_get_property(GObject* object, guint prop_id, GValue* value,
                                                    GParamSpec* pspec);
static void gst_vexa_gl_transformation_finalize(GObject* object);
static gboolean gst_vexa_gl_transformation_gl_start(GstGLBaseFilter* base);
static void gst_vexa_gl_transformation_gl_stop(GstGLBaseFilter* base);
static GstCaps* gst_vexa_gl_transformation_transform_internal_caps(GstGLFilter* filter, GstPadDirection direction,
                                                                  GstCaps* caps, GstCaps* filter_caps);
static GstCaps* gst_vexa_gl_transformation_fixate_caps(GstBaseTransform* trans, GstPadDirection direction,
                                                       GstCaps* caps, GstCaps* othercaps);
static gboolean gst_vexa_gl_transformation_filter_texture(GstGLFilter* filter, GstGLMemory* in_tex,
                                                          GstGLMemory* out_tex);
static gboolean gst_vexa_transformation_filter(GstGLFilter* filter, GstBuffer* inbuf, GstBuffer* outbuf);
static GstGLShader* variant_shader(GstVexaGLTransformation* self, GstGLContext* context, gint variant);
static gboolean gst_vexa_gl_transformation_set_caps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps);
static GstFlowReturn gst_vexa_gl_transformation_submit_input_buffer(GstBaseTransform* trans, gboolean discont,
                                                                    GstBuffer* input);
static gboolean passes_unchanged(GstBaseTransform* trans, GstVexaGLTransformationPrivate* priv);
static gboolean converts_yuy2(GstBaseTransform* trans, GstVexaGLTransformationPrivate* priv);
static gboolean (*parent_set_caps)(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps);
static GstFlowReturn (*parent_submit_input_buffer)(GstBaseTransform* trans, gboolean discont, GstBuffer* input);
static gboolean (*parent_sink_event)(GstBaseTransform* trans, GstEvent* event);
static gboolean gst_vexa_gl_transformation_sink_event(GstBaseTransform* trans, GstEvent* event);
static GstCaps* (*parent_transform_caps)(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                         GstCaps* filter);
static GstCaps* gst_vexa_gl_transformation_transform_caps(GstBaseTransform* trans, GstPadDirection direction,
                                                          GstCaps* caps, GstCaps* filter);

/* --- The orientation meta ------------------------------------------------------------------ */

#define ORIENTATION_META "VexaOrientationMeta"

static const GstMetaInfo* orientation_meta_info(void)
{
    static gsize registered = 0;
    static const GstMetaInfo* info = NULL;
    if (g_once_init_enter(&registered)) {
        /* No tags: elements that copy untagged metas (every GL filter) pass it on. */
        static const gchar* no_tags[] = {NULL};
        info = gst_meta_register_custom(ORIENTATION_META, no_tags, NULL, NULL, NULL);
        g_once_init_leave(&registered, 1);
    }
    return info;
}

void vexa_orientation_meta_set(GstBuffer* buffer, gint method)
{
    orientation_meta_info();
    GstCustomMeta* meta = gst_buffer_get_custom_meta(buffer, ORIENTATION_META);
    if (!meta) {
        meta = gst_buffer_add_custom_meta(buffer, ORIENTATION_META);
    }
    if (meta) {
        gst_structure_set(gst_custom_meta_get_structure(meta), "method", G_TYPE_INT, method, NULL);
    }
}

gint vexa_orientation_meta_get(GstBuffer* buffer)
{
    orientation_meta_info();
    GstCustomMeta* meta = buffer ? gst_buffer_get_custom_meta(buffer, ORIENTATION_META) : NULL;
    gint method = 0;
    if (meta) {
        gst_structure_get_int(gst_custom_meta_get_structure(meta), "method", &method);
    }
    return method;
}

gboolean vexa_orientation_from_method(gint method, gint* rotate, gint* flip)
{
    gint r = 0;
    gint f = 0;
    if (method >= 0 && method <= 3) {
        r = method;
    } else if (method == 4) {
        f = 1;
    } else if (method == 5) {
        f = 2;
    } else if (method >= 2000 && method <= 2012) {
        const gint code = method - 2000 + 3; /* rotation * 4 + mirror */
        r = code / 4;
        f = code % 4;
        if (f == 0) {
            return FALSE; /* 2001, 2005, 2009: no mirror, not an extended value */
        }
    } else {
        return FALSE;
    }
    if (rotate) {
        *rotate = r;
    }
    if (flip) {
        *flip = f;
    }
    return TRUE;
}

static void gst_vexa_gl_transformation_class_init(GstVexaGLTransformationClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* trans_class = GST_BASE_TRANSFORM_CLASS(klass);
    GstGLBaseFilterClass* base_class = GST_GL_BASE_FILTER_CLASS(klass);
    GstGLFilterClass* filter_class = GST_GL_FILTER_CLASS(klass);
    const GParamFlags flags = G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS;

    gobject_class->set_property = gst_vexa_gl_transformation_set_property;
    gobject_class->get_property = gst_vexa_gl_transformation_get_property;
    gobject_class->finalize = gst_vexa_gl_transformation_finalize;

    g_object_class_install_property(
        gobject_class, PROP_METHOD,
        g_param_spec_int("method", "Orientation",
                         "Orientation value: 0 identity, 1 clockwise, 2 half turn, 3 counter-clockwise, "
                         "4 horizontal mirror, 5 vertical mirror, 2000 both mirrors, 2002-2004 clockwise then "
                         "mirror h/v/both, 2006-2008 half turn then mirror, 2010-2012 counter-clockwise then mirror",
                         0, 2012, DEFAULT_METHOD, flags));
    g_object_class_install_property(gobject_class, PROP_CROP_TOP,
                                    g_param_spec_int("crop-top", "Crop top", "Rows cut off at the top of the input",
                                                     0, G_MAXINT, 0, flags));
    g_object_class_install_property(gobject_class, PROP_CROP_LEFT,
                                    g_param_spec_int("crop-left", "Crop left",
                                                     "Columns cut off at the left of the input", 0, G_MAXINT, 0,
                                                     flags));
    g_object_class_install_property(gobject_class, PROP_CROP_BOTTOM,
                                    g_param_spec_int("crop-bottom", "Crop bottom",
                                                     "Rows cut off at the bottom of the input", 0, G_MAXINT, 0,
                                                     flags));
    g_object_class_install_property(gobject_class, PROP_CROP_RIGHT,
                                    g_param_spec_int("crop-right", "Crop right",
                                                     "Columns cut off at the right of the input", 0, G_MAXINT, 0,
                                                     flags));
    g_object_class_install_property(
        gobject_class, PROP_TRANSLATION_X,
        g_param_spec_float("translation-x", "Translation X",
                           "Horizontal offset of the picture's centre from the canvas centre, as a fraction "
                           "of the canvas width",
                           -G_MAXFLOAT, G_MAXFLOAT, 0.0f, flags));
    g_object_class_install_property(
        gobject_class, PROP_TRANSLATION_Y,
        g_param_spec_float("translation-y", "Translation Y",
                           "Vertical offset of the picture's centre from the canvas centre, as a fraction "
                           "of the canvas height",
                           -G_MAXFLOAT, G_MAXFLOAT, 0.0f, flags));
    g_object_class_install_property(
        gobject_class, PROP_SCALE_X,
        g_param_spec_float("scale-x", "Scale X", "Width of the picture as a fraction of the canvas width (2: zoomed in twice)",
                           0.0001f, 10000.0f, 1.0f, flags));
    g_object_class_install_property(
        gobject_class, PROP_SCALE_Y,
        g_param_spec_float("scale-y", "Scale Y", "Height of the picture as a fraction of the canvas height (2: zoomed in twice)",
                           0.0001f, 10000.0f, 1.0f, flags));
    vexa_gl_background_install_properties(gobject_class, PROP_BACKGROUND, PROP_CUSTOM_COLORS,
                                          PROP_BACKGROUND_IMAGE, DEFAULT_BACKGROUND);
    g_object_class_install_property(
        gobject_class, PROP_CHROMA_KEY,
        g_param_spec_boxed("chroma-key", "Chroma key",
                           "Colour key applied to the picture in the same pass, before it is laid over the "
                           "background: a structure with the chroma-key stage's uniforms (cb_chromakey_lab_l/a/b, "
                           "cb_chromakeysimilarity_min/max, cb_chromakeysmoothstep, cb_chromakeycolorspill, "
                           "floats); NULL for none",
                           GST_TYPE_STRUCTURE, flags));
    g_object_class_install_property(
        gobject_class, PROP_KEYSTONE,
        g_param_spec_boxed("keystone", "Keystone",
                           "Perspective warp of the finished canvas in the same pass: a structure with the "
                           "keystone shader's uniforms (width, height: the picture size the matrix works in; "
                           "m00 to m22: the inverse perspective matrix, output pixel to canvas pixel; x0, y0, x1, "
                           "y1: the output rectangle as fractions of the picture, transparent outside; floats); "
                           "NULL for none",
                           GST_TYPE_STRUCTURE, flags));
    g_object_class_install_property(
        gobject_class, PROP_OPAQUE_INPUT,
        g_param_spec_boolean("opaque-input", "Opaque input",
                             "No picture coming in has transparency (nothing in front makes any): with nothing "
                             "to change, the picture passes through untouched instead of being drawn over the "
                             "background",
                             FALSE, flags));

    gst_element_class_set_static_metadata(element_class, "OpenGL picture transformation", "Filter/Effect/Video",
                                          "Crops, turns, mirrors, zooms into and scales a picture on the GPU",
                                          "Lumiscope");
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);

    trans_class->fixate_caps = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_fixate_caps);
    parent_set_caps = trans_class->set_caps;
    trans_class->set_caps = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_set_caps);
    parent_submit_input_buffer = trans_class->submit_input_buffer;
    trans_class->submit_input_buffer = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_submit_input_buffer);
    parent_sink_event = trans_class->sink_event;
    trans_class->sink_event = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_sink_event);
    parent_transform_caps = trans_class->transform_caps;
    trans_class->transform_caps = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_transform_caps);
    base_class->supported_gl_api = GST_GL_API_OPENGL | GST_GL_API_OPENGL3 | GST_GL_API_GLES2;
    base_class->gl_start = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_gl_start);
    base_class->gl_stop = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_gl_stop);
    filter_class->transform_internal_caps = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_transform_internal_caps);
    filter_class->filter_texture = GST_DEBUG_FUNCPTR(gst_vexa_gl_transformation_filter_texture);

    GST_DEBUG_CATEGORY_INIT(gst_vexa_gl_transformation_debug, "vexagltransformation", 0,
                            "OpenGL picture transformation");
}

/* The conversion glcolorconvert makes of the same picture, so that a picture converted here
 * looks as one converted in front: BT.709 when the caps say so, else BT.601, studio range
 * (luma 16 to 235, chroma 16 to 240 of 255). */
static void yuv_conversion_of(const GstVideoInfo* info, VexaGlYuvConversion* yuv)
{
    const gboolean bt709 = gst_video_colorimetry_matches(&info->colorimetry, GST_VIDEO_COLORIMETRY_BT709);
    gdouble kr = 0.0;
    gdouble kb = 0.0;
    gst_video_color_matrix_get_Kr_Kb(bt709 ? GST_VIDEO_COLOR_MATRIX_BT709 : GST_VIDEO_COLOR_MATRIX_BT601, &kr, &kb);
    const gdouble kg = 1.0 - kr - kb;
    const gdouble luma = 255.0 / 219.0;
    const gdouble chroma = 255.0 / 224.0;
    const gdouble offset[3] = {-16.0 / 255.0, -128.0 / 255.0, -128.0 / 255.0};
    /* Column-major: the columns are what Y, Cb and Cr add to red, green and blue. */
    const gdouble m[9] = {
        luma, luma, luma,
        0.0, -2.0 * kb * (1.0 - kb) / kg * chroma, 2.0 * (1.0 - kb) * chroma,
        2.0 * (1.0 - kr) * chroma, -2.0 * kr * (1.0 - kr) / kg * chroma, 0.0,
    };
    for (gint i = 0; i < 9; i++) {
        yuv->matrix[i] = (gfloat)m[i];
    }
    /* The offsets go through the matrix once here instead of every pixel adding them. */
    for (gint row = 0; row < 3; row++) {
        yuv->offset[row] = (gfloat)(m[row] * offset[0] + m[3 + row] * offset[1] + m[6 + row] * offset[2]);
    }
}

/* A stage passes pictures through while drawing would change nothing and the output keeps the
 * input's size (a size asked downstream is drawn). */
static gboolean gst_vexa_gl_transformation_set_caps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps)
{
    if (!parent_set_caps(trans, incaps, outcaps)) {
        return FALSE;
    }
    GstVideoInfo in, out;
    const gboolean same = vexa_gl_caps_keep_size(incaps, outcaps, &in, &out);
    GstVexaGLTransformationPrivate* priv = PRIV(GST_VEXA_GL_TRANSFORMATION(trans));
    const gboolean yuy2 = GST_VIDEO_INFO_FORMAT(&in) == GST_VIDEO_FORMAT_YUY2;
    VexaGlYuvConversion yuv;
    if (yuy2) {
        yuv_conversion_of(&in, &yuv);
    }
    const gboolean yuy2_out = GST_VIDEO_INFO_FORMAT(&out) == GST_VIDEO_FORMAT_YUY2;
    GST_OBJECT_LOCK(trans);
    priv->same_size = same;
    priv->yuy2_input = yuy2;
    priv->yuy2_output = yuy2_out;
    if (yuy2) {
        priv->yuv = yuv;
    }
    const gboolean unchanged = passes_unchanged(trans, priv);
    priv->pass.asked = -1; /* decided here from the latest settings */
    GST_OBJECT_UNLOCK(trans);
    gst_base_transform_set_passthrough(trans, unchanged && same);
    if (yuy2_out && !unchanged) {
        /* A key set while these caps were chosen: RGBA from the next picture on. */
        gst_base_transform_reconfigure_src(trans);
    }
    return TRUE;
}

static void gst_vexa_transformation_class_init(GstVexaTransformationClass* klass)
{
    GST_GL_FILTER_CLASS(klass)->filter = GST_DEBUG_FUNCPTR(gst_vexa_transformation_filter);
    orientation_meta_info();
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "OpenGL orientation stage",
                                          "Filter/Effect/Video",
                                          "Turns and mirrors a mixed source's picture on the GPU (orientation "
                                          "values), with crop and scale",
                                          "Lumiscope");
}

static void gst_vexa_gl_transformation_init(GstVexaGLTransformation* self)
{
    GstVexaGLTransformationPrivate* priv = PRIV(self);
    priv->method = DEFAULT_METHOD;
    priv->crop_top = priv->crop_left = priv->crop_bottom = priv->crop_right = 0;
    priv->translation_x = priv->translation_y = 0.0f;
    priv->scale_x = priv->scale_y = 1.0f;
    vexa_gl_background_init(&priv->background, DEFAULT_BACKGROUND);
    memset(priv->shaders, 0, sizeof(priv->shaders));
    memset(priv->shader_tried, 0, sizeof(priv->shader_tried));
    priv->placed = FALSE;
    memset(&priv->key, 0, sizeof(priv->key));
    memset(&priv->keystone, 0, sizeof(priv->keystone));
    priv->drawn_method = DEFAULT_METHOD;
    priv->same_size = FALSE; /* until negotiated */
    priv->opaque_input = FALSE;
    priv->yuy2_input = FALSE; /* until negotiated */
    priv->yuy2_output = FALSE;
    priv->pass = (VexaGlPassSwitch)VEXA_GL_PASS_SWITCH_INIT;
}

static void gst_vexa_transformation_init(GstVexaTransformation* self)
{
}

static void gst_vexa_gl_chroma_key_class_init(GstVexaGLChromaKeyClass* klass)
{
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element_class, &key_src_template);
    gst_element_class_set_static_metadata(element_class, "OpenGL chroma-key stage", "Filter/Effect/Video",
                                          "Keys a camera's picture on the GPU, or hands it on untouched (YUY2 "
                                          "too) while it has no key",
                                          "Lumiscope");
}

static void gst_vexa_gl_chroma_key_init(GstVexaGLChromaKey* self)
{
}

static void gst_vexa_gl_transformation_finalize(GObject* object)
{
    GstVexaGLTransformationPrivate* priv = PRIV(GST_VEXA_GL_TRANSFORMATION(object));
    vexa_gl_background_clear(&priv->background);
    if (priv->keystone.given) {
        gst_structure_free(priv->keystone.given);
    }
    G_OBJECT_CLASS(gst_vexa_gl_transformation_parent_class)->finalize(object);
}

/* Size before orientation: the input minus a crop that leaves at least one pixel. */
static void cropped_size(GstVexaGLTransformationPrivate* priv, gint in_w, gint in_h, gint* left, gint* top,
                         gint* w, gint* h)
{
    gint l = priv->crop_left;
    gint r = priv->crop_right;
    gint t = priv->crop_top;
    gint b = priv->crop_bottom;
    if ((gint64)l + r >= in_w) {
        l = r = 0; /* a crop that leaves nothing is ignored */
    }
    if ((gint64)t + b >= in_h) {
        t = b = 0;
    }
    *left = l;
    *top = t;
    *w = in_w - l - r;
    *h = in_h - t - b;
}

static void natural_size(GstVexaGLTransformation* self, gint in_w, gint in_h, gint* out_w, gint* out_h)
{
    GstVexaGLTransformationPrivate* priv = PRIV(self);
    gint left, top, w, h, rotate = 0;
    GST_OBJECT_LOCK(self);
    cropped_size(priv, in_w, in_h, &left, &top, &w, &h);
    vexa_orientation_from_method(priv->method, &rotate, NULL);
    GST_OBJECT_UNLOCK(self);
    if (rotate == 1 || rotate == 3) {
        *out_w = h;
        *out_h = w;
    } else {
        *out_w = w;
        *out_h = h;
    }
}

/* Whether the picture leaves as it came: upright, whole, unscaled, unkeyed (object lock). */
static gboolean is_identity(GstVexaGLTransformationPrivate* priv)
{
    return priv->method == 0 && priv->crop_top == 0 && priv->crop_left == 0 && priv->crop_bottom == 0
           && priv->crop_right == 0 && priv->translation_x == 0.0f && priv->translation_y == 0.0f
           && priv->scale_x == 1.0f && priv->scale_y == 1.0f && !priv->key.on && !priv->keystone.on;
}

/* A warp setting from the keystone shader's uniforms: the matrix works on pixels of a picture
 * of width x height, the shader on texture coordinates, so it is taken into them here
 * (N = S^-1 M S with S = diag(width, height, 1)). FALSE (warp off) for NULL, a missing float
 * field or an empty picture size. */
static gboolean keystone_from_structure(const GstStructure* structure, VexaGlKeystone* keystone)
{
    static const gchar* const fields[] = {"width", "height", "m00", "m01", "m02", "m10", "m11", "m12",
                                          "m20",   "m21",    "m22", "x0",  "y0",  "x1",  "y1"};
    gdouble v[G_N_ELEMENTS(fields)];
    if (keystone->given) {
        gst_structure_free(keystone->given);
    }
    memset(keystone, 0, sizeof(*keystone));
    if (!vexa_gl_float_fields(structure, fields, G_N_ELEMENTS(fields), v)) {
        return FALSE;
    }
    const gdouble w = v[0];
    const gdouble h = v[1];
    if (!(w > 0.0) || !(h > 0.0)) {
        return FALSE;
    }
    const gdouble to_pixels[3] = {w, h, 1.0};
    for (gint row = 0; row < 3; row++) {
        for (gint col = 0; col < 3; col++) {
            /* Column-major: element (row, col) at col * 3 + row. */
            keystone->matrix[col * 3 + row] = (gfloat)(v[2 + row * 3 + col] * to_pixels[col] / to_pixels[row]);
        }
    }
    keystone->rect[0] = (gfloat)v[11];
    keystone->rect[1] = (gfloat)v[12];
    keystone->rect[2] = (gfloat)v[13];
    keystone->rect[3] = (gfloat)v[14];
    keystone->given = gst_structure_copy(structure);
    keystone->on = TRUE;
    return TRUE;
}

/* Whether a picture drawn now would leave as it came (object lock): the orientation stage's
 * background is never seen by an upright whole picture it lays over nothing; the region
 * stage's shows through a transparent picture unless the owner says none comes. */
static gboolean would_pass_unchanged(GstBaseTransform* trans, GstVexaGLTransformationPrivate* priv)
{
    return is_identity(priv)
           && (GST_IS_VEXA_TRANSFORMATION(trans) || priv->opaque_input
               || (GST_IS_VEXA_GL_CHROMA_KEY(trans)
                   && vexa_gl_background_get_background(&priv->background) == VEXA_GL_BACKGROUND_TRANSPARENT));
}

/* Whether the stage passes its pictures through (object lock): a YUY2 picture is drawn (what
 * leaves is RGBA) unless the chroma-key stage hands it on as YUY2. */
static gboolean passes_unchanged(GstBaseTransform* trans, GstVexaGLTransformationPrivate* priv)
{
    return would_pass_unchanged(trans, priv) && (!priv->yuy2_input || priv->yuy2_output);
}

/* Whether the chroma-key stage, now idle, draws a YUY2 picture that it could hand on as it came
 * (object lock): its output is to be negotiated again. */
static gboolean could_pass_yuy2(GstBaseTransform* trans, GstVexaGLTransformationPrivate* priv)
{
    return GST_IS_VEXA_GL_CHROMA_KEY(trans) && priv->yuy2_input && !priv->yuy2_output
           && would_pass_unchanged(trans, priv);
}

/* Whether the stage asks for YUY2 pictures (object lock). A region stage that draws anyway
 * converts a camera's YUY2 picture in its own pass, so that the colour conversion in front of
 * it (which then passes the picture through) and its own pass are one; a stage that would pass
 * its pictures through asks for RGBA, which it can hand on as it is. */
static gboolean converts_yuy2(GstBaseTransform* trans, GstVexaGLTransformationPrivate* priv)
{
    return !GST_IS_VEXA_TRANSFORMATION(trans) && !would_pass_unchanged(trans, priv);
}

static gboolean geometry_key(GstVexaGLTransformationPrivate* priv, gint* key)
{
    gint rotate = 0;
    vexa_orientation_from_method(priv->method, &rotate, NULL);
    *key = (rotate & 1);
    return TRUE;
}

static void gst_vexa_gl_transformation_set_property(GObject* object, guint prop_id, const GValue* value,
                                                    GParamSpec* pspec)
{
    GstVexaGLTransformation* self = GST_VEXA_GL_TRANSFORMATION(object);
    GstVexaGLTransformationPrivate* priv = PRIV(self);
    gboolean size_changed = FALSE;

    switch (prop_id) {
    case PROP_BACKGROUND:
        vexa_gl_background_set_background(&priv->background, g_value_get_int(value));
        if (!GST_IS_VEXA_GL_CHROMA_KEY(self)) {
            return;
        }
        break; /* the chroma-key stage passes pictures through over a transparent background only */
    case PROP_CUSTOM_COLORS:
        vexa_gl_background_set_custom_colors(&priv->background, gst_value_get_structure(value));
        return;
    case PROP_BACKGROUND_IMAGE:
        vexa_gl_background_set_image(&priv->background, GST_OBJECT(self), g_value_get_string(value));
        return;
    default:
        break;
    }

    GST_OBJECT_LOCK(self);
    gint before = 0;
    geometry_key(priv, &before);
    const gboolean converted_before = converts_yuy2(GST_BASE_TRANSFORM(self), priv);
    const gint crop_before[4] = {priv->crop_top, priv->crop_left, priv->crop_bottom, priv->crop_right};
    switch (prop_id) {
    case PROP_BACKGROUND:
        break; /* set above */
    case PROP_METHOD: {
        const gint method = g_value_get_int(value);
        if (vexa_orientation_from_method(method, NULL, NULL)) {
            priv->method = method;
        } else {
            GST_WARNING_OBJECT(self, "%d is not an orientation value; keeping %d", method, priv->method);
        }
        break;
    }
    case PROP_CHROMA_KEY: {
        const GstStructure* structure = gst_value_get_structure(value);
        if (!vexa_gl_key_from_structure(structure, &priv->key) && structure) {
            GST_WARNING_OBJECT(self, "the key structure lacks a float field: no key");
        }
        break;
    }
    case PROP_KEYSTONE: {
        const GstStructure* structure = gst_value_get_structure(value);
        if (!keystone_from_structure(structure, &priv->keystone) && structure) {
            GST_WARNING_OBJECT(self, "the keystone structure lacks a float field or a picture size: no warp");
        }
        break;
    }
    default:
        if (!lumi_property_store_member(object, priv, plain_fields, G_N_ELEMENTS(plain_fields), prop_id, value,
                                        pspec)) {
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        }
        break;
    }
    const gint crop_after[4] = {priv->crop_top, priv->crop_left, priv->crop_bottom, priv->crop_right};
    size_changed = memcmp(crop_before, crop_after, sizeof(crop_before)) != 0;
    gint after = 0;
    geometry_key(priv, &after);
    GstBaseTransform* trans = GST_BASE_TRANSFORM(self);
    const gboolean unchanged = passes_unchanged(trans, priv);
    const gboolean same_size = priv->same_size;
    const gboolean convert_changed = converts_yuy2(trans, priv) != converted_before;
    const gboolean pass_yuy2 = could_pass_yuy2(trans, priv);
    GST_OBJECT_UNLOCK(self);

    /* Asking for YUY2 or for RGBA again: the elements in front choose their output anew (a
     * YUY2 picture coming in keeps the stage drawing until RGBA comes). */
    if (convert_changed) {
        gst_base_transform_reconfigure_sink(trans);
    }

    /* A stage that would change nothing passes the picture through untouched (a camera keeps
     * its stages in its branch): it draws only once something is to be changed. Leaving the
     * pass-through, the stage allocates its GL output again before its next picture; entering
     * it, the output goes back to the input's size first. The chroma-key stage, once idle, hands
     * a YUY2 picture on as it comes instead of converting it. */
    const gboolean passing = vexa_gl_pass_switch_passes(trans, &priv->pass);
    const gboolean leaving = !unchanged && passing;
    const gboolean renegotiate = size_changed || before != after;
    if (leaving) {
        vexa_gl_pass_switch_ask(trans, &priv->pass, FALSE);
    }
    if (renegotiate || pass_yuy2) {
        gst_base_transform_reconfigure_src(trans);
    }
    /* With a new size the negotiation decides (set_caps); else the output keeps its size. */
    if (unchanged && !renegotiate && same_size && !passing) {
        vexa_gl_pass_switch_ask(trans, &priv->pass, TRUE);
    }
}

static GstFlowReturn gst_vexa_gl_transformation_submit_input_buffer(GstBaseTransform* trans, gboolean discont,
                                                                    GstBuffer* input)
{
    vexa_gl_pass_switch_take(trans, &PRIV(GST_VEXA_GL_TRANSFORMATION(trans))->pass);
    return parent_submit_input_buffer(trans, discont, input);
}

/* New caps are negotiated as the stage is now (a YUY2 input that the stage asked for to draw
 * is taken while drawing), so a switch asked for is taken before them too. */
static gboolean gst_vexa_gl_transformation_sink_event(GstBaseTransform* trans, GstEvent* event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        vexa_gl_pass_switch_take(trans, &PRIV(GST_VEXA_GL_TRANSFORMATION(trans))->pass);
    }
    return parent_sink_event(trans, event);
}

static GstCaps* gst_vexa_gl_transformation_transform_caps(GstBaseTransform* trans, GstPadDirection direction,
                                                          GstCaps* caps, GstCaps* filter)
{
    return vexa_gl_pass_switch_transform_caps(trans, &PRIV(GST_VEXA_GL_TRANSFORMATION(trans))->pass, direction, caps,
                                              filter, parent_transform_caps);
}

static void gst_vexa_gl_transformation_get_property(GObject* object, guint prop_id, GValue* value,
                                                    GParamSpec* pspec)
{
    GstVexaGLTransformation* self = GST_VEXA_GL_TRANSFORMATION(object);
    GstVexaGLTransformationPrivate* priv = PRIV(self);

    switch (prop_id) {
    case PROP_BACKGROUND:
        g_value_set_int(value, vexa_gl_background_get_background(&priv->background));
        return;
    case PROP_CUSTOM_COLORS:
        g_value_take_boxed(value, vexa_gl_background_get_custom_colors(&priv->background));
        return;
    case PROP_BACKGROUND_IMAGE:
        g_value_take_string(value, vexa_gl_background_get_image(&priv->background));
        return;
    default:
        break;
    }

    GST_OBJECT_LOCK(self);
    switch (prop_id) {
    case PROP_CHROMA_KEY:
        g_value_take_boxed(value, vexa_gl_key_to_structure(&priv->key));
        break;
    case PROP_KEYSTONE:
        g_value_set_boxed(value, priv->keystone.on ? priv->keystone.given : NULL);
        break;
    default:
        if (!lumi_property_load_member(object, priv, plain_fields, G_N_ELEMENTS(plain_fields), prop_id, value,
                                       pspec)) {
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        }
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

static gboolean gst_vexa_gl_transformation_gl_start(GstGLBaseFilter* base)
{
    if (!GST_GL_BASE_FILTER_CLASS(gst_vexa_gl_transformation_parent_class)->gl_start(base)) {
        return FALSE;
    }
    return variant_shader(GST_VEXA_GL_TRANSFORMATION(base), base->context, 0) != NULL;
}

static void gst_vexa_gl_transformation_gl_stop(GstGLBaseFilter* base)
{
    GstVexaGLTransformationPrivate* priv = PRIV(GST_VEXA_GL_TRANSFORMATION(base));
    for (gint i = 0; i < SHADER_VARIANTS; i++) {
        if (priv->shaders[i]) {
            gst_object_unref(priv->shaders[i]);
            priv->shaders[i] = NULL;
        }
        priv->shader_tried[i] = FALSE;
    }
    priv->placed = FALSE;
    vexa_gl_background_gl_release(&priv->background, base->context);
    GST_GL_BASE_FILTER_CLASS(gst_vexa_gl_transformation_parent_class)->gl_stop(base);
}

/* A copy of caps with any size, and with `format` when given (else each structure's own). */
static GstCaps* any_size(GstCaps* caps, const GValue* format)
{
    GstCaps* result = gst_caps_copy(caps);
    for (guint i = 0; i < gst_caps_get_size(result); i++) {
        GstStructure* s = gst_caps_get_structure(result, i);
        gst_structure_set(s, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height", GST_TYPE_INT_RANGE, 1,
                          G_MAXINT, NULL);
        if (format) {
            gst_structure_set_value(s, "format", format);
        }
    }
    return result;
}

static GstCaps* gst_vexa_gl_transformation_transform_internal_caps(GstGLFilter* filter, GstPadDirection direction,
                                                                  GstCaps* caps, GstCaps* filter_caps)
{
    /* Any size on the other side: the element scales to what is negotiated. RGBA leaves; RGBA
     * comes in, or YUY2 while the stage converts it. */
    GstBaseTransform* trans = GST_BASE_TRANSFORM(filter);
    GST_OBJECT_LOCK(filter);
    GstVexaGLTransformationPrivate* priv = PRIV(GST_VEXA_GL_TRANSFORMATION(filter));
    const gboolean yuy2 = direction == GST_PAD_SRC && converts_yuy2(trans, priv);
    /* The idle chroma-key stage hands any picture on as it came (preferred), else as above. */
    const gboolean as_it_came = GST_IS_VEXA_GL_CHROMA_KEY(filter) && would_pass_unchanged(trans, priv);
    GST_OBJECT_UNLOCK(filter);
    GValue formats = G_VALUE_INIT;
    gst_value_list_init(&formats, 2);
    GValue format = G_VALUE_INIT;
    g_value_init(&format, G_TYPE_STRING);
    g_value_set_static_string(&format, "RGBA");
    gst_value_list_append_value(&formats, &format);
    if (yuy2) {
        g_value_set_static_string(&format, "YUY2");
        gst_value_list_append_value(&formats, &format);
    }
    GstCaps* result = any_size(caps, yuy2 ? &formats : &format);
    g_value_unset(&format);
    g_value_unset(&formats);
    return as_it_came ? gst_caps_merge(any_size(caps, NULL), result) : result;
}

static GstCaps* gst_vexa_gl_transformation_fixate_caps(GstBaseTransform* trans, GstPadDirection direction,
                                                       GstCaps* caps, GstCaps* othercaps)
{
    othercaps = gst_caps_make_writable(gst_caps_truncate(othercaps));
    GstStructure* out = gst_caps_get_structure(othercaps, 0);
    const GstStructure* in = gst_caps_get_structure(caps, 0);
    gint w = 0;
    gint h = 0;
    if (gst_structure_get_int(in, "width", &w) && gst_structure_get_int(in, "height", &h)) {
        gint want_w = w;
        gint want_h = h;
        if (direction == GST_PAD_SINK) {
            natural_size(GST_VEXA_GL_TRANSFORMATION(trans), w, h, &want_w, &want_h);
        }
        gst_structure_fixate_field_nearest_int(out, "width", want_w);
        gst_structure_fixate_field_nearest_int(out, "height", want_h);
    }
    gint fps_n = 0;
    gint fps_d = 1;
    if (gst_structure_get_fraction(in, "framerate", &fps_n, &fps_d)) {
        gst_structure_fixate_field_nearest_fraction(out, "framerate", fps_n, fps_d);
    }
    if (gst_structure_has_field(out, "pixel-aspect-ratio")) {
        gst_structure_fixate_field_nearest_fraction(out, "pixel-aspect-ratio", 1, 1);
    }
    return gst_caps_fixate(othercaps);
}

typedef struct {
    GstVexaGLTransformation* self;
    gint in_w, in_h, out_w, out_h;
} RenderData;

/* Output texture coordinate -> coordinate in the upright (cropped) picture: undo the
 * mirroring of the turned picture, then undo the turn. */
static void upright_of(gint rotate, gint flip, gfloat u, gfloat v, gfloat* x, gfloat* y)
{
    if (flip & 1) {
        u = 1.0f - u;
    }
    if (flip & 2) {
        v = 1.0f - v;
    }
    switch (rotate) {
    case 1: /* clockwise: output (u, v) shows input (v, 1 - u) */
        *x = v;
        *y = 1.0f - u;
        break;
    case 2:
        *x = 1.0f - u;
        *y = 1.0f - v;
        break;
    case 3: /* counter-clockwise: output (u, v) shows input (1 - v, u) */
        *x = 1.0f - v;
        *y = u;
        break;
    default:
        *x = u;
        *y = v;
        break;
    }
}

/* Row-major 3x3 product out = a b (out may be a or b). */
static void mat3_product(const gdouble a[9], const gdouble b[9], gdouble out[9])
{
    gdouble m[9];
    for (gint row = 0; row < 3; row++) {
        for (gint col = 0; col < 3; col++) {
            m[row * 3 + col] = a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
        }
    }
    memcpy(out, m, sizeof(m));
}

/* The matrix (column-major, for the shader) that takes an output texture coordinate (u, v, 1) to
 * the input texture point it shows, in homogeneous coordinates: the warp (if any) first, then
 * undoing the orientation, the region and the crop; and the crop's rectangle in input texture
 * coordinates (left, top, right, bottom), outside which the point shows the background. */
static void picture_map_of(const VexaGlPlacement* p, gfloat to_picture[9], gfloat rect[4])
{
    gfloat x0, y0, x1, y1, x2, y2;
    upright_of(p->rotate, p->flip, 0.0f, 0.0f, &x0, &y0);
    upright_of(p->rotate, p->flip, 1.0f, 0.0f, &x1, &y1);
    upright_of(p->rotate, p->flip, 0.0f, 1.0f, &x2, &y2);
    const gdouble orient[9] = {x1 - x0, x2 - x0, x0, y1 - y0, y2 - y0, y0, 0.0, 0.0, 1.0};
    /* The canvas point u shows the picture point q with u = 0.5 + t + (q - 0.5) * s, that is
     * q = (0.5 - (0.5 + t) / s) + u / s; the crop then takes q into the input. */
    const gdouble cx = (gdouble)p->left / p->in_width;
    const gdouble cy = (gdouble)p->top / p->in_height;
    const gdouble cw = (gdouble)p->width / p->in_width;
    const gdouble ch = (gdouble)p->height / p->in_height;
    const gdouble ox = 0.5 - (0.5 + p->translation_x) / p->scale_x;
    const gdouble oy = 0.5 - (0.5 + p->translation_y) / p->scale_y;
    const gdouble placed[9] = {cw / p->scale_x, 0.0, cx + cw * ox, 0.0, ch / p->scale_y, cy + ch * oy, 0.0, 0.0, 1.0};
    gdouble m[9];
    mat3_product(placed, orient, m);
    if (p->warped) {
        gdouble warp[9];
        for (gint row = 0; row < 3; row++) {
            for (gint col = 0; col < 3; col++) {
                warp[row * 3 + col] = p->warp[col * 3 + row];
            }
        }
        mat3_product(m, warp, m);
    }
    for (gint row = 0; row < 3; row++) {
        for (gint col = 0; col < 3; col++) {
            to_picture[col * 3 + row] = (gfloat)m[row * 3 + col];
        }
    }
    rect[0] = (gfloat)cx;
    rect[1] = (gfloat)cy;
    rect[2] = (gfloat)(cx + cw);
    rect[3] = (gfloat)(cy + ch);
}

/* The pass for a set of features (SHADER_KEY, SHADER_KEYSTONE, ...), made at its first use; one try
 * each: a failure is not retried every frame. */
static GstGLShader* variant_shader(GstVexaGLTransformation* self, GstGLContext* context, gint variant)
{
    GstVexaGLTransformationPrivate* priv = PRIV(self);
    if (!priv->shaders[variant] && !priv->shader_tried[variant]) {
        priv->shader_tried[variant] = TRUE;
        const gboolean keyed = (variant & SHADER_KEY) != 0;
        const gboolean warped = (variant & SHADER_KEYSTONE) != 0;
        const gboolean colour = (variant & SHADER_COLOUR_BACKGROUND) != 0;
        const gboolean yuy2 = (variant & SHADER_YUY2) != 0;
        const gboolean as_it_is = (variant & SHADER_AS_IT_IS) != 0;
        const gboolean clear = (variant & SHADER_CLEAR_BACKGROUND) != 0;
        const gchar* tail = as_it_is ? fragment_main_tail_as_it_is
                            : clear  ? fragment_main_tail_over_clear
                                     : fragment_main_tail;
        gchar* vertex = g_strconcat(vertex_head, warped ? vertex_warped : vertex_flat, vertex_tail, NULL);
        gchar* fragment = g_strconcat(fragment_header, colour ? VEXA_GL_BACKGROUND_COLOUR_GLSL : VEXA_GL_BACKGROUND_GLSL,
                                      fragment_declarations, yuy2 ? fragment_sample_yuy2 : fragment_sample_rgba,
                                      keyed ? vexa_gl_key_glsl() : "",
                                      warped ? fragment_keystone_declarations : fragment_flat_declarations,
                                      fragment_main_open, warped ? fragment_keystone : fragment_no_keystone,
                                      fragment_main_head, keyed ? (yuy2 ? fragment_key_yuy2 : fragment_key) : "", tail,
                                      NULL);
        priv->shaders[variant] = vexa_gl_shader_new_with_vertex(context, GST_ELEMENT(self), vertex, fragment);
        g_free(vertex);
        g_free(fragment);
        GST_INFO_OBJECT(self, "pass%s%s%s%s%s%s %s", yuy2 ? " converting YUY2" : "", keyed ? " keying" : "",
                        warped ? " warping" : "", colour ? " over a colour" : "", clear ? " (transparent)" : "",
                        as_it_is ? " as it is" : "", priv->shaders[variant] ? "ready" : "failed");
    }
    return priv->shaders[variant];
}

static gboolean render(GstGLFilter* filter, GstGLMemory* in_tex, gpointer user_data)
{
    RenderData* data = user_data;
    GstVexaGLTransformation* self = data->self;
    GstVexaGLTransformationPrivate* priv = PRIV(self);
    GstGLContext* context = GST_GL_BASE_FILTER(filter)->context;
    const GstGLFuncs* gl = context->gl_vtable;

    VexaGlPlacement placement;
    memset(&placement, 0, sizeof(placement)); /* compared whole, padding included */
    placement.in_width = data->in_w;
    placement.in_height = data->in_h;
    GST_OBJECT_LOCK(self);
    cropped_size(priv, data->in_w, data->in_h, &placement.left, &placement.top, &placement.width, &placement.height);
    vexa_orientation_from_method(priv->method, &placement.rotate, &placement.flip);
    if (priv->drawn_method != priv->method) {
        GST_INFO_OBJECT(self, "drawing with orientation %d", priv->method);
    }
    priv->drawn_method = priv->method;
    placement.translation_x = priv->translation_x;
    placement.translation_y = priv->translation_y;
    placement.scale_x = priv->scale_x;
    placement.scale_y = priv->scale_y;
    const VexaGlKey key = priv->key;
    VexaGlKeystone keystone = priv->keystone;
    keystone.given = NULL; /* not read here; the element's own copy may go at any time */
    const gboolean yuy2 = priv->yuy2_input;
    const gboolean opaque = !key.on && (yuy2 || priv->opaque_input);
    const gboolean key_stage = GST_IS_VEXA_GL_CHROMA_KEY(self);
    const VexaGlYuvConversion yuv = priv->yuv;
    GST_OBJECT_UNLOCK(self);

    placement.warped = keystone.on;
    if (keystone.on) {
        memcpy(placement.warp, keystone.matrix, sizeof(placement.warp));
    }
    if (!priv->placed || memcmp(&placement, &priv->placement, sizeof(placement)) != 0) {
        priv->placement = placement;
        priv->placed = TRUE;
        picture_map_of(&placement, priv->to_picture, priv->picture_rect);
    }

    /* A background of one colour gets a pass without the checker and the picture: the software
     * renderer would fetch the picture's texel for every pixel whatever the background is. */
    const gint background = vexa_gl_background_get_background(&priv->background);
    const gboolean clear = vexa_gl_background_is_clear(&priv->background);
    const gint variant = (key.on ? SHADER_KEY : 0) | (keystone.on ? SHADER_KEYSTONE : 0)
                         | (vexa_gl_background_is_colour(&priv->background) ? SHADER_COLOUR_BACKGROUND : 0)
                         | (yuy2 ? SHADER_YUY2 : 0);
    const gboolean over_nothing = key_stage && background == VEXA_GL_BACKGROUND_TRANSPARENT;
    const gint tail = opaque || over_nothing ? SHADER_AS_IT_IS : clear ? SHADER_CLEAR_BACKGROUND : 0;
    GstGLShader* shader = variant_shader(self, context, variant | tail);
    if (!shader) {
        return FALSE; /* never a keyed or warped picture shown without */
    }
    gst_gl_shader_use(shader);
    gl->Disable(GL_BLEND);
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, gst_gl_memory_get_texture_id(in_tex));
    gst_gl_shader_set_uniform_1i(shader, "tex", 0);
    gst_gl_shader_set_uniform_matrix_3fv(shader, "to_picture", 1, FALSE, priv->to_picture);
    gst_gl_shader_set_uniform_4fv(shader, "picture_rect", 1, priv->picture_rect);
    vexa_gl_background_apply(&priv->background, context, shader, 1, data->out_w, data->out_h);
    if (key.on) {
        vexa_gl_key_apply(&key, shader);
    }
    if (keystone.on) {
        gst_gl_shader_set_uniform_4fv(shader, "keystone_rect", 1, keystone.rect);
    }
    if (yuy2) {
        const gboolean luminance_alpha = in_tex->tex_format == GST_GL_LUMINANCE_ALPHA;
        const gfloat w = (gfloat)data->in_w;
        gst_gl_shader_set_uniform_4f(shader, "yuy2_step", 0.5f * w, 2.0f / w, 0.5f / w, 1.0f / w);
        gst_gl_shader_set_uniform_2f(shader, "yuy2_chroma", luminance_alpha ? 0.0f : 1.0f, luminance_alpha ? 1.0f : 0.0f);
        gst_gl_shader_set_uniform_3fv(shader, "yuv_offset", 1, yuv.offset);
        gst_gl_shader_set_uniform_matrix_3fv(shader, "yuv_matrix", 1, FALSE, yuv.matrix);
    }
    vexa_gl_filter_draw(filter, shader);
    gl->ActiveTexture(GL_TEXTURE0);
    return TRUE;
}

static gboolean gst_vexa_gl_transformation_filter_texture(GstGLFilter* filter, GstGLMemory* in_tex,
                                                          GstGLMemory* out_tex)
{
    GstVexaGLTransformationPrivate* priv = PRIV(GST_VEXA_GL_TRANSFORMATION(filter));
    if (!priv->shaders[0]) {
        return FALSE;
    }
    GST_OBJECT_LOCK(filter);
    const gboolean yuy2_output = priv->yuy2_output;
    GST_OBJECT_UNLOCK(filter);
    if (yuy2_output) {
        /* The chroma-key stage drawing before its output is RGBA again (a key set between two
         * pictures): this picture leaves as it came, as the ones before it did. */
        gst_gl_memory_copy_into(in_tex, gst_gl_memory_get_texture_id(out_tex), GST_GL_TEXTURE_TARGET_2D,
                                out_tex->tex_format, gst_gl_memory_get_texture_width(out_tex),
                                gst_gl_memory_get_texture_height(out_tex));
        return TRUE;
    }
    RenderData data = {
        GST_VEXA_GL_TRANSFORMATION(filter),
        GST_VIDEO_INFO_WIDTH(&filter->in_info),
        GST_VIDEO_INFO_HEIGHT(&filter->in_info),
        GST_VIDEO_INFO_WIDTH(&filter->out_info),
        GST_VIDEO_INFO_HEIGHT(&filter->out_info),
    };
    return gst_gl_filter_render_to_target(filter, in_tex, out_tex, render, &data);
}

/* The orientation stage: the picture drawn as every transformation's, then marked with the
 * orientation it was drawn with. */
static gboolean gst_vexa_transformation_filter(GstGLFilter* filter, GstBuffer* inbuf, GstBuffer* outbuf)
{
    if (!gst_gl_filter_filter_texture(filter, inbuf, outbuf)) {
        return FALSE;
    }
    GstVexaGLTransformationPrivate* priv = PRIV(GST_VEXA_GL_TRANSFORMATION(filter));
    GST_OBJECT_LOCK(filter);
    const gint drawn = priv->drawn_method;
    GST_OBJECT_UNLOCK(filter);
    vexa_orientation_meta_set(outbuf, drawn);
    return TRUE;
}

gboolean lumi_register_vexatransformation(GstPlugin* plugin)
{
    return gst_element_register(plugin, "vexagltransformation", GST_RANK_NONE, GST_TYPE_VEXA_GL_TRANSFORMATION)
           && gst_element_register(plugin, "vexatransformation", GST_RANK_NONE, GST_TYPE_VEXA_TRANSFORMATION)
           && gst_element_register(plugin, "vexaglchromakey", GST_RANK_NONE, GST_TYPE_VEXA_GL_CHROMA_KEY);
}
