// The chroma-key stage's shader against the keying rule worked out here in double precision:
// a frame of test colours (a grid over the RGB cube and colours around the key) goes through
// the stage element the engine builds, with the uniforms it sets, and every pixel's alpha and
// colour is compared with the rule (OpenGL under xvfb-run). The same for a camera's
// transformation pass keying on the way; and the stage, idle, handing a YUY2 picture on.
#include <gtest/gtest.h>
#include <gst/base/gstbasetransform.h>

#include <QColor>
#include <cmath>
#include <vector>

#include "EngineTestSupport.h"
#include "GlFrameRun.h"
#include "RemoveBackground.h"

namespace {

constexpr int kSide = 64;
constexpr double kDistanceSlack = 0.5;

struct Rgba {
    int r, g, b, a;
};

double linear(double v)
{
    return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
}

double curve(double t)
{
    return t > 0.008856 ? std::pow(t, 1.0 / 3.0) : 7.787 * t + 0.137931;
}

void lab(double r8, double g8, double b8, double out[3])
{
    const double r = linear(r8 / 255.0);
    const double g = linear(g8 / 255.0);
    const double b = linear(b8 / 255.0);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    out[0] = 116.0 * curve(y) - 16.0;
    out[1] = 500.0 * (curve(x) - curve(y));
    out[2] = 200.0 * (curve(y) - curve(z));
}

bool skin(double r, double g, double b)
{
    const double mx = std::max(r, std::max(g, b));
    const double mn = std::min(r, std::min(g, b));
    const bool uniformLight = r > 50 && g > 40 && b > 20 && mx - mn > 10 && r - g > 10 && r > g && r > b;
    const bool flashLight = r > 220 && g > 210 && b > 170 && std::abs(r - g) <= 15 && r > b && g > b;
    return uniformLight || flashLight;
}

struct Expected {
    double r, g, b, a; // 0..255
    double distance;
};

// The keying rule: transparent within the similarity, opaque beyond similarity plus smoothing,
// a ramp between; the key colour's spill is taken out (toward grey) in the ramp and up to 10
// units beyond it, except on skin tones there.
Expected keyed(const Rgba& in, const QColor& key, int similarity, int smooth, int spillPercent)
{
    if (in.a == 0) {
        return {double(in.r), double(in.g), double(in.b), 0.0, 0.0};
    }
    double p[3];
    double k[3];
    lab(in.r, in.g, in.b, p);
    lab(key.red(), key.green(), key.blue(), k);
    const double d = std::sqrt((p[0] - k[0]) * (p[0] - k[0]) + (p[1] - k[1]) * (p[1] - k[1])
                               + (p[2] - k[2]) * (p[2] - k[2]));
    const double spill = spillPercent / 100.0;
    const double low = similarity;
    const double high = similarity + smooth;
    double alpha = 1.0;
    bool desaturate = false;
    if (d < low) {
        alpha = 0.0;
    } else if (d > high) {
        desaturate = d < high + 10.0 && !skin(in.r, in.g, in.b);
    } else {
        desaturate = true;
        alpha = smooth > 0 ? (d - low) / smooth : 0.0;
    }
    double r = in.r;
    double g = in.g;
    double b = in.b;
    if (desaturate) {
        const double grey = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        r += (grey - r) * spill;
        g += (grey - g) * spill;
        b += (grey - b) * spill;
    }
    return {r, g, b, alpha * 255.0, d};
}

std::vector<Rgba> testColours(const QColor& key)
{
    std::vector<Rgba> colours;
    // Grid values that stay clear of the skin test's limits (20, 40, 50, 170, 210, 220) and
    // whose differences never meet its 10 and 15.
    for (int r = 8; r < 256; r += 17) {
        for (int g = 8; g < 256; g += 17) {
            for (int b = 8; b < 256; b += 17) {
                colours.push_back({r, g, b, 255});
            }
        }
    }
    // Around the key colour, into the ramp and past it.
    for (int i = 0; colours.size() < kSide * kSide - 8; ++i) {
        const int dr = (i % 9) * 6;
        const int dg = ((i / 9) % 9) * 6 - 24;
        const int db = ((i / 81) % 9) * 6 - 24;
        colours.push_back({std::clamp(key.red() + dr, 0, 255), std::clamp(key.green() + dg, 0, 255),
                           std::clamp(key.blue() + db, 0, 255), 255});
    }
    // Transparent pixels stay as they are.
    while (colours.size() < kSide * kSide) {
        colours.push_back({200, 30, 90, 0});
    }
    return colours;
}

// Runs one frame through the stage element; the frame read back in RGBA, or empty.
std::vector<uint8_t> runThrough(GstElement* stage, const std::vector<Rgba>& colours)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(colours.size() * 4);
    for (const Rgba& c : colours) {
        for (int v : {c.r, c.g, c.b, c.a}) {
            pixels.push_back(static_cast<uint8_t>(v));
        }
    }
    return runRgbaFrameThrough(stage, pixels, kSide, kSide);
}

