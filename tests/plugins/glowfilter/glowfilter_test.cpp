// The glowfilter element on GStreamer GL (xvfb-run, Mesa's software renderer): its properties,
// the beauty pass, stickers (still, animated, enciphered, hostile) placed by face records, and
// state changes with stickers on. Frames go through "glupload ! glowfilter ! gldownload" in a
// harness; the state changes use a pipeline between appsrc and appsink.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "GlowTestSupport.h"
#include "LaunchedPipeline.h"
#include "glowshaders.h"

using namespace glowtest;

namespace {

// Drives the filter through its properties and judges it mainly by the pixels of the frames that
// come out. A picture in memory becomes a timestamped buffer, goes through a Chain or a Pipeline,
// and is read back as a picture to be sampled at chosen points or counted by colour. Faces,
// stickers and models are handed over as GstStructure properties between frames. A sticker or
// model may show only some frames after its property was set, so tests push frames until it
// appears before they check exact pixels. Each Chain or Pipeline keeps the frame clock in clock_,
// and animations are timed by the stamps taken from it.
constexpr int W = 128;
constexpr int H = 96;
const Rgba kGrey{100, 100, 100, 255};

// A scratch directory that lives as long as the object. Tests declare it before their Chain or
// Pipeline, so the filter is torn down first and the files outlast it.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/glowfilterXXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { run("rm -rf '" + path + "'"); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// complete-effect emissions per id (emitted on the GL thread).
struct Completions {
    // Guards byId: the signal handler adds to it on one thread while the test reads it on another.
    std::mutex lock;
    std::map<int, int> byId;
    // Static so that it can serve as a plain C callback; the Completions object comes back through
    // the user data pointer.
    static void onComplete(GstElement*, int id, gpointer data)
    {
        auto* self = static_cast<Completions*>(data);
        std::lock_guard<std::mutex> guard(self->lock);
        ++self->byId[id];
    }
    int of(int id)
    {
        std::lock_guard<std::mutex> guard(lock);
        // operator[] makes a missing entry with the value 0, so an id that has not completed reads
        // as zero.
        return byId[id];
    }
};

// Copies the pixels, so the picture may go away while the buffer is still in use. Rows are packed
// at width * 4 bytes, which is also the default RGBA stride, so no video meta is needed. The
// caller owns the buffer until it pushes it.
GstBuffer* bufferOf(const Picture& picture, GstClockTime pts)
{
    GstBuffer* buffer = gst_buffer_new_memdup(picture.rgba.data(), picture.rgba.size());
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
    return buffer;
}

// Copies a raw output frame into a packed picture. The caps supply the format and size that the
// buffer itself does not carry, and the buffer stays the caller's. A frame that cannot be mapped
// is reported as a failure and gives an empty picture.
Picture pictureOf(GstBuffer* buffer, const GstCaps* caps)
{
    Picture out;
    GstVideoInfo info;
    EXPECT_TRUE(gst_video_info_from_caps(&info, caps));
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        ADD_FAILURE() << "output frame does not map";
        return out;
    }
    out.width = GST_VIDEO_FRAME_WIDTH(&frame);
    out.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    for (int y = 0; y < out.height; ++y) {
        // Row by row, because the stride of the mapped frame may be wider than the packed width *
        // 4 of the picture.
        std::memcpy(&out.rgba[size_t(y) * out.width * 4], data + size_t(y) * stride, size_t(out.width) * 4);
    }
    gst_video_frame_unmap(&frame);
    return out;
}

std::string capsText(int w, int h)
{
    return "video/x-raw,format=RGBA,width=" + std::to_string(w) + ",height=" + std::to_string(h)
           + ",framerate=30/1";
}

// glupload ! glowfilter ! gldownload in a harness.
class Chain {
public:
    explicit Chain(const std::string& properties = "", int w = W, int h = H) : w_(w), h_(h)
    {
        // The properties are spliced into the launch text, so they are set before the first frame
        // arrives.
        harness_ = gst_harness_new_parse(("glupload ! glowfilter name=glow " + properties + " ! gldownload").c_str());
        gst_harness_set_src_caps_str(harness_, capsText(w, h).c_str());
        gst_harness_set_sink_caps_str(harness_, capsText(w, h).c_str());
        // The harness looks elements up by factory name, hence "glowfilter" and not the instance
        // name "glow". The reference returned is ours and is dropped in the destructor.
        filter = gst_harness_find_element(harness_, "glowfilter");
        // The handler keeps the address of the completions member, so a Chain has to stay where it
        // was built while its filter can emit.
        g_signal_connect(filter, "complete-effect", G_CALLBACK(Completions::onComplete), &completions);
    }
    ~Chain()
    {
        gst_object_unref(filter);
        gst_harness_teardown(harness_);
    }
    // One frame through; pts in seconds.
    Picture push(const Picture& in, double seconds)
    {
        // Takes over the input buffer and waits for one output buffer, which then belongs to this
        // method. A null result means that none came in time.
        GstBuffer* out = gst_harness_push_and_pull(harness_, bufferOf(in, GstClockTime(seconds * GST_SECOND)));
        if (!out) {
            ADD_FAILURE() << "no output frame";
            return Picture();
        }
        GstCaps* caps = gst_caps_from_string(capsText(w_, h_).c_str());
        Picture picture = pictureOf(out, caps);
        gst_caps_unref(caps);
        gst_buffer_unref(out);
        return picture;
    }
    // Pushes frames 1/30 s apart (and waits a little between them, for the worker) until the
    // output satisfies the check; the time of the frame that did, or a negative value.
    double pushUntil(const Picture& in, const std::function<bool(const Picture&)>& check, double seconds = 20.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            // The clock moves on before the check, so on success the frame shown had time t and
            // clock_ already stands 1/30 s after it.
            const double t = clock_;
            clock_ += 1.0 / 30;
            if (check(push(in, t))) {
                return t;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Frame times start at 1.0 and grow, so a negative value cannot be mistaken for one;
        // callers test for >= 0.
        return -1.0;
    }
    // Time in seconds for the next frame of pushUntil. Tests that push frames themselves advance
    // it with "clock_ += step" or set it afterwards, so that stamps do not run backwards between
    // the two ways of pushing.
    double clock_ = 1.0;
    GstElement* filter = nullptr;
    Completions completions;

private:
    GstHarness* harness_ = nullptr;
    int w_, h_;
};

// Hands the face records to the filter. A negative number means the size of the vector; an empty
// vector gives a null pointer with the number 0, which stands for no face in view.
void setFaces(GstElement* filter, const std::vector<FaceRecord>& faces, int number = -1)
{
    // The structure carries a bare pointer into the vector and no copy of the records. Tests pass
    // temporaries that die at the end of the statement, so the pointer is good only during the
    // g_object_set call below.
    GstStructure* s = gst_structure_new("facelandmark", "number", G_TYPE_INT,
                                        number < 0 ? int(faces.size()) : number, "info", G_TYPE_POINTER,
                                        faces.empty() ? nullptr : faces.data(), nullptr);
    g_object_set(filter, "face-landmark-info", s, nullptr);
    gst_structure_free(s);
}

// Puts a key into a sticker description as a GVariant byte string. It has to run before
// addSticker, which frees the structure.
void setKey(GstStructure* s, const std::vector<uint8_t>& key)
{
    std::string text(key.begin(), key.end());
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_VARIANT);
    // g_variant_new_bytestring reads up to the first zero byte, so a key given here must not
    // contain one; the keys in the tests run from 01 or 11 to 10 and have none. The value takes
    // over the floating variant, and g_value_unset releases it after the structure has its own
    // copy.
    g_value_set_variant(&value, g_variant_new_bytestring(text.c_str()));
    gst_structure_set_value(s, "decrypt-key", &value);
    g_value_unset(&value);
}

