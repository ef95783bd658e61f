/* Background settings and GL painting shared by vexaglvideomixer and vexagltransformation. */
#include "vexaglbackground.h"

#include <gst/app/gstappsink.h>
#include <gst/gl/gstglfuncs.h>
#include <gst/video/video.h>
#include <string.h>

/* Holds one background choice per element behind a mutex and turns it into shader uniforms when a
   picture is drawn. Setters may run on another thread: they store the value, the colour or a
   freshly decoded picture, and the next vexa_gl_background_apply on the GL thread uploads that
   picture and reads the rest. The texture name is created, used and deleted only in the two
   functions that are given a GL context. The remaining functions build shaders, draw the filter
   quad and move a stage between passing through and drawing: a request is stored under the object
   lock, answered for in caps negotiation, then taken on the streaming thread. */
GST_DEBUG_CATEGORY_STATIC(vexa_gl_background_debug);
#define GST_CAT_DEFAULT vexa_gl_background_debug

/* The decoder runs on the thread that sets the picture, so this is also the longest that thread
   waits for a first frame. */
#define IMAGE_DECODE_TIMEOUT (5 * GST_SECOND)

/* The thresholds 1.5 and 0.5 sit between the mode values, so float rounding cannot pick the wrong
   branch. The checker has cells of 8 output pixels: at 640 wide, uv.x 0.05 is pixel 32, cell 4;
   with cell.y 0 the sum is even and the shade is 0.4, one cell further it is 0.6. The text sets no
   float precision, so an ES fragment shader must declare one before it. */
const gchar* VEXA_GL_BACKGROUND_GLSL =
    "uniform float bg_mode;\n" /* 0 colour, 1 checker, 2 picture */
    "uniform vec4 bg_color;\n"
    "uniform sampler2D bg_tex;\n"
    "uniform vec2 bg_size;\n"
    "vec4 vexa_background(vec2 uv)\n"
    "{\n"
    "  if (bg_mode > 1.5)\n"
    "    return texture2D(bg_tex, uv);\n"
    "  if (bg_mode > 0.5) {\n"
    "    vec2 cell = floor(uv * bg_size / 8.0);\n"
    "    float shade = mod(cell.x + cell.y, 2.0) < 1.0 ? 0.4 : 0.6;\n"
    "    return vec4(shade, shade, shade, 1.0);\n"
    "  }\n"
    "  return bg_color;\n"
    "}\n";

/* Keeps the function name and signature of the full snippet, so a fragment text can be joined to
   either one. A shader built with it cannot show values 0 and 7, so the choice has to follow
   vexa_gl_background_is_colour when the background changes. */
const gchar* VEXA_GL_BACKGROUND_COLOUR_GLSL =
    "uniform vec4 bg_color;\n"
    "vec4 vexa_background(vec2 uv)\n"
    "{\n"
    "  return bg_color;\n"
    "}\n";

/* TRUE for values 1 to 6. A picture background counts as not a colour even while no texture is
   loaded and it paints black. */
gboolean vexa_gl_background_is_colour(VexaGlBackground* bg)
{
    g_mutex_lock(&bg->lock);
    const gboolean colour = bg->value != 0 && bg->value != VEXA_GL_BACKGROUND_IMAGE;
    g_mutex_unlock(&bg->lock);
    return colour;
}

/* The custom alpha counts only while value 6 is selected; an alpha of 0 stored under another
   background changes nothing here. */
gboolean vexa_gl_background_is_clear(VexaGlBackground* bg)
{
    g_mutex_lock(&bg->lock);
    const gboolean clear = bg->value == VEXA_GL_BACKGROUND_TRANSPARENT
                           || (bg->value == VEXA_GL_BACKGROUND_CUSTOM && bg->custom[3] <= 0.0);
    g_mutex_unlock(&bg->lock);
    return clear;
}

/* Runs for every background that is initialised, from whichever element comes first, so the
   once-guard keeps the category from being registered twice or used half made by another thread. */
