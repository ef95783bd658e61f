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
    // A quadrilateral outline with a white dot in a red ring at each corner. Uniforms: "enable"
    // (int), corners "tl_x" ... "br_y" (fractions of the frame), "color_r", "color_g", "color_b",
    // "line_width", "line_height", "width", "height", "inner_radius", "outer_radius" (pixels).
    static GString* createDrawQuadShader();
    // PQ-coded BT.2020 to BT.709 with a filmic tone curve. Uniform: "u_maxLuminance" (float).
    static GString* createHdrToSdrShader();
    // Chroma key by the CIE76 distance to the key colour. Uniforms (float): the key colour in
    // CIELAB (D65) "cb_chromakey_lab_l", "_a", "_b", "cb_chromakeysimilarity_min", "_max",
    // "cb_chromakeysmoothstep", "cb_chromakeycolorspill".
    static GString* createChromaKeyBackgroundRemovalShader();
    // Perspective correction by an inverse matrix. Uniforms (float): "width", "height",
    // "m00" ... "m22", and the kept rectangle "x0", "y0", "x1", "y1" (fractions of the frame).
    static GString* createAutoKeystoneCorrectionShader();
    static void freeShader(GString* shader);
};
