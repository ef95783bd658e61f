/* Colour keying inside another GL element's pass.
 *
 * The rule is the chroma-key stage's: a pixel's CIELAB distance d to the key colour; below the
 * similarity minimum it is transparent, above the maximum opaque, in between alpha ramps by the
 * smooth step; the key's spill is taken out (toward grey) on the ramp and up to 10 units beyond
 * it, except on skin tones there; a transparent pixel stays as it is.
 *
 * The pixel's CIELAB value is what costs: in a software renderer the sRGB curve and the cube
 * root dominate the pass. The table road looks it up instead: CIELAB of a 65-step grid over the
 * RGB cube, interpolated between the eight grid points around the colour (bilinear in a tile,
 * linear between two tiles). The table depends on nothing the user sets, so a setting change is
 * a change of uniforms, and it is built once for the process (about 275,000 entries, a few
 * milliseconds). Interpolated over that grid the value is within 0.14 CIELAB units of the exact
 * one for every 8-bit colour (0.44 with 33 steps, 0.035 with 129), well below the whole units
 * the settings step by. Where the context cannot filter a float texture, the value is computed
 * as the chroma-key stage computes it. */
#include "vexaglkey.h"

#include <math.h>
#include <string.h>

#include <gst/gl/gstglfuncs.h>

#ifndef GL_RGBA32F
#define GL_RGBA32F 0x8814
#endif

