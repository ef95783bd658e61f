// Time per 1920x1080 RGBA frame through the GL path, each side in a harness of this process,
// pushed and pulled one frame at a time (the input buffer is made before timing), every output
// frame mapped and read as a consumer would:
//
//   floor:    glupload ! glcolorconvert ! (GL memory, BGRA) ! gldownload
//             (upload, one conversion pass, download: the GL round trip of a frame)
//   passthru: glupload ! glcolorconvert ! gldownload, RGBA on both sides: GStreamer hands the
//             frame through untouched, nothing is uploaded, drawn or downloaded (printed only)
//   copy:     glupload ! glowfilter ! gldownload           (beauty off: one plain full-size pass)
//   beauty:   glupload ! glowfilter enable-beauty-face=true soften-skin=80 skin-alpha=60 ! gldownload
//   sticker:  glupload ! glowfilter (one animated 256x256 sticker, beauty off) ! gldownload
//
// Every run pushes 10 frames of warm-up (not counted, the sticker loads then), then times the
// given number of frames: wall time and this process's CPU time (the software renderer's
// threads included). Sides alternate their order from round to round. The floor's and the
// copy's first frames are checked against the input (a side that delivers wrong pixels stops
// the benchmark).
// Usage: bench/bin/bench_glowfilter [frames per run, default 30] [rounds, default 4], from the
//        build folder (it finds the bundle's plug-in folder itself and, without DISPLAY, starts
//        a private Xvfb with Mesa's software renderer)
// Prints each run, then median and spread of milliseconds per frame of every side and the
// ratios to the floor. Exit status 1 when beauty's wall time or CPU time is more than twice the
// floor's (the target; under the software renderer the CPU time is the cost that counts, the
// wall time hides the renderer's threads).
#include "BenchEnvironment.h"
#include "GlowTestSupport.h"
#include "MedianRange.h"

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <time.h>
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

// A square sticker frame of one colour: opaque inside a centred disc, clear around it.
glowtest::Picture stickerFrame(int size, glowtest::Rgba colour)
{
    glowtest::Picture frame = glowtest::Picture::filled(size, size, {colour.r, colour.g, colour.b, 0});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if ((x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) < size * size / 5) {
                frame.set(x, y, {colour.r, colour.g, colour.b, 255});
            }
        }
    }
    return frame;
}

