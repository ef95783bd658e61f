// Fragment shaders of the engine's OpenGL stages ("glshader" elements). Each call returns a new
// GString that the caller frees with freeShader. Parameters reach a shader through the element's
// "uniforms" structure; the element sets int and float fields (a bool travels as an int).
#pragma once

#include <glib.h>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT GlslRepository {
public:
    GlslRepository() = delete;

    // The alignment grid over the mixer output. Uniforms: "enable" (int), "width", "height",
    // "h_grid_number", "v_grid_number", "line_width", "color_r", "color_g", "color_b" (float).
    static GString* createDrawGridShader();
    // Cuts margins off a picture without changing its size: texels above u_top, below
    // 1 - u_bottom, left of u_left or right of 1 - u_right (fractions of the picture) become
    // transparent black.
    static GString* createVideoCropShader();
    static void freeShader(GString* shader);
};