// A face sticker 16x12 centred on landmark 30 of every face (reference face width 100).
GstStructure* faceSticker(int id, const std::string& file, bool repeat = false)
{
    // The box runs from 8 left of and 6 above the landmark, 16 wide and 12 high. With the default
    // face width of faceAt, 100, it is drawn at that size: a face at (40, 50) gets x 32..47 and y
    // 44..55. The bool goes through the variable arguments as an int, which is what G_TYPE_BOOLEAN
    // reads. The caller owns the result.
    return gst_structure_new("effect", "id", G_TYPE_INT, id, "type", G_TYPE_STRING, "face", "file", G_TYPE_STRING,
                             file.c_str(), "repeat", G_TYPE_BOOLEAN, repeat, "flm0-16", G_TYPE_INT, 100,
                             "position/origin", G_TYPE_STRING, "flm30", "position/left", G_TYPE_INT, -8,
                             "position/top", G_TYPE_INT, -6, "position/width", G_TYPE_INT, 16, "position/height",
                             G_TYPE_INT, 12, nullptr);
}

// A frame sticker 16x12 with its top-left corner at (left, top).
GstStructure* frameSticker(int id, const std::string& file, int left, int top)
{
    // Always repeating, so a still picture set this way stays on until it is removed. Its middle
    // lies at (left + 8, top + 6), the point the tests sample: (18, 16) for a sticker at (10, 10).
    return gst_structure_new("effect", "id", G_TYPE_INT, id, "type", G_TYPE_STRING, "frame", "file", G_TYPE_STRING,
                             file.c_str(), "repeat", G_TYPE_BOOLEAN, TRUE, "position/origin", G_TYPE_STRING,
                             "top-left", "position/left", G_TYPE_INT, left, "position/top", G_TYPE_INT, top,
                             "position/width", G_TYPE_INT, 16, "position/height", G_TYPE_INT, 12, nullptr);
}

// Consumes the structure: it is freed here, so anything to be added to it, such as a key, must go
// in first.
void addSticker(GstElement* filter, GstStructure* s)
{
    g_object_set(filter, "effect-cfg", s, nullptr);
    gst_structure_free(s);
}

