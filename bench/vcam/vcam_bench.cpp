// bench_vcam: delay from the mixer's output to a virtual camera client, and CPU per delivered
// 1920x1080 frame, for our path (vexavirtualvideosink -> assistant -> shared-memory ring ->
// client) against GStreamer's shmsink -> shmsrc moving the same frames, in one run.
//
//   bench_vcam [seconds measured per path, default 10] [rounds, default 3]
//
// Each frame carries the monotonic time at which it left the stage in front of the sink, in
// its first 8 bytes; the reader subtracts it from the time it has the frame. Both paths are
// built and started in full (the shm pair's sender and reader both), then read for the same
// warm-up (kWarmUpSeconds, frames not counted) before the CPU window and the delay samples
// begin; they end together. Each round runs both paths in a random order; printed per path:
// the median over rounds of p50 and p99 delay (with min-max), CPU ms per frame and per second.
// Targets: ours p99 at most 1.2x the pair's; median delay under one frame (33.3 ms).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchEnvironment.h"
#include "CpuClock.h"
#include "dalrelay/Assistant.h"
#include "dalrelay/VcamClient.h"

#include "MedianRange.h"

namespace {

using lumi::bench::cpuSeconds;

constexpr const char* kSource =
    "videotestsrc is-live=true pattern=ball ! video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1 "
    "! identity name=stamp";

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

GstPadProbeReturn stampProbe(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    const int64_t t = nowNs();
    gst_buffer_fill(buffer, 0, &t, sizeof(t));
    return GST_PAD_PROBE_OK;
}

void addStamp(GstElement* pipeline)
{
    GstElement* stamp = gst_bin_get_by_name(GST_BIN(pipeline), "stamp");
    GstPad* pad = gst_element_get_static_pad(stamp, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, stampProbe, nullptr, nullptr);
    gst_object_unref(pad);
    gst_object_unref(stamp);
}

constexpr double kWarmUpSeconds = 2.0;

struct Result {
    size_t frames = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double cpuMsPerFrame = 0;
    double cpuMsPerSecond = 0;
};

Result summarise(std::vector<double>& delays, double cpu, double seconds)
{
    Result r;
    r.frames = delays.size();
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        r.p50Ms = delays[delays.size() / 2];
        r.p99Ms = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
        r.cpuMsPerFrame = cpu * 1000.0 / static_cast<double>(delays.size());
    }
    r.cpuMsPerSecond = cpu * 1000.0 / seconds;
    return r;
}

// Reads frames with `read` for the warm-up (dropped), then for `seconds` while the CPU clock
// runs; `read` gives the frame's send time, or -1 when none came within its wait.
Result readPath(double seconds, const std::function<int64_t()>& read)
{
    const int64_t warmEnd = nowNs() + static_cast<int64_t>(kWarmUpSeconds * 1e9);
    while (nowNs() < warmEnd) {
        read();
    }
    std::vector<double> delays;
    const double cpu0 = cpuSeconds();
    const int64_t start = nowNs();
    const int64_t end = start + static_cast<int64_t>(seconds * 1e9);
    while (nowNs() < end) {
        const int64_t sent = read();
        if (sent >= 0) {
            delays.push_back((nowNs() - sent) / 1e6);
        }
    }
    const double cpu = cpuSeconds() - cpu0;
    return summarise(delays, cpu, (nowNs() - start) / 1e9);
}

