#include "GlslRepository.h"

namespace {
// GLSL ES 1.00, the version of the shader element's own vertex stage (every stage of a program
// must use the same version). Texture coordinates run from the picture's first row (y 0) to its
// last (y 1).
const char* kHeader =
    "#version 100\n"
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec2 v_texcoord;\n"
    "uniform sampler2D tex;\n";

const char* kDrawGrid =
    "uniform int enable;\n"
    "uniform float width;\n"
    "uniform float height;\n"
    "uniform float h_grid_number;\n"
    "uniform float v_grid_number;\n"
    "uniform float line_width;\n"
    "uniform float color_r;\n"
    "uniform float color_g;\n"
    "uniform float color_b;\n"
    "void main () {\n"
    "  vec4 color = texture2D (tex, v_texcoord);\n"
    "  if (enable != 0 && h_grid_number > 0.0 && v_grid_number > 0.0 && height > 0.0) {\n"
    "    float line_height = line_width * width / height;\n"
    "    float h_step = (1.0 - line_width) / h_grid_number;\n"
    "    float v_step = (1.0 - line_height) / v_grid_number;\n"
    "    if (mod (v_texcoord.x, h_step) < line_width || mod (v_texcoord.y, v_step) < line_height)\n"
    "      color = vec4 (color_r, color_g, color_b, 1.0);\n"
    "  }\n"
    "  gl_FragColor = color;\n"
    "}\n";

const char* kVideoCrop =
    "uniform float u_top;\n"
    "uniform float u_bottom;\n"
    "uniform float u_left;\n"
    "uniform float u_right;\n"
    "void main () {\n"
    "  vec2 c = v_texcoord;\n"
    "  if (c.y < u_top || c.y > 1.0 - u_bottom || c.x < u_left || c.x > 1.0 - u_right)\n"
    "    gl_FragColor = vec4 (0.0, 0.0, 0.0, 0.0);\n"
    "  else\n"
    "    gl_FragColor = texture2D (tex, c);\n"
    "}\n";

// The fragment's position is taken from its texture coordinate times the frame size: the same
// as its window coordinate when the frame is drawn at its own size, and still right when the
// preview scales it first.
const char* kDrawQuad =
    "uniform int enable;\n"
    "uniform float tl_x;\n"
    "uniform float tl_y;\n"
    "uniform float tr_x;\n"
    "uniform float tr_y;\n"
    "uniform float bl_x;\n"
    "uniform float bl_y;\n"
    "uniform float br_x;\n"
    "uniform float br_y;\n"
    "uniform float color_r;\n"
    "uniform float color_g;\n"
    "uniform float color_b;\n"
    "uniform float line_width;\n"
    "uniform float line_height;\n"
    "uniform float width;\n"
    "uniform float height;\n"
    "uniform float inner_radius;\n"
    "uniform float outer_radius;\n"
    "float segment_distance (vec2 p, vec2 a, vec2 b) {\n"
    "  vec2 ab = b - a;\n"
    "  float len = dot (ab, ab);\n"
    "  float t = len > 0.0 ? clamp (dot (p - a, ab) / len, 0.0, 1.0) : 0.0;\n"
    "  return distance (p, a + t * ab);\n"
    "}\n"
    "vec4 edge (vec4 color, vec2 p, vec2 a, vec2 b) {\n"
    "  float d = segment_distance (p, a, b);\n"
    "  float t = clamp ((line_width - d) / (0.5 * line_width), 0.0, 1.0);\n"
    "  float k = t * t * (3.0 - 2.0 * t);\n"
    "  return mix (color, vec4 (color_r, color_g, color_b, 1.0), k);\n"
    "}\n"
    "vec4 corner (vec4 color, vec2 pixel, vec2 c) {\n"
    "  float r = distance (pixel, c * vec2 (width, height));\n"
    "  color = mix (color, vec4 (1.0, 0.0, 0.0, 1.0), 1.0 - smoothstep (outer_radius - 1.0, outer_radius + 1.0, r));\n"
    "  return mix (color, vec4 (1.0, 1.0, 1.0, 1.0), 1.0 - smoothstep (inner_radius - 1.0, inner_radius + 1.0, r));\n"
    "}\n"
    "void main () {\n"
    "  vec4 color = texture2D (tex, v_texcoord);\n"
    "  if (enable != 0) {\n"
    "    vec2 p = v_texcoord;\n"
    "    vec2 pixel = v_texcoord * vec2 (width, height);\n"
    "    vec2 tl = vec2 (tl_x, tl_y);\n"
    "    vec2 tr = vec2 (tr_x, tr_y);\n"
    "    vec2 bl = vec2 (bl_x, bl_y);\n"
    "    vec2 br = vec2 (br_x, br_y);\n"
    "    color = edge (color, p, tl, tr);\n"
    "    color = edge (color, p, tr, br);\n"
    "    color = edge (color, p, br, bl);\n"
    "    color = edge (color, p, bl, tl);\n"
    "    color = corner (color, pixel, tr);\n"
    "    color = corner (color, pixel, tl);\n"
    "    color = corner (color, pixel, bl);\n"
    "    color = corner (color, pixel, br);\n"
    "  }\n"
    "  gl_FragColor = color;\n"
    "}\n";

const char* kHdrToSdr =
    "uniform float u_maxLuminance;\n"
    "const float PQ_M1 = 0.1593017578125;\n"
    "const float PQ_M2 = 78.84375;\n"
    "const float PQ_C1 = 0.8359375;\n"
    "const float PQ_C2 = 18.8515625;\n"
    "const float PQ_C3 = 18.6875;\n"
    "const float U2_A = 0.22;\n"
    "const float U2_B = 0.30;\n"
    "const float U2_C = 0.10;\n"
    "const float U2_D = 0.20;\n"
    "const float U2_E = 0.01;\n"
    "const float U2_F = 0.22;\n"
    "const float U2_W = 11.2;\n"
    "const float BT709_GAMMA = 2.4;\n"
    "const mat3 MATRIX_BT2020_TO_BT709 = mat3 (1.6605, -0.1246, -0.0182,\n"
    "                                          -0.5876, 1.1329, -0.1006,\n"
    "                                          -0.0728, -0.0083, 1.1187);\n"
    "vec3 pq_decode (vec3 v) {\n"
    "  vec3 p = pow (max (v, vec3 (0.0)), vec3 (1.0 / PQ_M2));\n"
    "  vec3 l = pow (max (p - PQ_C1, vec3 (0.0)) / (PQ_C2 - PQ_C3 * p), vec3 (1.0 / PQ_M1));\n"
    "  return l * u_maxLuminance / 100.0;\n"
    "}\n"
    "vec3 filmic (vec3 x) {\n"
    "  return (x * (U2_A * x + U2_C * U2_B) + U2_D * U2_E) / (x * (U2_A * x + U2_B) + U2_D * U2_F) - U2_E / U2_F;\n"
    "}\n"
    "void main () {\n"
    "  vec4 color = texture2D (tex, v_texcoord);\n"
    "  vec3 linear = pq_decode (color.rgb);\n"
    "  vec3 mapped = filmic (2.0 * linear) / filmic (vec3 (U2_W));\n"
    "  vec3 rgb = clamp (MATRIX_BT2020_TO_BT709 * mapped, 0.0, 1.0);\n"
    "  gl_FragColor = vec4 (pow (rgb, vec3 (1.0 / BT709_GAMMA)), color.a);\n"
    "}\n";

// The key colour's CIELAB value comes in as uniforms (worked out once per setting); each pixel
// takes its own without pow(), which the software renderer expands into a long series per
// call: the sRGB curve is a polynomial (relative error below 5e-4 above the linear toe) and
// the cube root two Halley steps from a quadratic start (relative error below 2e-7 over the
// curve's range), so the distance keeps within a few hundredths of a CIELAB unit. The white
// point is folded into the matrix rows. The choices are selects: the renderer runs both sides
// of a branch on every pixel anyway.
// Skin test: the uniform-light rule's "max - min above 10" follows from "red above green by
// more than 10, red above blue", so it is not evaluated again.
const char* kChromaKey =
    "uniform float cb_chromakey_lab_l;\n"
    "uniform float cb_chromakey_lab_a;\n"
    "uniform float cb_chromakey_lab_b;\n"
    "uniform float cb_chromakeysimilarity_min;\n"
    "uniform float cb_chromakeysimilarity_max;\n"
    "uniform float cb_chromakeysmoothstep;\n"
    "uniform float cb_chromakeycolorspill;\n"
    "vec3 linearise (vec3 v) {\n"
    "  vec3 curve = 0.0008897907 + v * (0.03367581 + v * (0.5103247 + v * (0.6991513 + v * (-0.3516989 + v * 0.1079189))));\n"
    "  return mix (v * (1.0 / 12.92), curve, step (0.04045, v));\n"
    "}\n"
    "vec3 lab_f (vec3 t) {\n"
    "  vec3 y = 0.2415197 + t * (1.701899 - t * 1.000488);\n"
    "  vec3 y3 = y * y * y;\n"
    "  y = y * (y3 + 2.0 * t) / (2.0 * y3 + t);\n"
    "  y3 = y * y * y;\n"
    "  y = y * (y3 + 2.0 * t) / (2.0 * y3 + t);\n"
    "  return mix (7.787 * t + 0.137931, y, step (0.008856, t));\n"
    "}\n"
    "void main () {\n"
    "  vec4 color = texture2D (tex, v_texcoord);\n"
    "  vec3 l = linearise (color.rgb);\n"
    "  vec3 f = lab_f (vec3 (dot (l, vec3 (0.4339499, 0.3762098, 0.1898403)),\n"
    "                        dot (l, vec3 (0.2126729, 0.7151522, 0.0721750)),\n"
    "                        dot (l, vec3 (0.0177566, 0.1094680, 0.8727755))));\n"
    "  vec3 lab = vec3 (116.0 * f.y - 16.0, 500.0 * (f.x - f.y), 200.0 * (f.y - f.z));\n"
    "  float d = distance (lab, vec3 (cb_chromakey_lab_l, cb_chromakey_lab_a, cb_chromakey_lab_b));\n"
    "  float above = 1.0 - step (d, cb_chromakeysimilarity_max);\n"
    "  float alpha = max (clamp ((d - cb_chromakeysimilarity_min) * cb_chromakeysmoothstep, 0.0, 1.0), above);\n"
    "  bool uniform_light = all (greaterThan (color.rgb, vec3 (50.0, 40.0, 20.0) / 255.0))\n"
    "      && color.r - color.g > 10.0 / 255.0 && color.r > color.b;\n"
    "  bool flash_light = all (greaterThan (color.rgb, vec3 (220.0, 210.0, 170.0) / 255.0))\n"
    "      && abs (color.r - color.g) <= 15.0 / 255.0 && min (color.r, color.g) > color.b;\n"
    "  bool spill = d >= cb_chromakeysimilarity_min\n"
    "      && (d <= cb_chromakeysimilarity_max || (d < cb_chromakeysimilarity_max + 10.0 && !(uniform_light || flash_light)));\n"
    "  float g = dot (color.rgb, vec3 (0.2126, 0.7152, 0.0722));\n"
    "  vec3 rgb = mix (color.rgb, vec3 (g), spill ? cb_chromakeycolorspill : 0.0);\n"
    "  gl_FragColor = color.a == 0.0 ? color : vec4 (rgb, alpha);\n"
    "}\n";

const char* kAutoKeystone =
    "uniform float width;\n"
    "uniform float height;\n"
    "uniform float m00;\n"
    "uniform float m01;\n"
    "uniform float m02;\n"
    "uniform float m10;\n"
    "uniform float m11;\n"
    "uniform float m12;\n"
    "uniform float m20;\n"
    "uniform float m21;\n"
    "uniform float m22;\n"
    "uniform float x0;\n"
    "uniform float y0;\n"
    "uniform float x1;\n"
    "uniform float y1;\n"
    "void main () {\n"
    "  vec2 c = v_texcoord;\n"
    "  if (c.x < x0 || c.x > x1 || c.y < y0 || c.y > y1) {\n"
    "    gl_FragColor = vec4 (0.0, 0.0, 0.0, 0.0);\n"
    "    return;\n"
    "  }\n"
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "  highp vec2 p = vec2 (c.x * width, c.y * height);\n"
    "  highp float w = m20 * p.x + m21 * p.y + m22;\n"
    "  highp float X = (m00 * p.x + m01 * p.y + m02) / w;\n"
    "  highp float Y = (m10 * p.x + m11 * p.y + m12) / w;\n"
    "#else\n"
    "  vec2 p = vec2 (c.x * width, c.y * height);\n"
    "  float w = m20 * p.x + m21 * p.y + m22;\n"
    "  float X = (m00 * p.x + m01 * p.y + m02) / w;\n"
    "  float Y = (m10 * p.x + m11 * p.y + m12) / w;\n"
    "#endif\n"
    "  gl_FragColor = texture2D (tex, vec2 (X / width, Y / height));\n"
    "}\n";

GString* withHeader(const char* body)
{
    GString* shader = g_string_new(kHeader);
    g_string_append(shader, body);
    return shader;
}
} // namespace

GString* GlslRepository::createDrawGridShader()
{
    return withHeader(kDrawGrid);
}

GString* GlslRepository::createVideoCropShader()
{
    return withHeader(kVideoCrop);
}

GString* GlslRepository::createDrawQuadShader()
{
    return withHeader(kDrawQuad);
}

GString* GlslRepository::createHdrToSdrShader()
{
    return withHeader(kHdrToSdr);
}

GString* GlslRepository::createChromaKeyBackgroundRemovalShader()
{
    return withHeader(kChromaKey);
}

GString* GlslRepository::createAutoKeystoneCorrectionShader()
{
    return withHeader(kAutoKeystone);
}

void GlslRepository::freeShader(GString* shader)
{
    if (shader) {
        g_string_free(shader, TRUE);
    }
}