struct KeyCase {
    QColor key;
    int similarity;
    int smooth;
    int spill;
};

const KeyCase kCases[] = {
    {QColor(0, 177, 64), 50, 15, 60}, // the default setting
    {QColor(30, 60, 200), 20, 40, 100},
    {QColor(0, 177, 64), 10, 0, 0},
    {QColor(250, 250, 250), 35, 5, 30},
};

std::string describe(const KeyCase& c)
{
    return c.key.name().toStdString() + " similarity " + std::to_string(c.similarity) + " smooth "
           + std::to_string(c.smooth) + " spill " + std::to_string(c.spill);
}

void fill(Medora::VexaGstBgRemovalChromaKeyParam& param, const KeyCase& c)
{
    EXPECT_TRUE(param.setColor(c.key));
    EXPECT_TRUE(param.setSimilarity(c.similarity));
    EXPECT_TRUE(param.setSmoothRange(c.smooth));
    EXPECT_TRUE(param.setColorSpill(c.spill));
}

// Every pixel of a keyed frame against the rule. `colourOfClear`: whether a pixel that ends
// fully transparent must keep its colour (the stage's output), or carries none (a picture laid
// over a transparent background, whose transparent pixels are transparent black).
void expectKeyed(const std::vector<uint8_t>& out, const std::vector<Rgba>& colours, const KeyCase& c,
                 bool colourOfClear)
{
    ASSERT_EQ(out.size(), size_t(kSide * kSide * 4));
    {
        int checked = 0;
        int transparent = 0;
        int ramp = 0;
        for (size_t i = 0; i < colours.size(); ++i) {
            const Expected e = keyed(colours[i], c.key, c.similarity, c.smooth, c.spill);
            // The shader works in single precision and with the renderer's own functions: its
            // distance may differ from this one by up to half a unit (the settings step by whole units). Right at a step of the
            // rule either side is right; on the ramp that half unit moves the alpha.
            bool atStep = false;
            for (double edge : {double(c.similarity), double(c.similarity + c.smooth),
                                double(c.similarity + c.smooth + 10)}) {
                atStep = atStep || std::abs(e.distance - edge) < kDistanceSlack;
            }
            if (atStep && colours[i].a != 0) {
                continue;
            }
            ++checked;
            transparent += e.a < 0.5 ? 1 : 0;
            ramp += e.a > 0.5 && e.a < 254.5 ? 1 : 0;
            const uint8_t* px = &out[4 * i];
            const auto where = [&] {
                return "pixel " + std::to_string(i) + " in (" + std::to_string(colours[i].r) + ","
                       + std::to_string(colours[i].g) + "," + std::to_string(colours[i].b) + ","
                       + std::to_string(colours[i].a) + ") distance " + std::to_string(e.distance);
            };
            const double alphaSlack = 2.0 + (c.smooth > 0 ? 255.0 * kDistanceSlack / c.smooth : 0.0);
            EXPECT_NEAR(px[3], e.a, alphaSlack) << where();
            if (!colourOfClear && (e.a < 0.5 || colours[i].a == 0)) {
                EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0) << where();
                continue;
            }
            EXPECT_NEAR(px[0], e.r, 2.0) << where();
            EXPECT_NEAR(px[1], e.g, 2.0) << where();
            EXPECT_NEAR(px[2], e.b, 2.0) << where();
        }
        EXPECT_GT(checked, kSide * kSide * 95 / 100);
        // Each case has keyed pixels; those with smoothing have pixels on the ramp too.
        EXPECT_GT(transparent, 10);
        if (c.smooth >= 5) {
            EXPECT_GT(ramp, 10);
        }
    }
}

} // namespace