static void ensure_debug(void)
{
    static gsize done = 0;
    if (g_once_init_enter(&done)) {
        GST_DEBUG_CATEGORY_INIT(vexa_gl_background_debug, "vexaglbackground", 0, "GL backgrounds");
        g_once_init_leave(&done, 1);
    }
}

/* Must run before any other call on the struct, since they lock the mutex made here. The custom
   colour starts as opaque black. */
void vexa_gl_background_init(VexaGlBackground* bg, gint default_value)
{
    ensure_debug();
    g_mutex_init(&bg->lock);
    bg->value = default_value;
    bg->custom[0] = bg->custom[1] = bg->custom[2] = 0.0;
    bg->custom[3] = 1.0;
    bg->image_path = NULL;
    bg->pending_pixels = NULL;
    bg->pending_width = bg->pending_height = 0;
    bg->image_changed = FALSE;
    bg->texture = 0;
}

/* Takes no lock and destroys the mutex, so no other thread may still be using the struct. The
   texture is not deleted here because that needs a GL context; vexa_gl_background_gl_release does
   it and has to come first. */
void vexa_gl_background_clear(VexaGlBackground* bg)
{
    g_free(bg->image_path);
    bg->image_path = NULL;
    if (bg->pending_pixels) {
        g_bytes_unref(bg->pending_pixels);
        bg->pending_pixels = NULL;
    }
    g_mutex_clear(&bg->lock);
}

/* The ids are the caller's own: its set_property and get_property have to route them to the
   setters and getters below. The flags let all three change while the pipeline plays, which is why
   the struct has a lock. */
void vexa_gl_background_install_properties(GObjectClass* klass, guint prop_background, guint prop_custom_colors,
                                           guint prop_background_image, gint default_value)
{
    const GParamFlags flags = G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS;
    g_object_class_install_property(
        klass, prop_background,
        g_param_spec_int("background", "Background",
                         "Background where no picture is: 0 checker, 1 black, 2 white, 3 transparent, 4 grey, "
                         "5 key green, 6 custom-colors, 7 background-image",
                         0, VEXA_GL_BACKGROUND_MAX, default_value, flags));
    g_object_class_install_property(
        klass, prop_custom_colors,
        g_param_spec_boxed("custom-colors", "Custom colours",
                           "Colour of background 6: structure \"custom-colors\" with red, green, blue, alpha "
                           "from 0 to 1",
                           GST_TYPE_STRUCTURE, flags));
    g_object_class_install_property(
        klass, prop_background_image,
        g_param_spec_string("background-image", "Background image",
                            "Picture file shown by background 7, stretched over the output", NULL, flags));
}

void vexa_gl_background_set_background(VexaGlBackground* bg, gint value)
{
    g_mutex_lock(&bg->lock);
    /* Out-of-range values go to the nearest end: -1 becomes 0 and 9 becomes 7. */
    bg->value = CLAMP(value, 0, VEXA_GL_BACKGROUND_MAX);
    g_mutex_unlock(&bg->lock);
}

gint vexa_gl_background_get_background(VexaGlBackground* bg)
{
    g_mutex_lock(&bg->lock);
    const gint value = bg->value;
    g_mutex_unlock(&bg->lock);
    return value;
}

/* Reads one colour field as double, float or int and limits it to 0..1, so an int 255 ends as 1.0
   rather than being scaled. A missing field or another type returns FALSE and leaves *out
   unwritten. */
static gboolean read_component(const GstStructure* s, const gchar* name, gdouble* out)
{
    const GValue* v = gst_structure_get_value(s, name);
    if (!v) {
        return FALSE;
    }
    if (G_VALUE_HOLDS_DOUBLE(v)) {
        *out = g_value_get_double(v);
    } else if (G_VALUE_HOLDS_FLOAT(v)) {
        *out = g_value_get_float(v);
    } else if (G_VALUE_HOLDS_INT(v)) {
        *out = g_value_get_int(v);
    } else {
        return FALSE;
    }
    *out = CLAMP(*out, 0.0, 1.0);
    return TRUE;
}

