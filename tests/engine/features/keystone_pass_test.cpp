// A camera's transformation pass warping its canvas by the keystone shader's
// uniforms: a frame whose red and green grow with x and y goes through
// vexagltransformation with a "keystone" setting, and every pixel is compared
// with the inverse perspective matrix applied here in double precision (OpenGL
// under xvfb-run). A camera's YUY2 picture is converted in the same pass: the result is compared
// with the picture converted by glcolorconvert in front, and the stage asks for YUY2 only while
// it draws (a running stream switched back and forth).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <random>
#include <thread>
#include <vector>

#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include "EngineTestSupport.h"
#include "GlFrameRun.h"
#include "Notifier.h"
#include "TestTimeScale.h"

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

// The canvas point (fractions of the picture) the warp's matrix sends output point (u, v) to.
void canvasPoint(const Warp& w, double u, double v, double* x, double* y)
{
    const double px = u * w.size[0];
    const double py = v * w.size[1];
    const double h = w.m[2][0] * px + w.m[2][1] * py + w.m[2][2];
    *x = (w.m[0][0] * px + w.m[0][1] * py + w.m[0][2]) / h / w.size[0];
    *y = (w.m[1][0] * px + w.m[1][1] * py + w.m[1][2]) / h / w.size[1];
}

// A pixel showing the gradient at texture point (sx, sy).
void expectGradient(const uint8_t* px, double sx, double sy, const std::string& where)
{
    EXPECT_NEAR(px[0], std::clamp(256.0 * sx, 2.0, 254.0), 3.0) << where;
    EXPECT_NEAR(px[1], std::clamp(256.0 * sy, 2.0, 254.0), 3.0) << where;
    EXPECT_EQ(px[2], 128) << where;
    EXPECT_EQ(px[3], 255) << where;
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
                    canvasPoint(w, u, v, &sx, &sy);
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
                expectGradient(px, sx, sy, where);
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

namespace {

// Where an output point of a turned (or mirrored) canvas shows the upright picture: a clockwise
// turn puts the picture's top-left corner at the canvas's top-right, a horizontal mirror swaps
// left and right.
void uprightPoint(int method, double a, double b, double* x, double* y)
{
    if (method == 1) {
        *x = b;
        *y = 1.0 - a;
    } else if (method == 4) {
        *x = 1.0 - a;
        *y = b;
    } else {
        *x = a;
        *y = b;
    }
}

} // namespace

// The warp together with the orientation, the region and the crop (the pass takes an output
// point through all of them in one go): every pixel is compared with the chain worked out here
// in double precision, output point -> canvas point (the warp) -> upright point (the turn undone)
// -> picture point (the region undone) -> input pixel (the crop).
TEST(KeystonePass, TheWarpComesBeforeTheTurnTheRegionAndTheCrop)
{
    lumi::test::ensureEngine();
    const struct {
        const char* name;
        bool warped;
        int method;
        int crop[4]; // left, top, right, bottom in input pixels
        double scale[2];
        double translation[2];
        bool white;
    } cases[] = {
        {"warped, turned clockwise, cropped and shrunk", true, 1, {8, 4, 4, 8}, {0.6, 0.55}, {0.05, -0.03}, true},
        {"mirrored, cropped and moved", false, 4, {6, 0, 10, 12}, {0.8, 0.9}, {-0.1, 0.08}, false},
    };
    const std::vector<uint8_t> in = gradient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GstElement* transformation = gst_element_factory_make("vexagltransformation", nullptr);
        ASSERT_NE(transformation, nullptr);
        gst_object_ref_sink(transformation);
        GstStructure* warp = uniforms(kWarps[0]);
        g_object_set(transformation, "background", c.white ? 2 : 3, "method", c.method, "crop-left", c.crop[0],
                     "crop-top", c.crop[1], "crop-right", c.crop[2], "crop-bottom", c.crop[3], "scale-x",
                     float(c.scale[0]), "scale-y", float(c.scale[1]), "translation-x", float(c.translation[0]),
                     "translation-y", float(c.translation[1]), "keystone", c.warped ? warp : nullptr, nullptr);
        gst_structure_free(warp);
        const std::vector<uint8_t> out = runThrough(transformation, in);
        gst_object_unref(transformation);
        ASSERT_EQ(out.size(), in.size());
        const Warp& w = kWarps[0];
        const double cropped[2] = {double(kSide - c.crop[0] - c.crop[2]), double(kSide - c.crop[1] - c.crop[3])};
        int shown = 0;
        int background = 0;
        int checked = 0;
        for (int j = 0; j < kSide; ++j) {
            for (int i = 0; i < kSide; ++i) {
                double u = (i + 0.5) / kSide;
                double v = (j + 0.5) / kSide;
                const double edge = 1.0 / kSide;
                if (c.warped) {
                    if (std::abs(u - w.rect[0]) < edge || std::abs(u - w.rect[2]) < edge || std::abs(v - w.rect[1]) < edge
                        || std::abs(v - w.rect[3]) < edge) {
                        continue;
                    }
                    if (u < w.rect[0] || u > w.rect[2] || v < w.rect[1] || v > w.rect[3]) {
                        ++checked;
                        EXPECT_EQ(out[4 * (j * kSide + i) + 3], 0) << "outside the rectangle at " << i << "," << j;
                        continue;
                    }
                    canvasPoint(w, u, v, &u, &v);
                }
                double ux = 0.0;
                double uy = 0.0;
                uprightPoint(c.method, u, v, &ux, &uy);
                // The region: the picture's point q sits at 0.5 + t + (q - 0.5) s on the canvas.
                const double qx = 0.5 + (ux - 0.5 - c.translation[0]) / c.scale[0];
                const double qy = 0.5 + (uy - 0.5 - c.translation[1]) / c.scale[1];
                // Within a pixel of the picture's border either side is right.
                const double border = 1.5 / kSide;
                if (std::abs(qx) < border || std::abs(qx - 1.0) < border || std::abs(qy) < border
                    || std::abs(qy - 1.0) < border) {
                    continue;
                }
                ++checked;
                const uint8_t* px = &out[4 * (j * kSide + i)];
                const std::string where = "output pixel " + std::to_string(i) + "," + std::to_string(j);
                if (qx < 0.0 || qx > 1.0 || qy < 0.0 || qy > 1.0) {
                    ++background;
                    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], c.white ? 4 * 255 : 0) << where;
                    continue;
                }
                ++shown;
                // The input texture point, and the gradient's colour there.
                const double sx = (c.crop[0] + qx * cropped[0]) / kSide;
                const double sy = (c.crop[1] + qy * cropped[1]) / kSide;
                expectGradient(px, sx, sy, where);
            }
        }
        EXPECT_GT(checked, kSide * kSide * 3 / 4);
        EXPECT_GT(shown, kSide * kSide / 4);
        EXPECT_GT(background, kSide);
    }
}

