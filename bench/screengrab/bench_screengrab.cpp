// CPU of this process per captured 1920x1080 frame at 30 frames per second: screengrabsrc
// capturing the monitor against GStreamer's ximagesrc (use-damage=false) on the same screen,
// in this process, one after the other, the order alternating from round to round:
//
//   ours:  screengrabsrc monitor-id=<first monitor> capture-interval=33 ! fakesink
//   peer:  ximagesrc use-damage=false ! video/x-raw,framerate=30/1 ! fakesink
//
// Each run plays 1 s of warm-up (not counted), then counts frames and CPU for the given time.
// Usage: bench/bin/bench_screengrab [seconds per run, default 5] [rounds, default 4], from the
//        build folder (it finds the bundle's plug-in folder itself and, without DISPLAY, starts
//        a private 1920x1080 Xvfb)
// Prints each run, then the median and spread of CPU milliseconds per frame of both and the
// ratio of the medians. Exit status 1 when the ratio is above 1.2 (the target).
// The screen is still during the runs: screengrabsrc reads and converts only what changes
// (X damage), while ximagesrc without damage reads every picture whole.
#include "BenchEnvironment.h"
#include "CpuClock.h"
#include "MedianRange.h"

#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using lumi::bench::cpuSeconds;

constexpr size_t kTextField = 128;
struct MonitorEntry {
    gint32 id;
    char name[kTextField];
    gint32 width;
    gint32 height;
    gfloat scaling;
};

int firstMonitorId()
{
    GstElement* grab = gst_element_factory_make("screengrabsrc", nullptr);
    if (!grab) {
        return -1;
    }
    GQueue* queue = nullptr;
    g_object_get(grab, "monitor-list", &queue, nullptr);
    int id = -1;
    if (queue && g_queue_get_length(queue) > 0) {
        id = static_cast<const MonitorEntry*>(g_queue_peek_head(queue))->id;
    }
    gst_object_unref(grab);
    return id;
}

// Milliseconds of CPU per frame of one run, or a negative value when nothing came.
double runOnce(const std::string& description, int seconds, int* framesOut)
{
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (!pipeline) {
        return -1;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    std::atomic<int> frames{0};
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                      [](GstPad*, GstPadProbeInfo*, gpointer data) {
                          ++*static_cast<std::atomic<int>*>(data);
                          return GST_PAD_PROBE_OK;
                      },
                      &frames, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // warm-up
    const int startFrames = frames.load();
    const double startCpu = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = cpuSeconds() - startCpu;
    const int counted = frames.load() - startFrames;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pad);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    *framesOut = counted;
    return counted > 0 ? cpu * 1000.0 / counted : -1;
}

} // namespace

int main(int argc, char** argv)
{
    lumi::benchenv::usePluginFolder();
    const lumi::benchenv::PrivateDisplay display;
    gst_init(&argc, &argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const int monitor = firstMonitorId();
    if (monitor < 0) {
        std::fprintf(stderr, "no monitor (is the screengrab plug-in in the bundle's plug-in folder, and an X server there?)\n");
        return 2;
    }
    const std::string ours = "screengrabsrc monitor-id=" + std::to_string(monitor)
                             + " capture-interval=33 ! fakesink name=sink sync=false";
    const std::string peer = "ximagesrc use-damage=false ! video/x-raw,framerate=30/1 ! fakesink name=sink sync=false";
    std::vector<double> oursMs;
    std::vector<double> peerMs;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == oursFirst;
            int frames = 0;
            const double ms = runOnce(isOurs ? ours : peer, seconds, &frames);
            std::printf("round %d %-12s frames %4d  cpu ms/frame %.3f\n", round, isOurs ? "screengrab" : "ximagesrc",
                        frames, ms);
            if (ms >= 0) {
                (isOurs ? oursMs : peerMs).push_back(ms);
            }
        }
    }
    if (oursMs.empty() || peerMs.empty()) {
        std::fprintf(stderr, "a side delivered no frames\n");
        return 2;
    }
    const double ratio = medianOf(oursMs) / medianOf(peerMs);
    std::printf("screengrab  median %.3f ms/frame  spread %.3f\n", medianOf(oursMs), spreadOf(oursMs));
    std::printf("ximagesrc   median %.3f ms/frame  spread %.3f\n", medianOf(peerMs), spreadOf(peerMs));
    std::printf("ratio %.2f (target at most 1.2)\n", ratio);
    return ratio <= 1.2 ? 0 : 1;
}