// Compares colour only; alpha is ignored. The channels are promoted to int before the subtraction,
// so differences may be negative without wrapping. The default tolerance leaves room for rounding
// in the GL round trip.
bool near(Rgba a, Rgba b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string solidPng(const Folder& folder, const std::string& name, Rgba colour)
{
    const std::string path = folder.file(name);
    // 8x6 has the shape of the 16x12 sticker box at half the size, so it is enlarged evenly, and
    // with one flat colour the scaling cannot change the sampled values.
    EXPECT_TRUE(writePng(path, Picture::filled(8, 6, colour)));
    return path;
}

// Red, green, blue frames of 0.1 s each, assembled by apngasm.
std::string threeColourApng(const Folder& folder)
{
    const std::vector<std::string> frames = {solidPng(folder, "rgb0.png", {255, 0, 0, 255}),
                                             solidPng(folder, "rgb1.png", {0, 255, 0, 255}),
                                             solidPng(folder, "rgb2.png", {0, 0, 255, 255})};
    const std::string out = folder.file("anim.png");
    EXPECT_TRUE(assembleApng(out, frames, 1, 10));
    return out;
}

class Glowfilter : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so elements can be created in every test.
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_F(Glowfilter, InspectShowsThePropertiesWithTheirRangesAndTheSignal)
{
#ifdef LUMI_SANITIZED_BUILD
    GTEST_SKIP() << "the plain gst-inspect-1.0 cannot load a sanitized plug-in";
#endif
    // Error output is merged in, so messages about a plug-in that fails to load end up in the
    // searched text too.
    FILE* pipe = popen("gst-inspect-1.0 glowfilter 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        // fread does not end the chunk with a zero, so the length has to be passed along.
        text.append(chunk, n);
    }
    EXPECT_EQ(pclose(pipe), 0);
    const char* names[] = {"shader", "vertex", "fragment", "uniforms", "update-shader", "enable-beauty-face",
                           "soften-skin", "skin-alpha", "effect-cfg", "remove-effect", "effect-3d-cfg",
                           "remove-effect-3d", "max-face-num", "slim-face", "face-framerate",
                           "use-custom-background-color", "effect-3d-backgroundcolor-red",
                           "effect-3d-backgroundcolor-green", "effect-3d-backgroundcolor-blue",
                           "effect-3d-backgroundcolor-alpha", "face-landmark-info"};
    for (const char* name : names) {
        // "  name   : blurb" (short names are padded, long ones are not).
        const std::string line = std::string("\n  ") + name;
        // The newline and two spaces tie the match to the start of a property line, so "shader" is
        // not found inside "update-shader". The character after the name then rules out a longer
        // name, as remove-effect is also the start of remove-effect-3d.
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << name;
        const char after = text[at + line.size()];
        EXPECT_TRUE(after == ' ' || after == ':') << name;
    }
    // Searched as exact text, padding spaces included, so these strings depend on the column
    // layout of gst-inspect as well as on the filter's values.
    const char* expected[] = {
        "Integer. Range: 0 - 100 Default: 50", "Integer. Range: 0 - 100 Default: 45",
        "Integer. Range: 1 - 50 Default: 5", "Fraction. Range: 1/1 - 120/1 Default: 60/1",
        "Integer. Range: -2147483648 - 2147483647 Default: 0  Write only",
        "Float. Range:               0 -               1 Default:               1",
        "\"complete-effect\"", "Tessaline BeautyFace filter", "VEXA BeautyFace", "1.13.13",
    };
    for (const char* e : expected) {
        EXPECT_NE(text.find(e), std::string::npos) << e;
    }
}

// Needs no pipeline and no GL: the levels are written to a lone element and read back from its
// "uniforms" property.
TEST_F(Glowfilter, BeautyLevelsSetTheShaderUniforms)
{
    GstElement* filter = gst_element_factory_make("glowfilter", nullptr);
    ASSERT_NE(filter, nullptr);
    // Reads one float out of the uniforms structure. The value stays at -1 when the structure or
    // the field is missing or the field is not a float, and no expected value is negative.
    // g_object_get gives a structure of our own, which is freed here.
    auto uniform = [&](const char* name) {
        GstStructure* s = nullptr;
        g_object_get(filter, "uniforms", &s, nullptr);
        float value = -1.f;
        if (s) {
            gst_structure_get(s, name, G_TYPE_FLOAT, &value, nullptr);
            gst_structure_free(s);
        }
        return value;
    };
    EXPECT_EQ(uniform("sigmaD"), 1.f);
    EXPECT_EQ(uniform("skinalpha"), 1.f);
    // Levels written while beauty is off are only stored.
    g_object_set(filter, "soften-skin", 100, "skin-alpha", 100, nullptr);
    EXPECT_EQ(uniform("sigmaD"), 1.f);
    // With beauty on, the expected values follow 1 + soften / 25 and 1 + alpha / 10: levels 50 and
    // 45 give 3 and 5.5, levels 100 and 100 give 5 and 11. With it off both uniforms go back to 1
    // whatever the levels. All the cases run on the same element, so each one also tests the
    // change from the one before.
    const struct {
        bool on;
        int soften, alpha;
        float sigma, skin;
    } cases[] = {
        {true, 100, 100, 5.f, 11.f}, {true, 0, 0, 1.f, 1.f}, {true, 50, 45, 3.f, 5.5f}, {false, 80, 80, 1.f, 1.f},
    };
    for (const auto& c : cases) {
        // Properties are set in the order written, so the levels arrive when the switch already
        // has its new state.
        g_object_set(filter, "enable-beauty-face", c.on, "soften-skin", c.soften, "skin-alpha", c.alpha, nullptr);
        EXPECT_FLOAT_EQ(uniform("sigmaD"), c.sigma) << c.soften;
        EXPECT_FLOAT_EQ(uniform("skinalpha"), c.skin) << c.alpha;
    }
    gchar* fragment = nullptr;
    g_object_get(filter, "fragment", &fragment, nullptr);
    EXPECT_EQ(fragment, nullptr); // the built-in source is not handed out
    g_object_set(filter, "fragment", "void main() {}", nullptr);
    g_object_get(filter, "fragment", &fragment, nullptr);
    EXPECT_STREQ(fragment, "void main() {}");
    g_free(fragment);
    gst_object_unref(filter);
}

// A picture in which neighbouring pixels differ, so that a shift, a flip or swapped channels would
// show: (1, 0) is 7, 1, 5 and (0, 1) is 3, 11, 5.
Picture patterned(int w, int h)
{
    Picture p = Picture::filled(w, h, {0, 0, 0, 255});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.set(x, y, {uint8_t((x * 7 + y * 3) & 255), uint8_t((x * x + y * 11) & 255), uint8_t((x ^ y) * 5 & 255), 255});
        }
    }
    return p;
}

TEST_F(Glowfilter, BeautyOffGivesThePictureBack)
{
    Chain chain;
    const Picture in = patterned(W, H);
    for (int frame = 0; frame < 3; ++frame) {
        const Picture out = chain.push(in, frame / 30.0);
        // The loop below indexes both pictures with one counter, so a size mismatch has to end the
        // test here.
        ASSERT_EQ(out.rgba.size(), in.rgba.size());
        int worst = 0;
        for (size_t i = 0; i < in.rgba.size(); ++i) {
            worst = std::max(worst, std::abs(int(in.rgba[i]) - int(out.rgba[i])));
        }
        // One step per channel is allowed for rounding on the way to the GPU and back.
        EXPECT_LE(worst, 1) << "frame " << frame;
    }
}

// A face-sized ellipse of skin with soft blotches (about 12 pixels across) on a saturated blue
// background.
Picture facePicture(int w, int h)
{
    Picture p = Picture::filled(w, h, {0, 0, 255, 255});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The half axes are 0.3 of the width and 0.4 of the height. At 160x120 both are 48, so
            // the face covers x 32 to 128 around the middle at (80, 60).
            const double dx = (x - w / 2.0) / (w * 0.3);
            const double dy = (y - h / 2.0) / (h * 0.4);
            if (dx * dx + dy * dy <= 1.0) {
                // The waves have a half period of 6 pixels and a height of 14, so red stays within
                // 186..214, green within 126..154 and blue within 96..124. Nothing overflows a
                // byte, and no skin pixel can be taken for the background with its red of 0.
                const int blotch = int(std::lround(14.0 * std::sin(x * M_PI / 6) * std::sin(y * M_PI / 6)));
                p.set(x, y, {uint8_t(200 + blotch), uint8_t(140 + blotch), uint8_t(110 + blotch), 255});
            }
        }
    }
    return p;
}