void vexa_gl_background_set_custom_colors(VexaGlBackground* bg, const GstStructure* colors)
{
    static const gchar* names[4] = {"red", "green", "blue", "alpha"};
    if (!colors) {
        return;
    }
    /* One lock covers all four components, so a picture is never painted with half of a new
       colour. Setting only red=1.0 on the initial colour gives 1, 0, 0, 1. */
    g_mutex_lock(&bg->lock);
    for (int i = 0; i < 4; i++) {
        gdouble component;
        if (read_component(colors, names[i], &component)) {
            bg->custom[i] = component;
        }
    }
    g_mutex_unlock(&bg->lock);
}

/* Returns a new structure with all four fields, whichever were set; the caller owns it. */
GstStructure* vexa_gl_background_get_custom_colors(VexaGlBackground* bg)
{
    g_mutex_lock(&bg->lock);
    GstStructure* s = gst_structure_new("custom-colors", "red", G_TYPE_DOUBLE, bg->custom[0], "green",
                                        G_TYPE_DOUBLE, bg->custom[1], "blue", G_TYPE_DOUBLE, bg->custom[2],
                                        "alpha", G_TYPE_DOUBLE, bg->custom[3], NULL);
    g_mutex_unlock(&bg->lock);
    return s;
}

/* Decodes a picture file into tightly packed RGBA rows. */
static GBytes* decode_rgba(GstObject* owner, const gchar* path, gint* width, gint* height)
{
    GError* error = NULL;
    GstElement* pipeline = gst_parse_launch(
        "filesrc name=src ! decodebin ! videoconvert ! video/x-raw,format=RGBA ! appsink name=sink sync=false",
        &error);
    if (!pipeline) {
        GST_WARNING_OBJECT(owner, "cannot build the picture decoder: %s", error ? error->message : "?");
        g_clear_error(&error);
        return NULL;
    }
    /* gst_parse_launch can return a pipeline and still set an error for a problem it could recover
       from. */
    g_clear_error(&error);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(src, "location", path, NULL); /* the path is a property, never pipeline text */

    GBytes* pixels = NULL;
    /* PAUSED is enough: the sink prerolls with the first frame, and nothing has to play. The bus
       is not read, so a decoding error shows only as a missing sample, at end of stream or when
       the timeout runs out. */
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), IMAGE_DECODE_TIMEOUT);
    if (sample) {
        GstVideoInfo info;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
            && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            const gint w = GST_VIDEO_INFO_WIDTH(&info);
            const gint h = GST_VIDEO_INFO_HEIGHT(&info);
            const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            const guint8* data = GST_VIDEO_FRAME_PLANE_DATA(&frame, 0);
            /* The casts to gsize make the products wide before they are multiplied, so large
               pictures do not overflow gint. */
            guint8* packed = g_malloc((gsize)w * h * 4);
            for (gint row = 0; row < h; row++) {
                /* A decoded row may be longer than its pixels. With w = 3, 12 bytes are copied
                   from each row while the source moves on by its stride. */
                memcpy(packed + (gsize)row * w * 4, data + (gsize)row * stride, (gsize)w * 4);
            }
            gst_video_frame_unmap(&frame);
            /* The bytes object takes over the packed buffer and frees it with its last reference. */
            pixels = g_bytes_new_take(packed, (gsize)w * h * 4);
            *width = w;
            *height = h;
        }
        gst_sample_unref(sample);
    }
    if (!pixels) {
        GST_WARNING_OBJECT(owner, "cannot decode background picture \"%s\"", path);
    }
    /* An element must be back in the NULL state before its last reference goes. The two lookups by
       name returned references of their own, released here as well. */
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return pixels;
}