TEST(ChromaKeyShader, EveryPixelFollowsTheKeyingRule)
{
    lumi::test::ensureEngine();
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(describe(c));
        Medora::VideoProcessing::RemoveBackground stage;
        ASSERT_TRUE(stage.createRemoveBackground(VIDEO_OUTPUT_OPENGL, Medora::BG_REMOVAL_TYPE_CHROMA_KEY));
        Medora::VexaGstBgRemovalChromaKeyParam param;
        fill(param, c);
        ASSERT_TRUE(stage.updateParam(&param));
        const std::vector<Rgba> colours = testColours(c.key);
        expectKeyed(runThrough(stage.getElement(), colours), colours, c, true);
    }
}

// A camera's transformation pass keys by the same rule with the stage's uniforms; over its
// (default, transparent) background a fully transparent pixel is transparent black. One
// element takes the settings one after another, as a camera's does.
TEST(ChromaKeyShader, TheTransformationPassKeysByTheSameRule)
{
    lumi::test::ensureEngine();
    GstElement* transformation = gst_element_factory_make("vexagltransformation", nullptr);
    ASSERT_NE(transformation, nullptr);
    gst_object_ref_sink(transformation);
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(describe(c));
        Medora::VexaGstBgRemovalChromaKeyParam param;
        fill(param, c);
        GstStructure* uniforms = Medora::VideoProcessing::RemoveBackground::chromaKeyUniforms(&param);
        ASSERT_NE(uniforms, nullptr);
        g_object_set(transformation, "chroma-key", uniforms, nullptr);
        gst_structure_free(uniforms);
        const std::vector<Rgba> colours = testColours(c.key);
        expectKeyed(runThrough(transformation, colours), colours, c, false);
    }
    // Without a key the pass leaves every opaque colour as it was.
    g_object_set(transformation, "chroma-key", nullptr, nullptr);
    const std::vector<Rgba> colours = testColours(kCases[0].key);
    const std::vector<uint8_t> out = runThrough(transformation, colours);
    ASSERT_EQ(out.size(), size_t(kSide * kSide * 4));
    for (size_t i = 0; i < colours.size(); ++i) {
        if (colours[i].a == 255) {
            EXPECT_EQ(out[4 * i], colours[i].r);
            EXPECT_EQ(out[4 * i + 1], colours[i].g);
            EXPECT_EQ(out[4 * i + 2], colours[i].b);
            EXPECT_EQ(out[4 * i + 3], 255);
        }
    }
    gst_object_unref(transformation);
}

namespace {

// A YUY2 frame of kSide x kSide, left half one colour, right half another (BT.601, studio
// range, as a camera delivers it).
std::vector<uint8_t> yuy2Halves(const QColor& left, const QColor& right)
{
    const auto yuv = [](const QColor& c, double out[3]) {
        const double r = c.red();
        const double g = c.green();
        const double b = c.blue();
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        out[0] = 16.0 + y * 219.0 / 255.0;
        out[1] = 128.0 + (b - y) / 1.772 * 224.0 / 255.0;
        out[2] = 128.0 + (r - y) / 1.402 * 224.0 / 255.0;
    };
    double l[3];
    double r[3];
    yuv(left, l);
    yuv(right, r);
    std::vector<uint8_t> frame;
    for (int row = 0; row < kSide; ++row) {
        for (int pair = 0; pair < kSide / 2; ++pair) {
            const double* c = pair < kSide / 4 ? l : r;
            for (double v : {c[0], c[1], c[0], c[2]}) {
                frame.push_back(static_cast<uint8_t>(std::lround(v)));
            }
        }
    }
    return frame;
}

} // namespace