// Spread of the green channel over the inner part of the face.
double skinSpread(const Picture& p)
{
    double sum = 0, sum2 = 0;
    int n = 0;
    // At 160x120 the window is x 54..105 and y 36..83. Its corners are well inside the ellipse, so
    // no background pixel enters the figure.
    for (int y = p.height / 2 - p.height / 5; y < p.height / 2 + p.height / 5; ++y) {
        for (int x = p.width / 2 - p.width / 6; x < p.width / 2 + p.width / 6; ++x) {
            const double g = p.at(x, y).g;
            sum += g;
            sum2 += g * g;
            ++n;
        }
    }
    const double mean = sum / n;
    // Standard deviation from the running sums: the root of the mean square less the square of the
    // mean.
    return std::sqrt(sum2 / n - mean * mean);
}

TEST_F(Glowfilter, BeautyOnSmoothsTheSkinAndLeavesTheBackground)
{
    const int w = 160, h = 120;
    Chain chain("enable-beauty-face=true soften-skin=100 skin-alpha=45", w, h);
    const Picture in = facePicture(w, h);
    const Picture out = chain.push(in, 0.0);
    ASSERT_EQ(out.width, w);
    const double before = skinSpread(in);
    const double after = skinSpread(out);
    RecordProperty("spread_before", std::to_string(before));
    RecordProperty("spread_after", std::to_string(after));
    // The spread has to fall by more than a fifth, so a filter that leaves the blotches as they
    // are fails.
    EXPECT_LT(after, before * 0.8) << before << " -> " << after;
    // Background well away from the face (the filters reach 20 pixels): unchanged.
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        // Twelve columns on each side: on the left, column 11 plus the reach of 20 ends at 31,
        // just short of the face, which begins at 32.
        for (int x = 0; x < 12; ++x) {
            for (int side : {x, w - 1 - x}) {
                const Rgba a = in.at(side, y), b = out.at(side, y);
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        }
    }
    EXPECT_LE(worst, 1);
}

// The built-in program is drawn in passes (its neighbourhoods taken at a quarter of the size);
// written as the fragment source, the same text runs as one pass reading every neighbourhood
// for every pixel. Both must give the same picture but for small differences: on a face with
// blotches and pixel noise, for each mix of the steps, with and without the slimming warp.
TEST_F(Glowfilter, BeautyPassesFollowTheOnePassProgram)
{
    const int w = 320, h = 240;
    Picture in = facePicture(w, h);
    // A fixed seed, so every run gets the same noise and the measured differences can be compared
    // between runs.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgba c = in.at(x, y);
            // Matches exactly the fill colour of facePicture. The background is left flat and
            // takes no step of the generator.
            if (c.b == 255 && c.r == 0) {
                continue; // background
            }
            // Unsigned arithmetic wraps by definition, which the generator relies on. The top
            // three bits give 0..7, shifted to -4..3, and the same amount goes to all three
            // channels of a pixel, so the noise changes brightness and hardly the hue.
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 29) - 4; // -4..3
            c.r = uint8_t(std::clamp(c.r + noise, 0, 255));
            c.g = uint8_t(std::clamp(c.g + noise, 0, 255));
            c.b = uint8_t(std::clamp(c.b + noise, 0, 255));
            in.set(x, y, c);
        }
    }
    struct Case {
        int soften, alpha, slim;
    };
    // Both steps together, each with the other level at 0, and the second mix again with slimming
    // on.
    const Case cases[] = {{100, 45, 0}, {80, 60, 0}, {0, 100, 0}, {100, 0, 0}, {80, 60, 1}};
    for (const Case& c : cases) {
        const std::string properties = "enable-beauty-face=true soften-skin=" + std::to_string(c.soften)
                                       + " skin-alpha=" + std::to_string(c.alpha) + " slim-face=" + std::to_string(c.slim);
        Chain passes(properties, w, h);
        Chain onePass(properties, w, h);
        g_object_set(onePass.filter, "fragment", glowfilter::beautyFragmentSource(), nullptr);
        // A jaw line: the contour points 0..16 from the left to the right of the face.
        std::vector<FaceRecord> faces = {faceAt(w / 2, h / 2, 120)};
        // An arc below the face centre at (160, 120): point 0 at (100, 120), point 8 at (160,
        // 170), point 16 at (220, 120). The other landmarks stay at the centre, where faceAt put
        // them.
        for (int k = 0; k <= 16; ++k) {
            faces[0].points[k][0] = w / 2 - 60 + 120 * k / 16;
            faces[0].points[k][1] = h / 2 + int(std::lround(50 * std::sin(M_PI * k / 16)));
        }
        // Both chains get the same faces before their first frame, so the warp of the last case
        // works on equal input in each.
        setFaces(passes.filter, faces);
        setFaces(onePass.filter, faces);
        const Picture a = passes.push(in, 0.0), b = onePass.push(in, 0.0);
        ASSERT_EQ(a.rgba.size(), b.rgba.size());
        double sum = 0;
        int worst = 0, over3 = 0, changed = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i) {
            const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
            sum += d;
            worst = std::max(worst, d);
            over3 += d > 3;
            // Counts how far the one-pass program departs from the input. Without this check two
            // programs that both do nothing would agree and pass.
            changed += std::abs(int(b.rgba[i]) - int(in.rgba[i])) > 3;
        }
        const double mean = sum / double(a.rgba.size());
        SCOPED_TRACE(properties);
        RecordProperty("mean_difference_" + std::to_string(&c - cases), std::to_string(mean));
        // A twentieth of the 320 * 240 * 4 = 307200 channel values, so at least 15361 of them have
        // to differ by more than 3.
        EXPECT_GT(changed, int(a.rgba.size() / 20)) << "the one-pass program hardly changed the picture";
        // Exactly equal pictures would mean the passes were not used (the element falls back on
        // the one-pass program when they cannot be built).
        EXPECT_GT(worst, 0);
        // The passes stay within 0.15 on average; a wrong skin-edge distance (one group of the
        // 5x5 grid counted against the wrong size) gives 0.22 where whitening is on.
        EXPECT_LT(mean, 0.2);
        // Bounds the outliers that the mean would hide: fewer than 3072 values may be off by more
        // than 3.
        EXPECT_LT(double(over3) / double(a.rgba.size()), 0.01) << "worst " << worst;
    }
}