void vexa_gl_background_set_image(VexaGlBackground* bg, GstObject* owner, const gchar* path)
{
    gint width = 0;
    gint height = 0;
    /* Decoding happens before the lock is taken, so drawing does not wait on it. A NULL or empty
       path skips decoding and leaves pixels NULL. */
    GBytes* pixels = (path && *path) ? decode_rgba(owner, path, &width, &height) : NULL;
    g_mutex_lock(&bg->lock);
    g_free(bg->image_path);
    /* The path is stored even when decoding failed, so the property reads back as it was set. */
    bg->image_path = g_strdup(path);
    if (bg->pending_pixels) {
        /* A picture replaced before any draw took it is dropped here without ever being uploaded. */
        g_bytes_unref(bg->pending_pixels);
    }
    bg->pending_pixels = pixels;
    bg->pending_width = width;
    bg->pending_height = height;
    /* Set even without pixels, so that the next apply deletes the texture of the previous picture. */
    bg->image_changed = TRUE;
    g_mutex_unlock(&bg->lock);
}

gchar* vexa_gl_background_get_image(VexaGlBackground* bg)
{
    g_mutex_lock(&bg->lock);
    gchar* path = g_strdup(bg->image_path);
    g_mutex_unlock(&bg->lock);
    return path;
}

/* The table is indexed by the background value, so its order must match the numbering in the
   header. Key green comes out as about 0, 0.694, 0.251. Values outside the table, other than the
   custom one, give black. */
static void fixed_colour(gint value, const gdouble* custom, gfloat out[4])
{
    static const gfloat table[6][4] = {
        {0.0f, 0.0f, 0.0f, 1.0f},               /* 0 checker (painted by the shader) */
        {0.0f, 0.0f, 0.0f, 1.0f},               /* 1 black */
        {1.0f, 1.0f, 1.0f, 1.0f},               /* 2 white */
        {0.0f, 0.0f, 0.0f, 0.0f},               /* 3 transparent */
        {0.5f, 0.5f, 0.5f, 1.0f},               /* 4 grey */
        {0.0f, 177.0f / 255, 64.0f / 255, 1.0f} /* 5 key green */
    };
    if (value == VEXA_GL_BACKGROUND_CUSTOM) {
        for (int i = 0; i < 4; i++) {
            out[i] = (gfloat)custom[i];
        }
    } else if (value >= 0 && value < 6) {
        memcpy(out, table[value], sizeof(table[value]));
    } else {
        memcpy(out, table[1], sizeof(table[1]));
    }
}

void vexa_gl_background_apply(VexaGlBackground* bg, GstGLContext* context, GstGLShader* shader, guint unit,
                              gint out_width, gint out_height)
{
    const GstGLFuncs* gl = context->gl_vtable;
    gfloat colour[4];
    gfloat mode = 0.0f;

    /* Every texture call below works on the background's own unit. */
    gl->ActiveTexture(GL_TEXTURE0 + unit);
    g_mutex_lock(&bg->lock);
    if (bg->image_changed) {
        /* The old texture goes whether or not a new picture waits, which is how clearing the path
           or a failed decode removes the former picture. */
        if (bg->texture) {
            gl->DeleteTextures(1, &bg->texture);
            bg->texture = 0;
        }
        if (bg->pending_pixels) {
            gl->GenTextures(1, &bg->texture);
            gl->BindTexture(GL_TEXTURE_2D, bg->texture);
            /* The default minifying filter needs mipmaps, and none are made; without this the
               texture would be incomplete and could not be sampled. */
            gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            /* Keeps linear filtering from blending in the opposite border, and GLES2 requires it
               for sizes that are not powers of two. */
            gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            /* Rows are w * 4 bytes without padding, a multiple of 4 for any width, so this
               alignment matches the packed data. */
            gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bg->pending_width, bg->pending_height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, g_bytes_get_data(bg->pending_pixels, NULL));
            g_bytes_unref(bg->pending_pixels);
            bg->pending_pixels = NULL;
        }
        bg->image_changed = FALSE;
    }
    const gint value = bg->value;
    if (value == VEXA_GL_BACKGROUND_IMAGE && bg->texture) {
        mode = 2.0f;
    } else if (value == 0) {
        mode = 1.0f;
    }
    /* A picture background passes 1 here, so while there is no texture the mode stays 0 and the
       shader paints black. */
    fixed_colour(value == VEXA_GL_BACKGROUND_IMAGE ? 1 : value, bg->custom, colour);
    const guint texture = bg->texture;
    g_mutex_unlock(&bg->lock);

    gst_gl_shader_set_uniform_1f(shader, "bg_mode", mode);
    gst_gl_shader_set_uniform_4f(shader, "bg_color", colour[0], colour[1], colour[2], colour[3]);
    gst_gl_shader_set_uniform_2f(shader, "bg_size", (gfloat)out_width, (gfloat)out_height);
    /* The unit chosen at the top is still active and stays so on return; a caller that binds
       textures afterwards must select its own unit first. */
    gl->BindTexture(GL_TEXTURE_2D, texture);
    gst_gl_shader_set_uniform_1i(shader, "bg_tex", (gint)unit);
}

