// Time per 1920x1080 RGBA frame through the GL path, each side in a harness of this process,
// pushed and pulled one frame at a time (the input buffer is made before timing):
//
//   floor:   glupload ! glcolorconvert ! gldownload       (the upload/download round trip)
//   copy:    glupload ! glowfilter ! gldownload           (beauty off: one plain full-size pass)
//   beauty:  glupload ! glowfilter enable-beauty-face=true soften-skin=80 skin-alpha=60 ! gldownload
//   sticker: glupload ! glowfilter (one animated 256x256 sticker, beauty off) ! gldownload
//
// Every run pushes 10 frames of warm-up (not counted, the sticker loads then), then times the
// given number of frames. Sides alternate their order from round to round.
// Usage: tests/support/run-xvfb.sh bench/bin/bench_glowfilter [frames per run, default 30]
//        [rounds, default 4]   (GST_PLUGIN_PATH must hold bundle/lib/gstreamer-1.0)
// Prints each run, then median and spread of milliseconds per frame of every side and the
// ratios to the floor. Exit status 1 when beauty costs more than twice the floor (the target).
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

bool writeFrame(const std::string& path, int size, unsigned char r, unsigned char g, unsigned char b)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool inside = (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) < size * size / 5;
            row[size_t(x) * 4 + 0] = r;
            row[size_t(x) * 4 + 1] = g;
            row[size_t(x) * 4 + 2] = b;
            row[size_t(x) * 4 + 3] = inside ? 255 : 0;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// A three-frame animated sticker assembled by apngasm; empty when that fails.
std::string makeSticker(const std::string& folder)
{
    if (!writeFrame(folder + "/s0.png", 256, 250, 30, 30) || !writeFrame(folder + "/s1.png", 256, 30, 250, 30)
        || !writeFrame(folder + "/s2.png", 256, 30, 30, 250)) {
        return "";
    }
    const std::string out = folder + "/sticker.png";
    const std::string command = "apngasm '" + out + "' '" + folder + "/s0.png' 1 10 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : "";
}

GstBuffer* makeInput()
{
    const size_t size = size_t(kWidth) * kHeight * 4;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (size_t i = 0; i < size; i += 4) {
        const size_t pixel = i / 4;
        const int x = int(pixel % kWidth), y = int(pixel / kWidth);
        map.data[i] = uint8_t(180 + (x + y) % 40);
        map.data[i + 1] = uint8_t(120 + (x * 3) % 50);
        map.data[i + 2] = uint8_t(90 + (y * 5) % 60);
        map.data[i + 3] = 255;
    }
    gst_buffer_unmap(buffer, &map);
    return buffer;
}

// Milliseconds per frame of one run; negative when a frame did not come through.
double runOnce(const std::string& description, const std::string& sticker, GstBuffer* input, int frames)
{
    GstHarness* h = gst_harness_new_parse(description.c_str());
    const std::string caps = "video/x-raw,format=RGBA,width=" + std::to_string(kWidth)
                             + ",height=" + std::to_string(kHeight) + ",framerate=30/1";
    gst_harness_set_src_caps_str(h, caps.c_str());
    gst_harness_set_sink_caps_str(h, caps.c_str());
    if (!sticker.empty()) {
        GstElement* filter = gst_harness_find_element(h, "glowfilter");
        GstStructure* s = gst_structure_new("effect", "id", G_TYPE_INT, 1, "type", G_TYPE_STRING, "frame", "file",
                                            G_TYPE_STRING, sticker.c_str(), "repeat", G_TYPE_BOOLEAN, TRUE,
                                            "position/origin", G_TYPE_STRING, "center-center", "position/left",
                                            G_TYPE_INT, -200, "position/top", G_TYPE_INT, -200, "position/width",
                                            G_TYPE_INT, 400, "position/height", G_TYPE_INT, 400, nullptr);
        g_object_set(filter, "effect-cfg", s, nullptr);
        gst_structure_free(s);
        gst_object_unref(filter);
    }
    GstClockTime pts = 0;
    auto pushOne = [&]() {
        GstBuffer* in = gst_buffer_copy(input); // shares the memory: no pixel copy
        GST_BUFFER_PTS(in) = pts;
        pts += GST_SECOND / 30;
        GstBuffer* out = gst_harness_push_and_pull(h, in);
        if (!out) {
            return false;
        }
        gst_buffer_unref(out);
        return true;
    };
    for (int i = 0; i < 10; ++i) {
        if (!pushOne()) {
            gst_harness_teardown(h);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the sticker loads meanwhile
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (!pushOne()) {
            gst_harness_teardown(h);
            return -1;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    gst_harness_teardown(h);
    return ms / frames;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

double spread(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    char folder[] = "/tmp/benchglowXXXXXX";
    if (!mkdtemp(folder)) {
        return 2;
    }
    const std::string sticker = makeSticker(folder);
    if (sticker.empty()) {
        std::fprintf(stderr, "cannot make the sticker (is apngasm installed?)\n");
        return 2;
    }
    GstBuffer* input = makeInput();
    struct Side {
        const char* name;
        std::string description;
        std::string sticker;
        std::vector<double> ms;
    };
    std::vector<Side> sides = {
        {"floor", "glupload ! glcolorconvert ! gldownload", "", {}},
        {"copy", "glupload ! glowfilter ! gldownload", "", {}},
        {"beauty", "glupload ! glowfilter enable-beauty-face=true soften-skin=80 skin-alpha=60 ! gldownload", "", {}},
        {"sticker", "glupload ! glowfilter ! gldownload", sticker, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < sides.size(); ++k) {
            // Each round starts with another side.
            Side& side = sides[(k + size_t(round)) % sides.size()];
            const double ms = runOnce(side.description, side.sticker, input, frames);
            std::printf("round %d %-8s %.3f ms/frame\n", round, side.name, ms);
            if (ms >= 0) {
                side.ms.push_back(ms);
            }
        }
    }
    gst_buffer_unref(input);
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    for (const Side& side : sides) {
        if (side.ms.empty()) {
            std::fprintf(stderr, "%s delivered no frames (is glowfilter on GST_PLUGIN_PATH, and an X server there?)\n",
                         side.name);
            return 2;
        }
    }
    const double floor = median(sides[0].ms);
    for (const Side& side : sides) {
        std::printf("%-8s median %.3f ms/frame  spread %.3f  ratio to floor %.2f\n", side.name, median(side.ms),
                    spread(side.ms), median(side.ms) / floor);
    }
    const double beautyRatio = median(sides[2].ms) / floor;
    std::printf("beauty ratio %.2f (target at most 2.0)\n", beautyRatio);
    return beautyRatio <= 2.0 ? 0 : 1;
}