TEST_F(Glowfilter, AnimatedStickerFollowsTheLandmarkFrameByFrameAndEndsOnce)
{
    Folder folder;
    const std::string apng = threeColourApng(folder);
    Chain chain;
    const Picture in = Picture::filled(W, H, kGrey);
    setFaces(chain.filter, {faceAt(40, 50)});
    addSticker(chain.filter, faceSticker(5, apng));
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // The sticker covers x 32..47, y 44..55: (40, 50) is inside, (20, 50) and (40, 30) outside.
    const double t0 = chain.pushUntil(in, [&](const Picture& out) { return near(out.at(40, 50), red); });
    // t0 is the time of the first frame that showed red, and the steps below take it as the start
    // of the animation.
    ASSERT_GE(t0, 0.0) << "the sticker never showed";
    // Frames of 0.1 s seen at 0.035 s steps: red, red, red, green x3, blue x3, then gone.
    const Rgba expected[] = {red, red, green, green, green, blue, blue, blue, kGrey, kGrey};
    // Step k lies 0.035 * (k + 1) s after t0: k = 2 is at 0.105 s, past the first frame; k = 5 at
    // 0.21 s, past the second; k = 8 at 0.315 s, past the whole 0.3 s.
    for (int k = 0; k < 10; ++k) {
        const Picture out = chain.push(in, t0 + 0.035 * (k + 1));
        EXPECT_TRUE(near(out.at(40, 50), expected[k])) << "step " << k;
        // Close to the top-left corner of the sticker at (32, 44), so its size and place are
        // tested and not only its middle.
        EXPECT_TRUE(near(out.at(33, 45), expected[k])) << "step " << k;
        EXPECT_TRUE(near(out.at(20, 50), kGrey)) << "step " << k;
        EXPECT_TRUE(near(out.at(40, 30), kGrey)) << "step " << k;
        EXPECT_TRUE(near(out.at(52, 50), kGrey)) << "step " << k;
    }
    // Two frames were pushed after the animation had ended, so this also shows that the signal
    // does not repeat.
    EXPECT_EQ(chain.completions.of(5), 1);
    // The loop above stamped its frames itself, up to t0 + 0.35, while clock_ still stood at t0 +
    // 1/30. Without this the next pushUntil would send times that run backwards.
    chain.clock_ = t0 + 0.035 * 11;

    // A repeating one follows the face when it moves, and waits while there is none.
    addSticker(chain.filter, faceSticker(6, apng, true));
    // A repeating sticker may be caught in any of its three colours, so the check asks only for
    // something other than grey.
    ASSERT_GE(chain.pushUntil(in, [&](const Picture& out) { return !near(out.at(40, 50), kGrey); }), 0.0);
    setFaces(chain.filter, {faceAt(90, 30)});
    // No waiting here: new face positions have to count for the very next frame, unlike a new
    // sticker, which may take several.
    Picture moved = chain.push(in, chain.clock_ += 0.01);
    EXPECT_FALSE(near(moved.at(90, 30), kGrey));
    EXPECT_TRUE(near(moved.at(40, 50), kGrey));
    setFaces(chain.filter, {});
    moved = chain.push(in, chain.clock_ += 0.01);
    EXPECT_TRUE(near(moved.at(90, 30), kGrey));
    EXPECT_EQ(chain.completions.of(6), 0);
}

TEST_F(Glowfilter, RemoveEffectTakesEveryEntryOfThatId)
{
    Folder folder;
    const std::string red = solidPng(folder, "red.png", {255, 0, 0, 255});
    const std::string green = solidPng(folder, "green.png", {0, 255, 0, 255});
    Chain chain;
    const Picture in = Picture::filled(W, H, kGrey);
    addSticker(chain.filter, frameSticker(3, red, 10, 10));
    addSticker(chain.filter, frameSticker(3, red, 60, 10));
    addSticker(chain.filter, frameSticker(4, green, 10, 60));
    // All three have to be on screen before the removal; otherwise a sticker that had not shown
    // yet would pass for a removed one.
    ASSERT_GE(chain.pushUntil(in,
                              [&](const Picture& out) {
                                  return near(out.at(18, 16), {255, 0, 0, 255}) && near(out.at(68, 16), {255, 0, 0, 255})
                                         && near(out.at(18, 66), {0, 255, 0, 255});
                              }),
              0.0);
    g_object_set(chain.filter, "remove-effect", 3, nullptr);
    // The removal need not take effect on the next frame, so frames are pushed until both places
    // are grey again.
    ASSERT_GE(chain.pushUntil(in,
                              [&](const Picture& out) {
                                  return near(out.at(18, 16), kGrey) && near(out.at(68, 16), kGrey);
                              }),
              0.0);
    // The sticker with the other id has to outlive the removal, on a frame pushed after it took
    // effect.
    const Picture out = chain.push(in, chain.clock_ += 0.01);
    EXPECT_TRUE(near(out.at(18, 66), {0, 255, 0, 255}));
}