/* Needs the context current on this thread. The name is zeroed after deletion, so a second call
   does nothing. */
void vexa_gl_background_gl_release(VexaGlBackground* bg, GstGLContext* context)
{
    g_mutex_lock(&bg->lock);
    if (bg->texture) {
        context->gl_vtable->DeleteTextures(1, &bg->texture);
        bg->texture = 0;
        /* A later GL start uploads the picture again. */
        if (bg->image_path && !bg->pending_pixels) {
            bg->image_changed = TRUE;
        }
    }
    g_mutex_unlock(&bg->lock);
}

GstGLShader* vexa_gl_shader_new(GstGLContext* context, GstElement* owner, const gchar* fragment)
{
    return vexa_gl_shader_new_with_vertex(context, owner, NULL, fragment);
}

GstGLShader* vexa_gl_shader_new_with_vertex(GstGLContext* context, GstElement* owner, const gchar* vertex,
                                            const gchar* fragment)
{
    GError* error = NULL;
    /* The shader texts carry no #version line, so they have to be valid both as ES and as
       compatibility GLSL. */
    const GstGLSLProfile profile = GST_GLSL_PROFILE_ES | GST_GLSL_PROFILE_COMPATIBILITY;
    GstGLShader* shader = gst_gl_shader_new_link_with_stages(
        context, &error,
        vertex ? gst_glsl_stage_new_with_string(context, GL_VERTEX_SHADER, GST_GLSL_VERSION_NONE, profile, vertex)
               : gst_glsl_stage_new_default_vertex(context),
        gst_glsl_stage_new_with_string(context, GL_FRAGMENT_SHADER, GST_GLSL_VERSION_NONE, profile, fragment), NULL);
    if (!shader) {
        /* This also posts an error message on the element's bus, so the application sees a failed
           shader as an element error. On success the caller owns the returned shader. */
        GST_ELEMENT_ERROR(owner, RESOURCE, NOT_FOUND, ("Failed to build the shader"),
                          ("%s", error ? error->message : "unknown error"));
        g_clear_error(&error);
        return NULL;
    }
    return shader;
}

/* Attribute locations belong to a linked shader, so they are looked up for each draw; a filter may
   then draw with several shaders in turn. The shader must already be in use. */
void vexa_gl_filter_draw(GstGLFilter* filter, GstGLShader* shader)
{
    filter->draw_attr_position_loc = gst_gl_shader_get_attribute_location(shader, "a_position");
    filter->draw_attr_texture_loc = gst_gl_shader_get_attribute_location(shader, "a_texcoord");
    gst_gl_filter_draw_fullscreen_quad(filter);
}

/* Only width and height are compared. A difference in format or frame rate still gives TRUE. */
gboolean vexa_gl_caps_keep_size(GstCaps* incaps, GstCaps* outcaps, GstVideoInfo* in, GstVideoInfo* out)
{
    return gst_video_info_from_caps(in, incaps) && gst_video_info_from_caps(out, outcaps)
           && GST_VIDEO_INFO_WIDTH(in) == GST_VIDEO_INFO_WIDTH(out)
           && GST_VIDEO_INFO_HEIGHT(in) == GST_VIDEO_INFO_HEIGHT(out);
}