namespace {

// Luma 16 + 3x + y, chroma changing gently across the picture (Cb down the rows, Cr along them):
// YUY2 bytes Y0 Cb Y1 Cr for each pair of pixels.
std::vector<uint8_t> yuy2Gradient()
{
    std::vector<uint8_t> frame(kSide * kSide * 2);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* px = &frame[2 * (y * kSide + x)];
            px[0] = static_cast<uint8_t>(16 + 3 * x + y);
            px[1] = static_cast<uint8_t>(x % 2 == 0 ? 90 + y : 100 + x / 2);
        }
    }
    return frame;
}

// A pixel of the YUY2 picture in RGBA by BT.601 in studio range (the picture is small, so its
// caps take BT.601), worked out here in double precision.
void bt601(const std::vector<uint8_t>& yuy2, int x, int y, double rgb[3])
{
    const uint8_t* pair = &yuy2[2 * (y * kSide + (x & ~1))];
    const double luma = (yuy2[2 * (y * kSide + x)] - 16.0) * 255.0 / 219.0;
    const double cb = (pair[1] - 128.0) * 255.0 / 224.0;
    const double cr = (pair[3] - 128.0) * 255.0 / 224.0;
    const double kr = 0.299;
    const double kb = 0.114;
    const double kg = 1.0 - kr - kb;
    rgb[0] = luma + 2.0 * (1.0 - kr) * cr;
    rgb[1] = luma - 2.0 * kb * (1.0 - kb) / kg * cb - 2.0 * kr * (1.0 - kr) / kg * cr;
    rgb[2] = luma + 2.0 * (1.0 - kb) * cb;
}