TEST_F(Glowfilter, EncipheredStickerDrawsLikeThePlainOneAndBadStickersAreDropped)
{
    Folder folder;
    const std::string plain = solidPng(folder, "plain.png", {250, 200, 0, 255});
    const std::string keyHex = "0102030405060708090a0b0c0d0e0f10";
    ASSERT_TRUE(encipherFile(plain, folder.file("sticker.enc"), keyHex, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"));
    // Hostile files: a frame bigger than its canvas, 100000 frames, a zero-width canvas.
    const std::vector<uint8_t> good = readFile(threeColourApng(folder));
    ASSERT_GT(good.size(), 100u);
    // Copies the good animation and overwrites one 32-bit field in the n-th chunk of a type; field
    // counts from the start of the chunk data, which follows 8 bytes of length and type. The chunk
    // has to exist, as the offset found is used directly. The CRC is made valid again, so that the
    // altered value itself is put to the test and not a checksum error.
    auto hostile = [&](const char* name, const char* chunk, int nth, size_t field, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        const size_t c = findChunk(bytes, chunk, nth);
        putBe32(bytes, c + 8 + field, value);
        fixCrc(bytes, c);
        EXPECT_TRUE(writeFile(folder.file(name), bytes));
        return folder.file(name);
    };
    Chain chain;
    const Picture in = Picture::filled(W, H, kGrey);
    // Same file, but a key that differs in its first byte. It gets a place of its own, sampled at
    // (18, 66), so that drawing it by mistake would show.
    GstStructure* wrong = frameSticker(8, folder.file("sticker.enc"), 10, 60);
    setKey(wrong, keyBytes("1102030405060708090a0b0c0d0e0f10"));
    addSticker(chain.filter, wrong);
    // In the fcTL chunk the width follows a 4-byte sequence number, hence field 4; 9 is one more
    // than the 8-pixel canvas. In acTL the frame count comes first, and in IHDR the width, hence
    // field 0 for the other two.
    addSticker(chain.filter, frameSticker(9, hostile("wide.png", "fcTL", 1, 4, 9), 60, 60));
    addSticker(chain.filter, frameSticker(9, hostile("many.png", "acTL", 0, 0, 100000), 60, 60));
    addSticker(chain.filter, frameSticker(9, hostile("flat.png", "IHDR", 0, 0, 0), 60, 60));
    GstStructure* right = frameSticker(7, folder.file("sticker.enc"), 10, 10);
    setKey(right, keyBytes(keyHex));
    addSticker(chain.filter, right);
    // Commands are handled in order: once the good one shows, the others have been tried.
    ASSERT_GE(chain.pushUntil(in, [&](const Picture& out) { return near(out.at(18, 16), {250, 200, 0, 255}); }), 0.0);
    // A few more frames, so that a bad sticker turning up late would still be caught.
    for (int k = 0; k < 3; ++k) {
        const Picture out = chain.push(in, chain.clock_ += 0.02);
        EXPECT_TRUE(near(out.at(18, 16), {250, 200, 0, 255}));
        EXPECT_TRUE(near(out.at(18, 66), kGrey));
        EXPECT_TRUE(near(out.at(68, 66), kGrey));
    }
}

TEST_F(Glowfilter, FacesBeyondTheCapacityAreNotRead)
{
    Folder folder;
    const std::string red = solidPng(folder, "red.png", {255, 0, 0, 255});
    Chain chain("max-face-num=2");
    const Picture in = Picture::filled(W, H, kGrey);
    // Three records for a capacity of two: the third face gets nothing.
    setFaces(chain.filter, {faceAt(20, 20), faceAt(60, 20), faceAt(100, 20)});
    addSticker(chain.filter, faceSticker(1, red, true));
    ASSERT_GE(chain.pushUntil(in,
                              [&](const Picture& out) {
                                  return near(out.at(20, 20), {255, 0, 0, 255}) && near(out.at(60, 20), {255, 0, 0, 255});
                              }),
              0.0);
    // The third face at (100, 20) is looked at only once the other two carry the sticker, so grey
    // here cannot mean that it was still loading.
    const Picture out = chain.push(in, chain.clock_ += 0.01);
    EXPECT_TRUE(near(out.at(100, 20), kGrey));
    // Back to one face: only it carries the sticker.
    std::vector<FaceRecord> one = {faceAt(60, 70)};
    setFaces(chain.filter, one, 1);
    const Picture single = chain.push(in, chain.clock_ += 0.01);
    EXPECT_TRUE(near(single.at(60, 70), {255, 0, 0, 255}));
    // The place of a face from the earlier three-record call has to be empty again.
    EXPECT_TRUE(near(single.at(20, 20), kGrey));
}

// A face at (x, y) that is 100 pixels wide and 80 high (points 8 and 24 below and above).
FaceRecord face3D(int x, int y)
{
    // All the other landmarks stay at (x, y), so landmark 30, which the tests use as an anchor,
    // marks the middle of the face.
    FaceRecord r = faceAt(x, y, 100);
    r.points[8][1] = y + 40;
    r.points[24][1] = y - 40;
    return r;
}

// A square with an orange material, visible from both sides.
std::string orangeSquare(const Folder& folder)
{
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before its path is handed out.
    std::ofstream(folder.file("square.mtl")) << "newmtl orange\nKd 1.0 0.5 0.0\n";
    // The same four corners are listed in both directions, which makes one face to the front and
    // one to the back, so the square does not vanish if back faces are culled.
    std::ofstream(folder.file("square.obj")) << "mtllib square.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                                "usemtl orange\nf 1 2 3 4\nf 4 3 2 1\n";
    return folder.file("square.obj");
}

GstStructure* effect3D(int id, const std::string& model, const std::string& uvmap, const char* anchor, double scale)
{
    // The scales must really be doubles: the variable arguments are read by the type named before
    // each one, and nothing converts an int there. One value serves both directions, so the result
    // keeps the proportions of the face box.
    return gst_structure_new("effect3d", "id", G_TYPE_INT, id, "type", G_TYPE_STRING, "face", "model", G_TYPE_STRING,
                             model.c_str(), "uvmap", G_TYPE_STRING, uvmap.c_str(), "position/anchor", G_TYPE_STRING,
                             anchor, "position/scale-width", G_TYPE_DOUBLE, scale, "position/scale-height",
                             G_TYPE_DOUBLE, scale, nullptr);
}

// Consumes the structure, as addSticker does.
void add3D(GstElement* filter, GstStructure* s)
{
    g_object_set(filter, "effect-3d-cfg", s, nullptr);
    gst_structure_free(s);
}

int countNear(const Picture& p, Rgba colour)
{
    int n = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // A wider tolerance than the default, as rendered colours may stray further; grey is
            // still far from the colours counted in the tests.
            n += near(p.at(x, y), colour, 8) ? 1 : 0;
        }
    }
    return n;
}