gboolean vexa_gl_key_from_structure(const GstStructure* structure, VexaGlKey* key)
{
    static const gchar* fields[] = {"cb_chromakey_lab_l",         "cb_chromakey_lab_a",
                                    "cb_chromakey_lab_b",         "cb_chromakeysimilarity_min",
                                    "cb_chromakeysimilarity_max", "cb_chromakeysmoothstep",
                                    "cb_chromakeycolorspill"};
    gfloat values[G_N_ELEMENTS(fields)];
    memset(key, 0, sizeof(*key));
    if (!structure) {
        return FALSE;
    }
    for (guint i = 0; i < G_N_ELEMENTS(fields); i++) {
        const GValue* value = gst_structure_get_value(structure, fields[i]);
        if (!value || !G_VALUE_HOLDS_FLOAT(value)) {
            return FALSE;
        }
        values[i] = g_value_get_float(value);
    }
    key->on = TRUE;
    key->lab[0] = values[0];
    key->lab[1] = values[1];
    key->lab[2] = values[2];
    key->similarity_min = values[3];
    key->similarity_max = values[4];
    key->smooth_step = values[5];
    key->spill = values[6];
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

/* --- The table --------------------------------------------------------------------------- */

static double srgb_to_linear(double v)
{
    return v > 0.04045 ? pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
}

static double lab_curve(double t)
{
    return t > 0.008856 ? cbrt(t) : 7.787 * t + 0.137931;
}

static gfloat* build_table(void)
{
    const gint n = VEXA_GL_KEY_GRID;
    gfloat* data = g_new0(gfloat, (gsize)VEXA_GL_KEY_TABLE_WIDTH * VEXA_GL_KEY_TABLE_HEIGHT * 4);
    double linear[VEXA_GL_KEY_GRID];
    for (gint i = 0; i < n; i++) {
        linear[i] = srgb_to_linear(i / (double)(n - 1));
    }
    for (gint b = 0; b < n; b++) {
        const gint tile_x = (b % VEXA_GL_KEY_TILES_ACROSS) * n;
        const gint tile_y = (b / VEXA_GL_KEY_TILES_ACROSS) * n;
        for (gint g = 0; g < n; g++) {
            gfloat* row = data + ((gsize)(tile_y + g) * VEXA_GL_KEY_TABLE_WIDTH + tile_x) * 4;
            for (gint r = 0; r < n; r++) {
                const double lr = linear[r];
                const double lg = linear[g];
                const double lb = linear[b];
                const double fx = lab_curve((0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb) / 0.95047);
                const double fy = lab_curve(0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb);
                const double fz = lab_curve((0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb) / 1.08883);
                row[4 * r] = (gfloat)(116.0 * fy - 16.0);
                row[4 * r + 1] = (gfloat)(500.0 * (fx - fy));
                row[4 * r + 2] = (gfloat)(200.0 * (fy - fz));
                row[4 * r + 3] = 1.0f;
            }
        }
    }
    return data;
}

const gfloat* vexa_gl_key_table_data(void)
{
    static gfloat* table = NULL;
    if (g_once_init_enter(&table)) {
        g_once_init_leave(&table, build_table());
    }
    return table;
}

gboolean vexa_gl_key_table_prepare(VexaGlKeyTable* table, GstGLContext* context)
{
    if (table->tried) {
        return table->table != 0;
    }
    table->tried = TRUE;
    const GstGLFuncs* gl = context->gl_vtable;
    GLint internal = 0;
    if (gst_gl_context_get_gl_api(context) & (GST_GL_API_OPENGL | GST_GL_API_OPENGL3)) {
        internal = GL_RGBA32F; /* float textures filter linearly from OpenGL 3 on */
    } else if (gst_gl_context_check_feature(context, "GL_OES_texture_float_linear")) {
        if (gst_gl_context_check_gl_version(context, GST_GL_API_GLES2, 3, 0)) {
            internal = GL_RGBA32F;
        } else if (gst_gl_context_check_feature(context, "GL_OES_texture_float")) {
            internal = GL_RGBA;
        }
    }
    if (internal == 0) {
        GST_INFO("no linearly filtered float textures: the key's colour values are computed");
        return FALSE;
    }
    const gfloat* data = vexa_gl_key_table_data();
    while (gl->GetError() != GL_NO_ERROR) {
    }
    gl->GenTextures(1, &table->table);
    gl->BindTexture(GL_TEXTURE_2D, table->table);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->TexImage2D(GL_TEXTURE_2D, 0, internal, VEXA_GL_KEY_TABLE_WIDTH, VEXA_GL_KEY_TABLE_HEIGHT, 0, GL_RGBA,
                   GL_FLOAT, data);
    gl->BindTexture(GL_TEXTURE_2D, 0);
    if (gl->GetError() != GL_NO_ERROR) {
        GST_WARNING("the key's colour table could not be made: its values are computed");
        gl->DeleteTextures(1, &table->table);
        table->table = 0;
        return FALSE;
    }
    return TRUE;
}

void vexa_gl_key_table_release(VexaGlKeyTable* table, GstGLContext* context)
{
    if (table->table && context) {
        context->gl_vtable->DeleteTextures(1, &table->table);
    }
    table->table = 0;
    table->tried = FALSE;
}

void vexa_gl_key_apply(const VexaGlKey* key, const VexaGlKeyTable* table, GstGLContext* context,
                       GstGLShader* shader, guint unit)
{
    gst_gl_shader_set_uniform_3f(shader, "key_lab", key->lab[0], key->lab[1], key->lab[2]);
    gst_gl_shader_set_uniform_4f(shader, "key_rule", key->similarity_min, key->similarity_max, key->smooth_step,
                                 key->spill);
    if (table && table->table) {
        const GstGLFuncs* gl = context->gl_vtable;
        gl->ActiveTexture(GL_TEXTURE0 + unit);
        gl->BindTexture(GL_TEXTURE_2D, table->table);
        gst_gl_shader_set_uniform_1i(shader, "key_table", (gint)unit);
    }
}

/* --- GLSL -------------------------------------------------------------------------------- */

/* Grid index x = colour * 64; blue picks the two tiles, red and green the place in a tile
 * (texel centres on grid points, so the filtering never reaches a neighbouring tile). The tile's
 * row is worked out from z + 0.5 so that a division rounding below a whole number does not
 * move it. */
static const gchar* lab_from_table =
    "uniform sampler2D key_table;\n"
    "vec2 vexa_key_tile (float z) {\n"
    "  float row = floor ((z + 0.5) / 9.0);\n"
    "  return vec2 (z - 9.0 * row, row) * 65.0;\n"
    "}\n"
    "vec3 vexa_key_lab (vec3 c) {\n"
    "  vec3 x = clamp (c, 0.0, 1.0) * 64.0;\n"
    "  float z = min (floor (x.b), 63.0);\n"
    "  vec2 inner = x.rg + 0.5;\n"
    "  vec2 size = vec2 (585.0, 520.0);\n"
    "  vec3 low = texture2D (key_table, (vexa_key_tile (z) + inner) / size).rgb;\n"
    "  vec3 high = texture2D (key_table, (vexa_key_tile (z + 1.0) + inner) / size).rgb;\n"
    "  return mix (low, high, x.b - z);\n"
    "}\n";

/* Computed as the chroma-key stage computes it: a polynomial for the sRGB curve, two Halley
 * steps from a quadratic start for the cube root, the white point folded into the rows. */
static const gchar* lab_computed =
    "vec3 vexa_key_linear (vec3 v) {\n"
    "  vec3 curve = 0.0008897907 + v * (0.03367581 + v * (0.5103247 + v * (0.6991513 + v * (-0.3516989 + v * 0.1079189))));\n"
    "  return mix (v * (1.0 / 12.92), curve, step (0.04045, v));\n"
    "}\n"
    "vec3 vexa_key_f (vec3 t) {\n"
    "  vec3 y = 0.2415197 + t * (1.701899 - t * 1.000488);\n"
    "  vec3 y3 = y * y * y;\n"
    "  y = y * (y3 + 2.0 * t) / (2.0 * y3 + t);\n"
    "  y3 = y * y * y;\n"
    "  y = y * (y3 + 2.0 * t) / (2.0 * y3 + t);\n"
    "  return mix (7.787 * t + 0.137931, y, step (0.008856, t));\n"
    "}\n"
    "vec3 vexa_key_lab (vec3 c) {\n"
    "  vec3 l = vexa_key_linear (c);\n"
    "  vec3 f = vexa_key_f (vec3 (dot (l, vec3 (0.4339499, 0.3762098, 0.1898403)),\n"
    "                             dot (l, vec3 (0.2126729, 0.7151522, 0.0721750)),\n"
    "                             dot (l, vec3 (0.0177566, 0.1094680, 0.8727755))));\n"
    "  return vec3 (116.0 * f.y - 16.0, 500.0 * (f.x - f.y), 200.0 * (f.y - f.z));\n"
    "}\n";

/* key_rule: similarity minimum, maximum, smooth step, spill. */
static const gchar* key_rule =
    "uniform vec3 key_lab;\n"
    "uniform vec4 key_rule;\n"
    "vec4 vexa_key (vec4 color) {\n"
    "  float d = distance (vexa_key_lab (color.rgb), key_lab);\n"
    "  float above = 1.0 - step (d, key_rule.y);\n"
    "  float alpha = max (clamp ((d - key_rule.x) * key_rule.z, 0.0, 1.0), above);\n"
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

const gchar* vexa_gl_key_glsl(gboolean table)
{
    static gchar* texts[2] = {NULL, NULL};
    static gsize made = 0;
    if (g_once_init_enter(&made)) {
        texts[0] = g_strconcat(lab_computed, key_rule, NULL);
        texts[1] = g_strconcat(lab_from_table, key_rule, NULL);
        g_once_init_leave(&made, 1);
    }
    return texts[table ? 1 : 0];
}