// The camera's chroma-key stage while the key is applied further down: a YUY2 picture leaves it
// as it came, bytes and format, without a pass. With its key it converts the picture and keys it
// in one pass (the key colour gone, the other colour kept).
TEST(ChromaKeyShader, TheIdleStageHandsAYuy2PictureOnAsItCame)
{
    lumi::test::ensureEngine();
    Medora::VideoProcessing::RemoveBackground stage;
    ASSERT_TRUE(stage.createRemoveBackground(VIDEO_OUTPUT_OPENGL, Medora::BG_REMOVAL_TYPE_CHROMA_KEY));
    Medora::VexaGstBgRemovalChromaKeyParam param; // the default key colour is (0, 177, 64)
    ASSERT_TRUE(stage.updateParam(&param));
    const std::vector<uint8_t> frame = yuy2Halves(QColor(0, 177, 64), QColor(220, 20, 20));

    stage.setKeyAppliedDownstream(true);
    EXPECT_TRUE(stage.passesAnyFormat());
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=src format=time ! glupload ! capsfilter caps=video/x-raw(memory:GLMemory),format=YUY2 name=front ! "
        "gldownload ! appsink name=sink sync=false caps=video/x-raw,format=YUY2",
        &error);
    ASSERT_NE(pipeline, nullptr) << (error ? error->message : "");
    GstElement* element = stage.getElement();
    GstElement* front = gst_bin_get_by_name(GST_BIN(pipeline), "front");
    GstPad* frontSrc = gst_element_get_static_pad(front, "src");
    GstPad* downloadSink = gst_pad_get_peer(frontSrc);
    GstElement* download = gst_pad_get_parent_element(downloadSink);
    gst_pad_unlink(frontSrc, downloadSink);
    gst_bin_add(GST_BIN(pipeline), element);
    ASSERT_TRUE(gst_element_link_many(front, element, download, nullptr));
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "YUY2", "width", G_TYPE_INT, kSide,
                                        "height", G_TYPE_INT, kSide, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
    g_object_set(src, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBuffer* buffer = gst_buffer_new_memdup(frame.data(), frame.size());
    GST_BUFFER_PTS(buffer) = 0;
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    std::vector<uint8_t> out;
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 60 * GST_SECOND)) {
        GstMapInfo map;
        if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            out.assign(map.data, map.data + map.size);
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
        gst_sample_unref(sample);
    }
    EXPECT_TRUE(gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(element)));
    EXPECT_EQ(out, frame);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_ref(element);
    gst_bin_remove(GST_BIN(pipeline), element);
    for (GstObject* own : {GST_OBJECT(src), GST_OBJECT(sink), GST_OBJECT(front), GST_OBJECT(download),
                           GST_OBJECT(frontSrc), GST_OBJECT(downloadSink), GST_OBJECT(pipeline)}) {
        gst_object_unref(own);
    }

    // Keying again: RGBA out, the key colour transparent, the other colour opaque and kept.
    stage.setKeyAppliedDownstream(false);
    EXPECT_FALSE(stage.passesAnyFormat());
    const std::vector<uint8_t> keyed = runFrameThrough(element, frame, "YUY2", kSide, kSide);
    gst_object_unref(element);
    ASSERT_EQ(keyed.size(), size_t(kSide * kSide * 4));
    for (int row : {2, kSide / 2, kSide - 3}) {
        SCOPED_TRACE(row);
        const uint8_t* left = &keyed[(row * kSide + 4) * 4];
        const uint8_t* right = &keyed[(row * kSide + kSide - 5) * 4];
        EXPECT_EQ(left[3], 0);
        EXPECT_EQ(right[3], 255);
        EXPECT_NEAR(right[0], 220, 6);
        EXPECT_NEAR(right[1], 20, 6);
        EXPECT_NEAR(right[2], 20, 6);
    }
}