/* A later request replaces one not yet taken. The pending state is checked too, because a stage on
   its way to PAUSED may already receive pictures. */
void vexa_gl_pass_switch_ask(GstBaseTransform* trans, VexaGlPassSwitch* sw, gboolean pass)
{
    GST_OBJECT_LOCK(trans);
    /* No picture can be on its way before the stage is paused. */
    const gboolean streaming = GST_STATE(trans) >= GST_STATE_PAUSED || GST_STATE_PENDING(trans) >= GST_STATE_PAUSED;
    sw->asked = streaming ? (pass ? 1 : 0) : -1;
    GST_OBJECT_UNLOCK(trans);
    if (!streaming) {
        /* Called after unlocking, because the base class takes the object lock itself and that
           lock is not recursive. */
        gst_base_transform_set_passthrough(trans, pass);
    }
}

gboolean vexa_gl_pass_switch_passes(GstBaseTransform* trans, VexaGlPassSwitch* sw)
{
    GST_OBJECT_LOCK(trans);
    const gint asked = sw->asked;
    GST_OBJECT_UNLOCK(trans);
    /* A waiting request outranks the current flag, so callers compare with where the stage is
       heading. */
    return asked >= 0 ? asked != 0 : gst_base_transform_is_passthrough(trans);
}

void vexa_gl_pass_switch_take(GstBaseTransform* trans, VexaGlPassSwitch* sw)
{
    GST_OBJECT_LOCK(trans);
    const gint asked = sw->asked;
    /* Read and reset in one locked section, so each request is taken once and one arriving later
       waits for the next picture. */
    sw->asked = -1;
    GST_OBJECT_UNLOCK(trans);
    /* Requests can cancel out: a passing stage asked to draw, then to pass again before a picture
       came, ends with asked = 1 and the flag already set, so nothing is renegotiated. */
    if (asked < 0 || (asked != 0) == gst_base_transform_is_passthrough(trans)) {
        return;
    }
    gst_base_transform_set_passthrough(trans, asked != 0);
    if (!asked) {
        /* The base class's check that follows allocates the GL output before this picture. */
        gst_base_transform_reconfigure_src(trans);
    }
    GST_DEBUG_OBJECT(trans, "%s", asked ? "passing pictures through" : "drawing");
}

GstCaps* vexa_gl_pass_switch_transform_caps(GstBaseTransform* trans, VexaGlPassSwitch* sw, GstPadDirection direction,
                                            GstCaps* caps, GstCaps* filter,
                                            GstCaps* (*parent_transform_caps)(GstBaseTransform*, GstPadDirection,
                                                                              GstCaps*, GstCaps*))
{
    const gboolean passes = vexa_gl_pass_switch_passes(trans, sw);
    /* With no change on the way, the parent's answer already fits. Otherwise the caps are worked
       out below for the mode to come, and the caller owns the result. */
    if (passes == gst_base_transform_is_passthrough(trans)) {
        return parent_transform_caps(trans, direction, caps, filter);
    }
    GstCaps* result;
    if (passes) {
        result = gst_caps_ref(caps);
    } else {
        /* The filter is held back until the GL memory feature has been added; applied earlier, it
           could remove entries that match only with that feature. */
        result = GST_GL_FILTER_GET_CLASS(trans)->transform_internal_caps(GST_GL_FILTER(trans), direction, caps, NULL);
        result = gst_caps_make_writable(result);
        for (guint i = 0; i < gst_caps_get_size(result); i++) {
            GstCapsFeatures* features = gst_caps_get_features(result, i);
            if (!gst_caps_features_is_any(features)
                && !gst_caps_features_contains(features, GST_CAPS_FEATURE_MEMORY_GL_MEMORY)) {
                gst_caps_features_add(features, GST_CAPS_FEATURE_MEMORY_GL_MEMORY);
            }
        }
    }
    if (filter) {
        /* With the filter first, the result keeps the filter's order of preference. */
        GstCaps* filtered = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = filtered;
    }
    return result;
}