TEST_F(Glowfilter, ModelAtTheFaceCentreFollowsTheFace)
{
    Folder folder;
    const std::string model = orangeSquare(folder);
    const std::string uvmap = solidPng(folder, "uv.png", {9, 9, 9, 255});
    const Rgba orange{255, 127, 0, 255};
    Chain chain;
    const Picture in = Picture::filled(W, H, kGrey);
    setFaces(chain.filter, {face3D(40, 50)});
    // 0.3 of a face 100 x 80: a square of 30 x 24 pixels around landmark 30.
    add3D(chain.filter, effect3D(11, model, uvmap, "flm30", 0.3));
    ASSERT_GE(chain.pushUntil(in, [&](const Picture& out) { return near(out.at(40, 50), orange); }), 0.0);
    // pushUntil returns only a time, so one more frame is needed to have a picture to look at.
    Picture out = chain.push(in, chain.clock_ += 0.01);
    EXPECT_TRUE(near(out.at(40, 50), orange));
    // The square spans about x 25..55 and y 38..62, so this point and (52, 59) lie just inside
    // opposite corners, while (20, 50) and (40, 66) lie just outside its edges.
    EXPECT_TRUE(near(out.at(28, 41), orange));
    EXPECT_TRUE(near(out.at(52, 59), orange));
    EXPECT_TRUE(near(out.at(20, 50), kGrey));
    EXPECT_TRUE(near(out.at(40, 66), kGrey));
    // 720 pixels, with 80 to spare for how the edges are rasterised.
    EXPECT_NEAR(countNear(out, orange), 30 * 24, 80);

    setFaces(chain.filter, {face3D(90, 30)});
    out = chain.push(in, chain.clock_ += 0.01);
    EXPECT_TRUE(near(out.at(90, 30), orange));
    EXPECT_TRUE(near(out.at(40, 50), kGrey));
    // Two faces: one model on each; no face: none.
    setFaces(chain.filter, {face3D(90, 30), face3D(30, 60)});
    out = chain.push(in, chain.clock_ += 0.01);
    EXPECT_TRUE(near(out.at(90, 30), orange));
    EXPECT_TRUE(near(out.at(30, 60), orange));
    setFaces(chain.filter, {});
    out = chain.push(in, chain.clock_ += 0.01);
    EXPECT_EQ(countNear(out, orange), 0);

    // Taken away by its id.
    setFaces(chain.filter, {face3D(40, 50)});
    // The face is put back first: with no face the model is not drawn anyway, and grey would prove
    // nothing about the removal.
    g_object_set(chain.filter, "remove-effect-3d", 11, nullptr);
    ASSERT_GE(chain.pushUntil(in, [&](const Picture& o) { return near(o.at(40, 50), kGrey); }), 0.0);
}

// Puts a model without geometry, one whose file does not exist and one without a uvmap before the
// usable one, so the last is drawn only if the earlier ones do not stop the filter.
TEST_F(Glowfilter, SkinnedModelIsDrawnAndBadModelsAreLeftOut)
{
    Folder folder;
    std::ofstream(folder.file("skinned.gltf")) << skinnedGltf();
    std::ofstream(folder.file("empty.obj")) << "# nothing\n";
    std::ofstream(folder.file("bones.json")) << "not json";
    const std::string uvmap = solidPng(folder, "uv.png", {9, 9, 9, 255});
    Chain chain;
    const Picture in = Picture::filled(W, H, kGrey);
    setFaces(chain.filter, {face3D(64, 48)});
    add3D(chain.filter, effect3D(1, folder.file("empty.obj"), uvmap, "center-center", 0.5));
    add3D(chain.filter, effect3D(2, folder.file("missing.obj"), uvmap, "center-center", 0.5));
    GstStructure* noUvmap = gst_structure_new("effect3d", "id", G_TYPE_INT, 3, "model", G_TYPE_STRING,
                                              folder.file("skinned.gltf").c_str(), nullptr);
    add3D(chain.filter, noUvmap);
    GstStructure* skinned = effect3D(4, folder.file("skinned.gltf"), uvmap, "center-center", 0.5);
    // Has to be set before add3D, which frees the structure. Broken JSON here may cost only the
    // link, as the model itself is still expected to be drawn.
    gst_structure_set(skinned, "animation", G_TYPE_STRING, "{\"mouth\": [", nullptr); // malformed: no link
    add3D(chain.filter, skinned);
    // The animated square moves with its bone; it shows green somewhere near the centre.
    ASSERT_GE(chain.pushUntil(in, [&](const Picture& out) { return countNear(out, {0, 255, 0, 255}) > 50; }), 0.0);
    for (int k = 0; k < 3; ++k) {
        const Picture out = chain.push(in, chain.clock_ += 0.05);
        EXPECT_GT(countNear(out, {0, 255, 0, 255}), 50);
        // A corner far from the face keeps the input colour, so the green does not come from a
        // fill of the whole frame.
        EXPECT_TRUE(near(out.at(2, 2), kGrey));
    }
}

TEST_F(Glowfilter, CustomBackgroundWithoutFacesIsThePlainColour)
{
    Folder folder;
    const std::string model = orangeSquare(folder);
    const std::string uvmap = solidPng(folder, "uv.png", {9, 9, 9, 255});
    Chain chain("use-custom-background-color=true effect-3d-backgroundcolor-red=0.2 "
                "effect-3d-backgroundcolor-green=0.4 effect-3d-backgroundcolor-blue=0.6");
    // A patterned input, so any part of it that came through the background would spoil the count
    // below.
    const Picture in = patterned(W, H);
    add3D(chain.filter, effect3D(1, model, uvmap, "center-center", 0.3));
    // The three fractions times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153.
    const Rgba colour{51, 102, 153, 255};
    ASSERT_GE(chain.pushUntil(in, [&](const Picture& out) { return near(out.at(5, 5), colour, 1); }), 0.0);
    const Picture out = chain.push(in, chain.clock_ += 0.01);
    EXPECT_EQ(countNear(out, colour), W * H);
}

