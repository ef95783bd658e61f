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

void GlslRepository::freeShader(GString* shader)
{
    if (shader) {
        g_string_free(shader, TRUE);
    }
}