// The frames reaching the sink, counted by a pad probe that wakes the test's waits.
struct SinkFrames {
    std::atomic<int> count{0};
    lumi::test::Notifier arrived;
};

GstPadProbeReturn countFrame(GstPad*, GstPadProbeInfo*, gpointer frames)
{
    auto* sink = static_cast<SinkFrames*>(frames);
    ++sink->count;
    sink->arrived.notify();
    return GST_PAD_PROBE_OK;
}

} // namespace

// The stage converts a YUY2 picture in its own pass as glcolorconvert converts it in front of
// the stage, whatever the pass draws: every pixel of the two results agrees, and the upright
// picture matches the conversion worked out here.
TEST(KeystonePass, AYuy2PictureIsConvertedInThePassAsInFrontOfIt)
{
    lumi::test::ensureEngine();
    const std::vector<uint8_t> in = yuy2Gradient();
    GstStructure* warp = uniforms(kWarps[0]);
    const struct {
        const char* name;
        bool warped;
        float scale;
    } cases[] = {{"upright", false, 1.0F}, {"warped", true, 1.0F}, {"zoomed in", false, 1.6F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> outs[2];
        for (int converted = 0; converted < 2; ++converted) {
            GstElement* transformation = gst_element_factory_make("vexagltransformation", nullptr);
            ASSERT_NE(transformation, nullptr);
            g_object_set(transformation, "scale-x", c.scale, "scale-y", c.scale, "keystone", c.warped ? warp : nullptr,
                         nullptr);
            // In front: glcolorconvert to RGBA, or nothing (the stage takes the YUY2 picture).
            GstElement* front = nullptr;
            if (converted) {
                GstElement* convert = gst_element_factory_make("glcolorconvert", nullptr);
                GstElement* rgba = gst_element_factory_make("capsfilter", nullptr);
                GstCaps* caps = gst_caps_from_string("video/x-raw(memory:GLMemory), format=RGBA");
                g_object_set(rgba, "caps", caps, nullptr);
                gst_caps_unref(caps);
                front = gst_bin_new(nullptr);
                gst_bin_add_many(GST_BIN(front), convert, rgba, nullptr);
                ASSERT_TRUE(gst_element_link(convert, rgba));
                GstPad* sink = gst_element_get_static_pad(convert, "sink");
                GstPad* src = gst_element_get_static_pad(rgba, "src");
                gst_element_add_pad(front, gst_ghost_pad_new("sink", sink));
                gst_element_add_pad(front, gst_ghost_pad_new("src", src));
                gst_object_unref(sink);
                gst_object_unref(src);
            }
            outs[converted] = runFrameThrough(transformation, in, "YUY2", kSide, kSide, front);
            ASSERT_EQ(outs[converted].size(), size_t(kSide * kSide * 4)) << (converted ? "converted in front" : "in the pass");
        }
        int largest = 0;
        for (size_t i = 0; i < outs[0].size(); ++i) {
            largest = std::max(largest, std::abs(int(outs[0][i]) - int(outs[1][i])));
            EXPECT_NEAR(outs[0][i], outs[1][i], 4) << "pixel " << (i / 4) % kSide << "," << i / 4 / kSide << " channel " << i % 4;
        }
        RecordProperty(std::string("largest difference ") + c.name, largest);
        // The picture is there: its red spans most of the gradient.
        int low = 255;
        int high = 0;
        for (size_t i = 0; i < outs[0].size(); i += 4) {
            low = std::min<int>(low, outs[0][i]);
            high = std::max<int>(high, outs[0][i]);
        }
        EXPECT_GT(high - low, 100);
        if (!c.warped && c.scale == 1.0F) {
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    double rgb[3];
                    bt601(in, x, y, rgb);
                    const uint8_t* px = &outs[0][4 * (y * kSide + x)];
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_NEAR(px[k], std::clamp(rgb[k], 0.0, 255.0), 2.5) << x << "," << y << " channel " << k;
                    }
                    EXPECT_EQ(px[3], 255);
                }
            }
        }
    }
    gst_structure_free(warp);
}