// appsrc ! glupload ! glowfilter ! gldownload ! appsink, for state changes.
class Pipeline {
public:
    // sync=false lets frames out at once instead of by the clock. async=false lets the sink change
    // state without a first buffer; setState depends on this, because tests wait for PLAYING
    // before they push anything.
    Pipeline()
        : launched_("appsrc name=src format=time caps=\"" + capsText(W, H)
                    + "\" ! glupload ! glowfilter name=glow ! gldownload ! appsink name=out sync=false async=false "
                      "caps=\"" + capsText(W, H) + "\"")
    {
        pipeline_ = launched_.pipeline();
        src_ = launched_.element("src");
        sink_ = launched_.element("out");
        filter = launched_.element("glow");
    }
    // Requests the state and then waits up to 30 s for the change. False means that the request or
    // the change failed.
    bool setState(GstState state)
    {
        if (gst_element_set_state(pipeline_, state) == GST_STATE_CHANGE_FAILURE) {
            return false;
        }
        return gst_element_get_state(pipeline_, nullptr, nullptr, 30 * GST_SECOND) != GST_STATE_CHANGE_FAILURE;
    }
    Picture push(const Picture& in)
    {
        const double t = clock_;
        clock_ += 1.0 / 30;
        // The appsrc takes over the buffer, so it is not released here.
        EXPECT_EQ(gst_app_src_push_buffer(GST_APP_SRC(src_), bufferOf(in, GstClockTime(t * GST_SECOND))), GST_FLOW_OK);
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 30 * GST_SECOND);
        if (!sample) {
            ADD_FAILURE() << "no output frame";
            return Picture();
        }
        // The buffer and the caps are borrowed from the sample, so the pixels are copied out
        // before the sample is released.
        Picture out = pictureOf(gst_sample_get_buffer(sample), gst_sample_get_caps(sample));
        gst_sample_unref(sample);
        return out;
    }
    // As in Chain, but it tells only whether the check was met within 20 s, since the tests built
    // on it do not need the frame time.
    bool pushUntil(const Picture& in, const std::function<bool(const Picture&)>& check)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (check(push(in))) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    GstElement* filter = nullptr;
    // Not set back by a state change, so frame times go on rising after a restart to NULL and
    // PLAYING.
    double clock_ = 0.0;

private:
    lumi::test::Launched launched_;
    GstElement* pipeline_ = nullptr;
    GstElement* src_ = nullptr;
    GstElement* sink_ = nullptr;
};

TEST_F(Glowfilter, StickersSurvivePauseAndAFullRestartUsesFreshGlObjects)
{
    Folder folder;
    const std::string red = solidPng(folder, "red.png", {255, 0, 0, 255});
    const std::string green = solidPng(folder, "green.png", {0, 255, 0, 255});
    const std::string model = orangeSquare(folder);
    const std::string uvmap = solidPng(folder, "uv.png", {9, 9, 9, 255});
    const Rgba orange{255, 127, 0, 255};
    const Picture in = Picture::filled(W, H, kGrey);
    Pipeline p;
    ASSERT_TRUE(p.setState(GST_STATE_PLAYING));
    addSticker(p.filter, frameSticker(1, red, 10, 10));
    ASSERT_TRUE(p.pushUntil(in, [&](const Picture& out) { return near(out.at(18, 16), {255, 0, 0, 255}); }));
    // A model in the cache of this GL context.
    setFaces(p.filter, {face3D(90, 60)});
    add3D(p.filter, effect3D(5, model, uvmap, "flm30", 0.3));
    ASSERT_TRUE(p.pushUntil(in, [&](const Picture& out) { return near(out.at(90, 60), orange); }));

    // Paused and playing again: the sticker still draws, and one added while paused arrives.
    ASSERT_TRUE(p.setState(GST_STATE_PAUSED));
    addSticker(p.filter, frameSticker(2, green, 60, 10));
    ASSERT_TRUE(p.setState(GST_STATE_PLAYING));
    // Both in the same frame: the old sticker must not be lost when the one added during the pause
    // arrives.
    ASSERT_TRUE(p.pushUntil(in, [&](const Picture& out) {
        return near(out.at(18, 16), {255, 0, 0, 255}) && near(out.at(68, 16), {0, 255, 0, 255});
    }));

    // Stopped and started again: the GL context is new; stickers of the old one are gone and a
    // new sticker is drawn with GL objects of the new context.
    ASSERT_TRUE(p.setState(GST_STATE_NULL));
    ASSERT_TRUE(p.setState(GST_STATE_PLAYING));
    // The very first frame after the restart, before anything is added, so red at the old place
    // could only come from a sticker that was kept.
    Picture out = p.push(in);
    EXPECT_TRUE(near(out.at(18, 16), kGrey));
    addSticker(p.filter, frameSticker(3, green, 10, 60));
    ASSERT_TRUE(p.pushUntil(in, [&](const Picture& o) { return near(o.at(18, 66), {0, 255, 0, 255}); }));
    for (int k = 0; k < 3; ++k) {
        out = p.push(in);
        EXPECT_TRUE(near(out.at(18, 66), {0, 255, 0, 255}));
    }
    // The model cache and the 3D program are made again for the new context.
    EXPECT_TRUE(near(out.at(90, 60), kGrey));
    // The faces are given again together with the model, as the anchor needs a landmark in the
    // frames that follow.
    setFaces(p.filter, {face3D(90, 60)});
    add3D(p.filter, effect3D(6, model, uvmap, "flm30", 0.3));
    ASSERT_TRUE(p.pushUntil(in, [&](const Picture& o) { return near(o.at(90, 60), orange); }));
}

// The beauty passes' targets, table and programs belong to the GL context: after a full
// restart they are made again and give the same picture.
TEST_F(Glowfilter, BeautyPassesAfterAFullRestartGiveTheSamePicture)
{
    Pipeline p;
    // Set while the pipeline is still stopped and not repeated after the restart, so the test also
    // relies on the properties keeping their values.
    g_object_set(p.filter, "enable-beauty-face", TRUE, "soften-skin", 100, "skin-alpha", 60, nullptr);
    const Picture in = facePicture(W, H);
    ASSERT_TRUE(p.setState(GST_STATE_PLAYING));
    const Picture before = p.push(in);
    ASSERT_EQ(before.rgba.size(), in.rgba.size());
    // Without this, a beauty pass that did nothing both times would satisfy the comparison below.
    EXPECT_NE(before.rgba, in.rgba) << "beauty changed nothing";
    ASSERT_TRUE(p.setState(GST_STATE_NULL));
    ASSERT_TRUE(p.setState(GST_STATE_PLAYING));
    for (int k = 0; k < 2; ++k) {
        const Picture after = p.push(in);
        ASSERT_EQ(after.rgba.size(), before.rgba.size());
        int worst = 0;
        for (size_t i = 0; i < after.rgba.size(); ++i) {
            worst = std::max(worst, std::abs(int(after.rgba[i]) - int(before.rgba[i])));
        }
        EXPECT_LE(worst, 1) << "frame " << k;
    }
}

} // namespace