Result runOurs(double seconds)
{
    CMIO::DPA::VEXAVideo::Server::Assistant assistant;
    CMIO::DPA::VEXAVideo::VexaDeviceFormat mode{41, CMIO::DPA::VEXAVideo::kPixelFormatYUY2, 1920, 1080, 30, 1};
    uint64_t guid = 0;
    assistant.CreateDevice("0xbench", "bench", &mode, 1, guid);
    int pair[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
    uint32_t client = 0;
    assistant.Connect(getpid(), pair[0], client);
    assistant.StartStream(client, guid, 0, 0, 0);

    std::string text = std::string(kSource) + " ! vexavirtualvideosink name=sink sync=false max-frame-queue-size=1";
    GstElement* pipeline = gst_parse_launch(text.c_str(), nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(sink, "virtual-device-manager", &assistant, "device-guid", guid, nullptr);
    gst_object_unref(sink);
    addStamp(pipeline);

    vcam::VcamClient reader;
    reader.attach(pair[1]);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::vector<uint8_t> frame;
    const Result r = readPath(seconds, [&]() -> int64_t {
        if (!reader.readFrame(frame, 200) || frame.size() < 8) {
            return -1;
        }
        int64_t sent = 0;
        std::memcpy(&sent, frame.data(), sizeof(sent));
        return sent;
    });
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    close(pair[0]);
    return r;
}

Result runShm(double seconds)
{
    const std::string socketPath = "/tmp/lumiscope-bench-shm-" + std::to_string(getpid());
    std::string sendText = std::string(kSource) + " ! shmsink name=sink sync=false wait-for-connection=false "
                           "shm-size=67108864 socket-path=" + socketPath;
    GstElement* sender = gst_parse_launch(sendText.c_str(), nullptr);
    addStamp(sender);
    gst_element_set_state(sender, GST_STATE_PLAYING);
    // shmsrc needs the sender's socket to exist before it starts.
    for (int i = 0; i < 100 && access(socketPath.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string readText = "shmsrc is-live=true socket-path=" + socketPath +
                           " ! video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1 ! appsink name=out "
                           "sync=false max-buffers=1 drop=true";
    GstElement* readerPipeline = gst_parse_launch(readText.c_str(), nullptr);
    GstElement* appsink = gst_bin_get_by_name(GST_BIN(readerPipeline), "out");
    gst_element_set_state(readerPipeline, GST_STATE_PLAYING);

    std::vector<uint8_t> frame;
    const Result r = readPath(seconds, [&]() -> int64_t {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(appsink), 200 * GST_MSECOND);
        if (!sample) {
            return -1;
        }
        int64_t sent = -1;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // A client copies the frame out, as ours does.
            frame.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
            if (frame.size() >= 8) {
                std::memcpy(&sent, frame.data(), sizeof(sent));
            }
        }
        gst_sample_unref(sample);
        return sent;
    });
    gst_element_set_state(readerPipeline, GST_STATE_NULL);
    gst_element_set_state(sender, GST_STATE_NULL);
    gst_object_unref(appsink);
    gst_object_unref(readerPipeline);
    gst_object_unref(sender);
    unlink(socketPath.c_str());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);
    gst_init(&argc, &argv);

    const char* names[2] = {"lumiscope vcam", "shmsink/shmsrc"};
    Result (*runs[2])(double) = {&runOurs, &runShm};
    std::vector<Result> results[2];
    std::mt19937 rng(std::random_device{}());
    for (int round = 0; round < rounds; ++round) {
        int order[2] = {0, 1};
        std::shuffle(std::begin(order), std::end(order), rng);
        for (const int s : order) {
            const Result r = runs[s](seconds);
            std::printf("round %d %-16s %5zu frames  p50 %6.2f ms  p99 %6.2f ms  %7.3f CPU-ms/frame\n", round + 1,
                        names[s], r.frames, r.p50Ms, r.p99Ms, r.cpuMsPerFrame);
            std::fflush(stdout);
            results[s].push_back(r);
        }
    }
    std::printf("\n%-16s %22s %22s %22s %22s\n", "path (median, min-max)", "p50 ms", "p99 ms", "CPU ms/frame",
                "CPU ms/s");
    Stats p99[2], p50[2];
    for (int s = 0; s < 2; ++s) {
        std::vector<double> a, b, c, d;
        for (const Result& r : results[s]) {
            a.push_back(r.p50Ms);
            b.push_back(r.p99Ms);
            c.push_back(r.cpuMsPerFrame);
            d.push_back(r.cpuMsPerSecond);
        }
        p50[s] = statsOf(a);
        p99[s] = statsOf(b);
        const Stats cf = statsOf(c), cs = statsOf(d);
        std::printf("%-22s %7.2f (%5.2f-%6.2f) %7.2f (%5.2f-%6.2f) %7.3f (%5.3f-%6.3f) %7.1f (%5.1f-%6.1f)\n", names[s],
                    p50[s].median, p50[s].low, p50[s].high, p99[s].median, p99[s].low, p99[s].high, cf.median, cf.low,
                    cf.high, cs.median, cs.low, cs.high);
    }
    if (p99[1].median > 0) {
        const double ratio = p99[0].median / p99[1].median;
        std::printf("p99 ours / pair: %.2f (target at most 1.20): %s; p50 ours %.2f ms (target under 33.3 ms): %s\n",
                    ratio, ratio <= 1.2 ? "met" : "MISSED", p50[0].median, p50[0].median < 33.3 ? "met" : "MISSED");
    }
    return 0;
}
