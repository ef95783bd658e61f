/* Colour keying inside another GL element's pass (vexagltransformation's "chroma-key"). */
#pragma once

#include <gst/gl/gl.h>

G_BEGIN_DECLS

/* A key setting: the key colour in CIELAB and the rule's levels, read from a structure with the
 * fields of the chroma-key stage's "uniforms" ("cb_chromakey_lab_l", "cb_chromakey_lab_a",
 * "cb_chromakey_lab_b", "cb_chromakeysimilarity_min", "cb_chromakeysimilarity_max",
 * "cb_chromakeysmoothstep", "cb_chromakeycolorspill", all floats). */
typedef struct {
    gboolean on;
    gfloat lab[3];
    gfloat similarity_min, similarity_max, smooth_step, spill;
} VexaGlKey;

/* TRUE and `key` filled when the structure carries every field as a float; FALSE (key off)
 * for NULL or a structure that lacks one. */
gboolean vexa_gl_key_from_structure(const GstStructure* structure, VexaGlKey* key);
/* The structure of a setting (NULL when off), for reading the property back. */
GstStructure* vexa_gl_key_to_structure(const VexaGlKey* key);

/* GL-thread state of a keying pass: the colour table's texture, when the context can hold it. */
typedef struct {
    guint table;
    gboolean tried; /* the texture was attempted (a failure is not retried) */
} VexaGlKeyTable;

/* GLSL defining `vec4 vexa_key(vec4 colour)` over the uniforms key_lab, key_rule and, with the
 * table, key_table. The table version when `table` is TRUE. */
const gchar* vexa_gl_key_glsl(gboolean table);

/* Makes the table's texture when the context can sample a float texture with linear filtering
 * (desktop OpenGL, or OpenGL ES with the float texture extensions): TRUE when it exists. */
gboolean vexa_gl_key_table_prepare(VexaGlKeyTable* table, GstGLContext* context);
/* Sets the key's uniforms on a shader in use, the table bound to `unit` when `table` is given. */
void vexa_gl_key_apply(const VexaGlKey* key, const VexaGlKeyTable* table, GstGLContext* context,
                       GstGLShader* shader, guint unit);
void vexa_gl_key_table_release(VexaGlKeyTable* table, GstGLContext* context);

/* The table's layout and contents, for tests of the lookup: CIELAB of the sRGB colours on a
 * grid of VEXA_GL_KEY_GRID steps per channel (grid point i is i * 255 / (VEXA_GL_KEY_GRID - 1)),
 * one VEXA_GL_KEY_GRID-square tile of red (across) by green (down) per blue step, tiles laid
 * out VEXA_GL_KEY_TILES_ACROSS to a row. RGBA floats, alpha 1. */
#define VEXA_GL_KEY_GRID 65
#define VEXA_GL_KEY_TILES_ACROSS 9
#define VEXA_GL_KEY_TABLE_WIDTH (VEXA_GL_KEY_GRID * VEXA_GL_KEY_TILES_ACROSS)
#define VEXA_GL_KEY_TABLE_HEIGHT \
    (VEXA_GL_KEY_GRID * ((VEXA_GL_KEY_GRID + VEXA_GL_KEY_TILES_ACROSS - 1) / VEXA_GL_KEY_TILES_ACROSS))
const gfloat* vexa_gl_key_table_data(void);

G_END_DECLS
