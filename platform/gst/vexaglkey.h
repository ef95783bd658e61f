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

/* TRUE and `values` filled when `structure` carries each of the `count` named fields as a
 * float; FALSE for NULL or a structure that lacks one (the settings of the GL passes). */
gboolean vexa_gl_float_fields(const GstStructure* structure, const gchar* const* fields, guint count,
                              gdouble* values);
/* TRUE and `key` filled when the structure carries every field as a float; FALSE (key off)
 * for NULL or a structure that lacks one. */
gboolean vexa_gl_key_from_structure(const GstStructure* structure, VexaGlKey* key);
/* The structure of a setting (NULL when off), for reading the property back. */
GstStructure* vexa_gl_key_to_structure(const VexaGlKey* key);

/* GLSL defining `vec4 vexa_key(vec4 colour)` over the uniforms key_lab and key_rule. */
const gchar* vexa_gl_key_glsl(void);
/* Sets the key's uniforms on a shader in use. */
void vexa_gl_key_apply(const VexaGlKey* key, GstGLShader* shader);

G_END_DECLS