// A three-frame animated sticker assembled by apngasm; empty when that fails.
std::string makeSticker(const std::string& folder)
{
    const glowtest::Rgba colours[] = {{250, 30, 30, 255}, {30, 250, 30, 255}, {30, 30, 250, 255}};
    std::vector<std::string> frames;
    for (const glowtest::Rgba& colour : colours) {
        frames.push_back(folder + "/s" + std::to_string(frames.size()) + ".png");
        if (!glowtest::writePng(frames.back(), stickerFrame(256, colour))) {
            return "";
        }
    }
    const std::string out = folder + "/sticker.png";
    return glowtest::assembleApng(out, frames) ? out : "";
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

double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What a side's output must hold, checked on its first frame.
enum class Expect { Anything, Input, SwappedRedBlue };

struct Run {
    double wallMs = -1; // per frame; negative when a frame did not come through
    double cpuMs = -1;
    bool right = true;
};

// Reads the whole frame as a consumer would (one byte of every 64); false when it does not map.
bool consume(GstBuffer* out, const GstBuffer* input, Expect expect, bool* right)
{
    GstMapInfo map;
    if (!gst_buffer_map(out, &map, GST_MAP_READ)) {
        return false;
    }
    volatile unsigned sum = 0;
    for (size_t i = 0; i < map.size; i += 64) {
        sum = sum + map.data[i];
    }
    if (expect != Expect::Anything) {
        GstMapInfo in;
        gst_buffer_map(const_cast<GstBuffer*>(input), &in, GST_MAP_READ);
        *right = in.size == map.size;
        for (size_t i = 0; *right && i < in.size; i += 4) {
            const bool swap = expect == Expect::SwappedRedBlue;
            *right = map.data[i] == in.data[swap ? i + 2 : i] && map.data[i + 1] == in.data[i + 1]
                     && map.data[i + 2] == in.data[swap ? i : i + 2] && map.data[i + 3] == in.data[i + 3];
        }
        gst_buffer_unmap(const_cast<GstBuffer*>(input), &in);
    }
    gst_buffer_unmap(out, &map);
    return true;
}

Run runOnce(const std::string& description, const std::string& outFormat, const std::string& sticker,
            GstBuffer* input, int frames, Expect expect)
{
    Run run;
    GstHarness* h = gst_harness_new_parse(description.c_str());
    const std::string size = ",width=" + std::to_string(kWidth) + ",height=" + std::to_string(kHeight)
                             + ",framerate=30/1";
    gst_harness_set_src_caps_str(h, ("video/x-raw,format=RGBA" + size).c_str());
    gst_harness_set_sink_caps_str(h, ("video/x-raw,format=" + outFormat + size).c_str());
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
    auto pushOne = [&](Expect check) {
        GstBuffer* in = gst_buffer_copy(input); // shares the memory: no pixel copy
        GST_BUFFER_PTS(in) = pts;
        pts += GST_SECOND / 30;
        GstBuffer* out = gst_harness_push_and_pull(h, in);
        if (!out) {
            return false;
        }
        bool right = true;
        const bool mapped = consume(out, input, check, &right);
        run.right = run.right && right;
        gst_buffer_unref(out);
        return mapped;
    };
    for (int i = 0; i < 10; ++i) {
        if (!pushOne(i == 0 ? expect : Expect::Anything)) {
            gst_harness_teardown(h);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the sticker loads meanwhile
    }
    const double cpuStart = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (!pushOne(Expect::Anything)) {
            gst_harness_teardown(h);
            return run;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuMs = (cpuMs() - cpuStart) / frames;
    run.wallMs = ms / frames;
    gst_harness_teardown(h);
    return run;
}

std::string loadAverage()
{
    char text[128] = "unknown\n";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, file)) {
            std::snprintf(text, sizeof text, "unknown\n");
        }
        std::fclose(file);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    lumi::benchenv::usePluginFolder();
    const lumi::benchenv::PrivateDisplay display;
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
        std::string outFormat;
        std::string sticker;
        Expect expect;
        std::vector<double> wall, cpu;
    };
    const std::string beauty = "enable-beauty-face=true soften-skin=80 skin-alpha=60";
    std::vector<Side> sides = {
        {"floor", "glupload ! glcolorconvert ! video/x-raw(memory:GLMemory),format=BGRA ! gldownload", "BGRA", "",
         Expect::SwappedRedBlue, {}, {}},
        {"passthru", "glupload ! glcolorconvert ! gldownload", "RGBA", "", Expect::Input, {}, {}},
        {"copy", "glupload ! glowfilter ! gldownload", "RGBA", "", Expect::Input, {}, {}},
        {"beauty", "glupload ! glowfilter " + beauty + " ! gldownload", "RGBA", "", Expect::Anything, {}, {}},
        {"sticker", "glupload ! glowfilter ! gldownload", "RGBA", sticker, Expect::Anything, {}, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < sides.size(); ++k) {
            // Each round starts with another side.
            Side& side = sides[(k + size_t(round)) % sides.size()];
            const Run run = runOnce(side.description, side.outFormat, side.sticker, input, frames, side.expect);
            std::printf("round %d %-8s %.3f ms/frame wall, %.3f CPU\n", round, side.name, run.wallMs, run.cpuMs);
            if (!run.right) {
                std::fprintf(stderr, "%s delivered other pixels than its input\n", side.name);
                return 2;
            }
            if (run.wallMs >= 0) {
                side.wall.push_back(run.wallMs);
                side.cpu.push_back(run.cpuMs);
            }
        }
    }
    gst_buffer_unref(input);
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    for (const Side& side : sides) {
        if (side.wall.empty()) {
            std::fprintf(stderr, "%s delivered no frames (is glowfilter in the bundle's plug-in folder, and GL on the X server?)\n",
                         side.name);
            return 2;
        }
    }
    const double floorWall = medianOf(sides[0].wall), floorCpu = medianOf(sides[0].cpu);
    for (const Side& side : sides) {
        std::printf("%-8s wall median %8.3f ms/frame spread %7.3f ratio to floor %5.2f | CPU median %8.3f spread "
                    "%7.3f ratio %5.2f\n",
                    side.name, medianOf(side.wall), spreadOf(side.wall), medianOf(side.wall) / floorWall,
                    medianOf(side.cpu), spreadOf(side.cpu), medianOf(side.cpu) / floorCpu);
    }
    std::printf("load average %s", loadAverage().c_str());
    const double beautyRatio = medianOf(sides[3].wall) / floorWall, beautyCpuRatio = medianOf(sides[3].cpu) / floorCpu;
    std::printf("beauty ratio %.2f wall, %.2f CPU (target at most 2.0)\n", beautyRatio, beautyCpuRatio);
    return beautyRatio <= 2.0 && beautyCpuRatio <= 2.0 ? 0 : 1;
}
