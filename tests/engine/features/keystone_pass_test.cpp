// A camera's transformation pass warping its canvas by the keystone shader's
// uniforms: a frame whose red and green grow with x and y goes through
// vexagltransformation with a "keystone" setting, and every pixel is compared
// with the inverse perspective matrix applied here in double precision (OpenGL
// under xvfb-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "GlFrameRun.h"

namespace {

constexpr int kSide = 64;

// Red 4x + 2 and green 4y + 2 at pixel (x, y): sampled with linear filtering at
// texture coordinate s the picture shows 256 s (clamped to the edge pixels' 2
// and 254).
std::vector<uint8_t> gradient()
{
    std::vector<uint8_t> frame(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* px = &frame[4 * (y * kSide + x)];
            px[0] = static_cast<uint8_t>(4 * x + 2);
            px[1] = static_cast<uint8_t>(4 * y + 2);
            px[2] = 128;
            px[3] = 255;
        }
    }
    return frame;
}

// One frame through the element; the frame read back in RGBA, or empty.
std::vector<uint8_t> runThrough(GstElement* element, const std::vector<uint8_t>& pixels)
{
    return runRgbaFrameThrough(element, pixels, 64, 64);
}

struct Warp {
    const char* name;
    double m[3][3]; // output pixel -> canvas pixel, on a picture of `size` pixels
    double rect[4]; // x0, y0, x1, y1 as fractions of the picture
    double size[2]; // width, height the matrix works in
    bool complete; // false: a field is left out, and the pass must not warp
    bool white;    // a white background (else the default, transparent)
};

const Warp kWarps[] = {
    {"perspective", {{0.8, 0.1, 5.0}, {0.05, 0.9, 3.0}, {0.002, 0.001, 1.0}}, {0.1, 0.125, 0.9, 0.875}, {64, 64}, true,
     false},
    // The matrix in pixels of a larger picture than the frame: the same warp in fractions. Points
    // sent off the picture show the white background, points outside the rectangle stay clear.
    {"in other units, over white",
     {{0.7, -0.05, 400.0}, {0.0, 1.1, -200.0}, {0.0001, -0.00005, 1.0}},
     {0.05, 0.05, 0.95, 0.95},
     {1920, 1080},
     true,
     true},
    {"incomplete", {{0.5, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0.0, 0.0, 1.0}}, {0.0, 0.0, 1.0, 1.0}, {64, 64}, false, false},
};

GstStructure* uniforms(const Warp& w)
{
    GstStructure* s = gst_structure_new("uniforms", "width", G_TYPE_FLOAT, float(w.size[0]), "height", G_TYPE_FLOAT,
                                        float(w.size[1]), nullptr);
    const char* names[3][3] = {{"m00", "m01", "m02"}, {"m10", "m11", "m12"}, {"m20", "m21", "m22"}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (w.complete || r != 2 || c != 2) {
                gst_structure_set(s, names[r][c], G_TYPE_FLOAT, float(w.m[r][c]), nullptr);
            }
        }
    }
    gst_structure_set(s, "x0", G_TYPE_FLOAT, float(w.rect[0]), "y0", G_TYPE_FLOAT, float(w.rect[1]), "x1", G_TYPE_FLOAT,
                      float(w.rect[2]), "y1", G_TYPE_FLOAT, float(w.rect[3]), nullptr);
    return s;
}

} // namespace

TEST(KeystonePass, EveryPixelShowsTheCanvasPointTheMatrixSendsItTo)
{
    lumi::test::ensureEngine();
    GstElement* transformation = gst_element_factory_make("vexagltransformation", nullptr);
    ASSERT_NE(transformation, nullptr);
    gst_object_ref_sink(transformation);
    const std::vector<uint8_t> in = gradient();
    for (const Warp& w : kWarps) {
        SCOPED_TRACE(w.name);
        g_object_set(transformation, "background", w.white ? 2 : 3, nullptr);
        GstStructure* given = uniforms(w);
        g_object_set(transformation, "keystone", given, nullptr);
        gst_structure_free(given);
        GstStructure* back = nullptr;
        g_object_get(transformation, "keystone", &back, nullptr);
        EXPECT_EQ(back != nullptr, w.complete);
        if (back) {
            gst_structure_free(back);
        }
        const std::vector<uint8_t> out = runThrough(transformation, in);
        ASSERT_EQ(out.size(), in.size());
        int inside = 0;
        int outside = 0;
        int checked = 0;
        for (int j = 0; j < kSide; ++j) {
            for (int i = 0; i < kSide; ++i) {
                const double u = (i + 0.5) / kSide;
                const double v = (j + 0.5) / kSide;
                double sx = u;
                double sy = v;
                bool clear = false;    // outside the output rectangle
                bool offPicture = false; // sent off the picture: the background
                if (w.complete) {
                    // Within a pixel of the rectangle's edges either side is right.
                    const double edge = 1.0 / kSide;
                    const bool nearEdge = std::abs(u - w.rect[0]) < edge || std::abs(u - w.rect[2]) < edge ||
                                          std::abs(v - w.rect[1]) < edge || std::abs(v - w.rect[3]) < edge;
                    if (nearEdge) {
                        continue;
                    }
                    clear = u < w.rect[0] || u > w.rect[2] || v < w.rect[1] || v > w.rect[3];
                    const double px = u * w.size[0];
                    const double py = v * w.size[1];
                    const double x = w.m[0][0] * px + w.m[0][1] * py + w.m[0][2];
                    const double y = w.m[1][0] * px + w.m[1][1] * py + w.m[1][2];
                    const double h = w.m[2][0] * px + w.m[2][1] * py + w.m[2][2];
                    sx = x / h / w.size[0];
                    sy = y / h / w.size[1];
                    // At the picture's border either side is right.
                    const double border = 1.0 / kSide;
                    if (std::abs(sx) < border || std::abs(sx - 1.0) < border || std::abs(sy) < border ||
                        std::abs(sy - 1.0) < border) {
                        continue;
                    }
                    offPicture = !clear && (sx < 0.0 || sx > 1.0 || sy < 0.0 || sy > 1.0);
                }
                ++checked;
                const uint8_t* px = &out[4 * (j * kSide + i)];
                const std::string where = "output pixel " + std::to_string(i) + "," + std::to_string(j) +
                                          " canvas point " + std::to_string(sx) + "," + std::to_string(sy);
                if (clear || (offPicture && !w.white)) {
                    ++outside;
                    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0) << where;
                    continue;
                }
                if (offPicture) {
                    ++outside;
                    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 4 * 255) << where;
                    continue;
                }
                ++inside;
                EXPECT_NEAR(px[0], std::clamp(256.0 * sx, 2.0, 254.0), 3.0) << where;
                EXPECT_NEAR(px[1], std::clamp(256.0 * sy, 2.0, 254.0), 3.0) << where;
                EXPECT_EQ(px[2], 128) << where;
                EXPECT_EQ(px[3], 255) << where;
            }
        }
        // Most pixels are checked, and the warped cases show both the picture and the rest.
        EXPECT_GT(checked, kSide * kSide * 3 / 4);
        EXPECT_GT(inside, kSide * kSide / 4);
        if (w.complete) {
            EXPECT_GT(outside, kSide);
        }
    }
    gst_object_unref(transformation);
}