// The stage behind a colour conversion that may hand on YUY2 or RGBA: it takes RGBA and passes it
// through while it has nothing to change, takes YUY2 (the conversion in front passing the picture
// through) while it warps, and comes back to RGBA and the pass-through once the warp is off,
// the stream going on throughout.
namespace {

// A camera's stream through the stage: YUY2 frames uploaded, converted in front of the stage
// unless the stage takes them as they are, downloaded and counted at the sink.
class Yuy2StageRun {
public:
    Yuy2StageRun()
    {
        lumi::test::ensureEngine();
        pipeline = gst_parse_launch(
            "appsrc name=src is-live=true do-timestamp=true format=time "
            "caps=video/x-raw,format=YUY2,width=64,height=64,framerate=30/1 ! glupload ! glcolorconvert name=convert ! "
            "video/x-raw(memory:GLMemory),format={RGBA,YUY2} ! vexagltransformation name=stage opaque-input=true ! "
            "gldownload ! video/x-raw,format=RGBA ! fakesink name=sink sync=false",
            nullptr);
        if (!pipeline) {
            return;
        }
        src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
        stage = gst_bin_get_by_name(GST_BIN(pipeline), "stage");
        convert = gst_bin_get_by_name(GST_BIN(pipeline), "convert");
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, countFrame, &frames, nullptr);
        gst_object_unref(sinkPad);
    }

    ~Yuy2StageRun()
    {
        pushing = false;
        if (feeder.joinable()) {
            feeder.join();
        }
        if (!pipeline) {
            return;
        }
        gst_element_set_state(pipeline, GST_STATE_NULL);
        for (GstElement* e : {src, stage, convert, sink}) {
            gst_object_unref(e);
        }
        gst_object_unref(pipeline);
    }

    bool start(std::chrono::milliseconds frameInterval = std::chrono::milliseconds(20))
    {
        if (!pipeline || gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            return false;
        }
        // The feeder stands for a camera: it delivers a frame every 20 ms (by default) on its own steady
        // schedule, however long the pipeline takes for one (answering appsrc's need-data instead
        // would push frames as fast as the pipeline takes them, which no camera does). Behind its
        // schedule (a loaded machine) it starts a new one from now rather than sending the missed
        // frames in a burst, as a camera drops the frames it could not deliver.
        feeder = std::thread([this, frameInterval] {
            auto next = std::chrono::steady_clock::now();
            while (pushing) {
                gst_app_src_push_buffer(GST_APP_SRC(src), gst_buffer_new_memdup(picture.data(), picture.size()));
                next += frameInterval;
                const auto now = std::chrono::steady_clock::now();
                if (next < now) {
                    next = now;
                }
                std::this_thread::sleep_until(next);
            }
        });
        return true;
    }

    // More frames reach the sink (the stream goes on).
    bool flows(int more = 5)
    {
        const int before = frames.count;
        return frames.arrived.waitFor([&] { return frames.count > before + more; }, lumi::test::scaledMs(30000));
    }

    std::string inputFormat() const
    {
        GstPad* pad = gst_element_get_static_pad(stage, "sink");
        GstCaps* caps = gst_pad_get_current_caps(pad);
        gst_object_unref(pad);
        std::string format;
        if (caps) {
            const gchar* name = gst_structure_get_string(gst_caps_get_structure(caps, 0), "format");
            format = name ? name : "";
            gst_caps_unref(caps);
        }
        return format;
    }

