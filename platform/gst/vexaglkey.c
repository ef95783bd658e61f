/* Colour keying inside another GL element's pass.
 *
 * The rule is the chroma-key stage's: a pixel's CIELAB distance d to the key colour; below the
 * similarity minimum it is transparent, above the maximum opaque, in between alpha ramps by the
 * smooth step; the key's spill is taken out (toward grey) on the ramp and up to 10 units beyond
 * it, except on skin tones there; a transparent pixel stays as it is. The pixel's CIELAB value
 * is computed as the stage computes it (a polynomial for the sRGB curve, two Halley steps for
 * the cube root), so both places key alike.
 *
 * Keyed in a pass that draws the frame anyway, the key costs its arithmetic only: on Mesa's
 * software renderer a 1080p frame's separate pass cost about as much as the arithmetic again.
 * Looking the CIELAB value up in a table instead (a 65-step grid over the RGB cube, two
 * filtered float fetches) was measured slower than computing it there, so there is no table. */
#include "vexaglkey.h"

#include <string.h>

gboolean vexa_gl_float_fields(const GstStructure* structure, const gchar* const* fields, guint count,
                              gdouble* values)
{
    if (!structure) {
        return FALSE;
    }
    for (guint i = 0; i < count; i++) {
        const GValue* value = gst_structure_get_value(structure, fields[i]);
        if (!value || !G_VALUE_HOLDS_FLOAT(value)) {
            return FALSE;
        }
        values[i] = g_value_get_float(value);
    }
    return TRUE;
}

gboolean vexa_gl_key_from_structure(const GstStructure* structure, VexaGlKey* key)
{
    static const gchar* const fields[] = {"cb_chromakey_lab_l",         "cb_chromakey_lab_a",
                                          "cb_chromakey_lab_b",         "cb_chromakeysimilarity_min",
                                          "cb_chromakeysimilarity_max", "cb_chromakeysmoothstep",
                                          "cb_chromakeycolorspill"};
    gdouble values[G_N_ELEMENTS(fields)];
    memset(key, 0, sizeof(*key));
    if (!vexa_gl_float_fields(structure, fields, G_N_ELEMENTS(fields), values)) {
        return FALSE;
    }
    key->on = TRUE;
    key->lab[0] = (gfloat)values[0];
    key->lab[1] = (gfloat)values[1];
    key->lab[2] = (gfloat)values[2];
    key->similarity_min = (gfloat)values[3];
    key->similarity_max = (gfloat)values[4];
    key->smooth_step = (gfloat)values[5];
    key->spill = (gfloat)values[6];
    return TRUE;
}

GstStructure* vexa_gl_key_to_structure(const VexaGlKey* key)
{
    if (!key->on) {
        return NULL;
    }
    return gst_structure_new("uniforms", "cb_chromakey_lab_l", G_TYPE_FLOAT, key->lab[0], "cb_chromakey_lab_a",
                             G_TYPE_FLOAT, key->lab[1], "cb_chromakey_lab_b", G_TYPE_FLOAT, key->lab[2],
                             "cb_chromakeysimilarity_min", G_TYPE_FLOAT, key->similarity_min,
                             "cb_chromakeysimilarity_max", G_TYPE_FLOAT, key->similarity_max,
                             "cb_chromakeysmoothstep", G_TYPE_FLOAT, key->smooth_step, "cb_chromakeycolorspill",
                             G_TYPE_FLOAT, key->spill, NULL);
}

void vexa_gl_key_apply(const VexaGlKey* key, GstGLShader* shader)
{
    /* The lightness's offset of 16 is taken out of the key's once here (see key_rule). */
    gst_gl_shader_set_uniform_3f(shader, "key_lab", key->lab[0] + 16.0f, key->lab[1], key->lab[2]);
    gst_gl_shader_set_uniform_4f(shader, "key_rule", key->similarity_min, key->similarity_max, key->smooth_step,
                                 key->spill);
}

/* --- GLSL -------------------------------------------------------------------------------- */

/* The white point is folded into the matrix rows; the choices are selects (the software
 * renderer runs both sides of a branch on every pixel anyway). The cube root's two Halley steps
 * are written as one fraction, y0 n (n^3 + 2 t d^3) / (d (2 n^3 + t d^3)) with n / d the first
 * step's y0 (y0^3 + 2 t) / (2 y0^3 + t), and the three components' fractions share one division:
 * a division costs the software renderer many times a product, and the six of them were a good
 * part of the key's cost. The root is taken of t no smaller than the curve's threshold (below it
 * the straight line is taken), so that no denominator is near zero. */
