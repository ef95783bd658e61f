/* Background settings shared by the OpenGL mixer and the transformation element: the
 * "background" value (0 to 7), the "custom-colors" structure and the "background-image"
 * file, with the GL texture of that image and the GLSL that paints the chosen background.
 *
 * Background values:
 *   0 checker   1 black   2 white   3 transparent   4 grey   5 key green
 *   6 the colour of "custom-colors"   7 the picture of "background-image" (black until loaded)
 */
#pragma once

#include <gst/gl/gl.h>
#include <gst/gst.h>
#include <gst/video/video.h>

G_BEGIN_DECLS

#define VEXA_GL_BACKGROUND_MAX 7
#define VEXA_GL_BACKGROUND_TRANSPARENT 3
#define VEXA_GL_BACKGROUND_CUSTOM 6
#define VEXA_GL_BACKGROUND_IMAGE 7

typedef struct {
    GMutex lock;
    gint value;
    gdouble custom[4]; /* red, green, blue, alpha in 0..1 */
    gchar* image_path;
    /* Decoded picture waiting for upload on the GL thread. */
    GBytes* pending_pixels;
    gint pending_width;
    gint pending_height;
    gboolean image_changed;
    /* GL thread only. */
    guint texture;
} VexaGlBackground;

void vexa_gl_background_init(VexaGlBackground* bg, gint default_value);
void vexa_gl_background_clear(VexaGlBackground* bg);

/* Installs "background", "custom-colors" and "background-image" with the given ids. */
void vexa_gl_background_install_properties(GObjectClass* klass, guint prop_background, guint prop_custom_colors,
                                           guint prop_background_image, gint default_value);
void vexa_gl_background_set_background(VexaGlBackground* bg, gint value);
gint vexa_gl_background_get_background(VexaGlBackground* bg);
/* Accepts a "custom-colors" structure with double (or float) fields red, green, blue, alpha;
 * a missing field keeps its value. NULL keeps everything. */
void vexa_gl_background_set_custom_colors(VexaGlBackground* bg, const GstStructure* colors);
GstStructure* vexa_gl_background_get_custom_colors(VexaGlBackground* bg);
/* Decodes the picture at once (on the caller's thread); an unreadable file leaves the
 * background black and is reported through the element's log. */
void vexa_gl_background_set_image(VexaGlBackground* bg, GstObject* owner, const gchar* path);
gchar* vexa_gl_background_get_image(VexaGlBackground* bg);

/* GL thread: uploads a newly decoded picture, then fills the uniforms of the background
 * snippet (VEXA_GL_BACKGROUND_GLSL) of a shader in use, binding the picture to `unit`. */
void vexa_gl_background_apply(VexaGlBackground* bg, GstGLContext* context, GstGLShader* shader, guint unit,
                              gint out_width, gint out_height);
void vexa_gl_background_gl_release(VexaGlBackground* bg, GstGLContext* context);

/* GLSL: uniforms bg_mode, bg_color, bg_tex, bg_size and vec4 vexa_background(vec2 uv), which
 * returns the straight-alpha background colour at a texture coordinate of the output. */
extern const gchar* VEXA_GL_BACKGROUND_GLSL;
/* The same function for a background of one colour only (no checker, no picture): a pass that
 * knows its background is a colour builds with this one, which leaves out the checker's
 * arithmetic and the picture's texture fetch (the software renderer runs both sides of a branch
 * on every pixel). vexa_gl_background_apply sets its uniform too. */
extern const gchar* VEXA_GL_BACKGROUND_COLOUR_GLSL;
/* The background is one colour (neither the checker nor a picture). */
gboolean vexa_gl_background_is_colour(VexaGlBackground* bg);
/* The background is one wholly transparent colour (transparent, or custom with alpha 0). */
gboolean vexa_gl_background_is_clear(VexaGlBackground* bg);

/* Compiles the default vertex stage with a fragment text; NULL with a log line on failure. */
GstGLShader* vexa_gl_shader_new(GstGLContext* context, GstElement* owner, const gchar* fragment);
/* The same with a vertex text of its own (NULL: the default vertex stage), which takes the
 * attributes a_position and a_texcoord as the default one does. */
GstGLShader* vexa_gl_shader_new_with_vertex(GstGLContext* context, GstElement* owner, const gchar* vertex,
                                            const gchar* fragment);
/* Draws the filter's full-screen quad with `shader` (attributes a_position, a_texcoord). */
void vexa_gl_filter_draw(GstGLFilter* filter, GstGLShader* shader);
/* Reads the video info of both caps into in and out; TRUE when both read and the output keeps
 * the input's width and height (a stage that would change nothing may then pass through). */
gboolean vexa_gl_caps_keep_size(GstCaps* incaps, GstCaps* outcaps, GstVideoInfo* in, GstVideoInfo* out);

/* A GL stage's switch between passing its pictures through and drawing them, made on the
 * streaming thread. The base class reads its pass-through flag several times per picture (at
 * its reconfiguration check, when it allocates the output, when it chooses to draw): switched
 * from another thread in between, a picture was drawn into output allocated while passing
 * through (not GL memory) and the stream stopped. Another thread asks (vexa_gl_pass_switch_ask);
 * the stage's submit_input_buffer takes the request before chaining up
 * (vexa_gl_pass_switch_take), which asks for the stage's GL output again when it starts
 * drawing; its set_caps, deciding anew, forgets a request (asked = -1) in the same locked section
 * where it reads what it decides from. */
typedef struct {
    gint asked; /* -1 nothing asked, else the pass-through asked for (the stage's object lock) */
} VexaGlPassSwitch;

#define VEXA_GL_PASS_SWITCH_INIT {-1}

/* Asks for the pass-through (a stage not streaming yet switches at once). */
void vexa_gl_pass_switch_ask(GstBaseTransform* trans, VexaGlPassSwitch* sw, gboolean pass);
/* The pass-through the stage has or was asked for (not under the object lock). */
gboolean vexa_gl_pass_switch_passes(GstBaseTransform* trans, VexaGlPassSwitch* sw);
/* Streaming thread, before the base class's submit_input_buffer. */
void vexa_gl_pass_switch_take(GstBaseTransform* trans, VexaGlPassSwitch* sw);
/* The stage's transform_caps: the GL filter's answers the caps as they are while passing
 * through, but the elements in front negotiate before the stage's next picture takes a switch
 * asked for, so a stage asked to switch answers as it will be. */
GstCaps* vexa_gl_pass_switch_transform_caps(GstBaseTransform* trans, VexaGlPassSwitch* sw, GstPadDirection direction,
                                            GstCaps* caps, GstCaps* filter,
                                            GstCaps* (*parent_transform_caps)(GstBaseTransform*, GstPadDirection,
                                                                              GstCaps*, GstCaps*));

G_END_DECLS