    static bool passes(GstElement* e) { return gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(e)) != FALSE; }

    GstElement* pipeline = nullptr;
    GstElement* src = nullptr;
    GstElement* stage = nullptr;
    GstElement* convert = nullptr;
    GstElement* sink = nullptr;
    SinkFrames frames;

private:
    const std::vector<uint8_t> picture = yuy2Gradient();
    std::atomic<bool> pushing{true};
    std::thread feeder;
};

// Counts the GLib criticals logged meanwhile (a failed precondition in a GL element), passing
// each on to the handler that was in place.
class CriticalCount {
public:
    CriticalCount() { previous = g_log_set_default_handler(count, this); }
    ~CriticalCount() { g_log_set_default_handler(previous, nullptr); }
    int criticals() const { return seen; }

private:
    static void count(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self)
    {
        auto* counter = static_cast<CriticalCount*>(self);
        if (level & G_LOG_LEVEL_CRITICAL) {
            ++counter->seen;
        }
        g_log_default_handler(domain, level, message, nullptr);
    }

    GLogFunc previous = nullptr;
    std::atomic<int> seen{0};
};

} // namespace

TEST(KeystonePass, TheStageAsksForYuy2OnlyWhileItDraws)
{
    Yuy2StageRun run;
    ASSERT_NE(run.pipeline, nullptr);
    ASSERT_TRUE(run.start());
    const auto passes = Yuy2StageRun::passes;
    GstStructure* warp = uniforms(kWarps[0]);
    const struct {
        const char* name;
        bool warped;
        const char* format; // what reaches the stage
        bool stagePasses;
        bool conversionPasses;
    } phases[] = {
        {"at rest", false, "RGBA", true, false},
        {"warping", true, "YUY2", false, true},
        {"at rest again", false, "RGBA", true, false},
        {"warping again", true, "YUY2", false, true},
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        g_object_set(run.stage, "keystone", phase.warped ? warp : nullptr, nullptr);
        // Asked again as each frame reaches the sink: the stage changes its input and its
        // pass-through while frames flow, and they go on flowing.
        EXPECT_TRUE(run.frames.arrived.waitFor(
            [&] {
                return run.inputFormat() == phase.format && passes(run.stage) == phase.stagePasses
                       && passes(run.convert) == phase.conversionPasses;
            },
            lumi::test::scaledMs(30000)))
            << "the stage takes " << run.inputFormat() << (passes(run.stage) ? ", passing through" : ", drawing")
            << "; the conversion " << (passes(run.convert) ? "passes through" : "converts");
        EXPECT_TRUE(run.flows());
    }
    gst_structure_free(warp);
}

// The warp switched on and off at any moment of a frame's way through the stage (frames coming
// fast, the moments chosen at random with a fixed seed): the stage never draws into output it
// allocated while passing through, and the stream goes on.
TEST(KeystonePass, SwitchingAtAnyMomentKeepsTheStreamFlowing)
{
    CriticalCount log;
    Yuy2StageRun run;
    ASSERT_NE(run.pipeline, nullptr);
    ASSERT_TRUE(run.start(std::chrono::milliseconds(2)));
    ASSERT_TRUE(run.flows(2));
    GstStructure* warp = uniforms(kWarps[1]);
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> pauseUs(0, 4000);
    for (int i = 0; i < 1000; ++i) {
        g_object_set(run.stage, "keystone", i % 2 == 0 ? warp : nullptr, nullptr);
        // The pause places the next switch somewhere in a frame's way: it is the case's input.
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        if (i % 100 == 99) {
            ASSERT_TRUE(run.flows(1)) << "after " << i + 1 << " switches";
        }
    }
    gst_structure_free(warp);
    EXPECT_TRUE(run.flows());
    EXPECT_EQ(log.criticals(), 0);
}