static const gchar* lab_computed =
    "vec3 vexa_key_linear (vec3 v) {\n"
    "  vec3 curve = 0.0008897907 + v * (0.03367581 + v * (0.5103247 + v * (0.6991513 + v * (-0.3516989 + v * 0.1079189))));\n"
    "  vec3 line = v * (1.0 / 12.92);\n"
    "  return vec3 (v.x < 0.04045 ? line.x : curve.x, v.y < 0.04045 ? line.y : curve.y, v.z < 0.04045 ? line.z : curve.z);\n"
    "}\n"
    "vec3 vexa_key_f (vec3 t) {\n"
    "  vec3 c = max (t, vec3 (0.008856));\n"
    "  vec3 y = 0.2415197 + c * (1.701899 - c * 1.000488);\n"
    "  vec3 y3 = y * y * y;\n"
    "  vec3 n = y * (y3 + 2.0 * c);\n"
    "  vec3 d = 2.0 * y3 + c;\n"
    "  vec3 n3 = n * n * n;\n"
    "  vec3 d3 = d * d * d;\n"
    "  vec3 num = n * (n3 + 2.0 * c * d3);\n"
    "  vec3 den = d * (2.0 * n3 + c * d3);\n"
    "  vec3 others = den.yxx * den.zzy;\n"
    "  vec3 root = num * others * (1.0 / (den.x * others.x));\n"
    "  vec3 line = 7.787 * t + 0.137931;\n"
    "  return vec3 (t.x < 0.008856 ? line.x : root.x, t.y < 0.008856 ? line.y : root.y, t.z < 0.008856 ? line.z : root.z);\n"
    "}\n"
    "vec3 vexa_key_lab (vec3 c) {\n"
    "  vec3 l = vexa_key_linear (c);\n"
    "  vec3 f = vexa_key_f (vec3 (dot (l, vec3 (0.4339499, 0.3762098, 0.1898403)),\n"
    "                             dot (l, vec3 (0.2126729, 0.7151522, 0.0721750)),\n"
    "                             dot (l, vec3 (0.0177566, 0.1094680, 0.8727755))));\n"
    "  return vec3 (116.0 * f.y, 500.0 * (f.x - f.y), 200.0 * (f.y - f.z));\n"
    "}\n";

/* key_lab: the key colour in CIELAB with 16 added to its lightness (vexa_key_lab leaves the
 * offset out); key_rule: similarity minimum, maximum, smooth step, spill. */
static const gchar* key_rule =
    "uniform vec3 key_lab;\n"
    "uniform vec4 key_rule;\n"
    "vec4 vexa_key (vec4 color) {\n"
    "  float d = length (vexa_key_lab (color.rgb) - key_lab);\n"
    "  float alpha = d > key_rule.y ? 1.0 : clamp ((d - key_rule.x) * key_rule.z, 0.0, 1.0);\n"
    "  bool uniform_light = all (greaterThan (color.rgb, vec3 (50.0, 40.0, 20.0) / 255.0))\n"
    "      && color.r - color.g > 10.0 / 255.0 && color.r > color.b;\n"
    "  bool flash_light = all (greaterThan (color.rgb, vec3 (220.0, 210.0, 170.0) / 255.0))\n"
    "      && abs (color.r - color.g) <= 15.0 / 255.0 && min (color.r, color.g) > color.b;\n"
    "  bool spill = d >= key_rule.x\n"
    "      && (d <= key_rule.y || (d < key_rule.y + 10.0 && !(uniform_light || flash_light)));\n"
    "  float g = dot (color.rgb, vec3 (0.2126, 0.7152, 0.0722));\n"
    "  vec3 rgb = mix (color.rgb, vec3 (g), spill ? key_rule.w : 0.0);\n"
    "  return color.a == 0.0 ? color : vec4 (rgb, alpha);\n"
    "}\n";

const gchar* vexa_gl_key_glsl(void)
{
    static gchar* text = NULL;
    if (g_once_init_enter(&text)) {
        g_once_init_leave(&text, g_strconcat(lab_computed, key_rule, NULL));
    }
    return text;
}
