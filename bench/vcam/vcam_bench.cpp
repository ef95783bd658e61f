// bench_vcam: delay from the mixer's output to a virtual camera client, and CPU seconds per
// delivered 1920x1080 frame, for our path (vexavirtualvideosink -> assistant -> shared-memory
// ring -> client) against GStreamer's shmsink -> shmsrc moving the same frames, in one run.
//
//   bench_vcam [seconds per path, default 10]
//
// Each frame carries the monotonic time at which it left the stage in front of the sink, in
// its first 8 bytes; the reader subtracts it from the time it has the frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "dalrelay/Assistant.h"
#include "dalrelay/VcamClient.h"

namespace {

constexpr const char* kSource =
    "videotestsrc is-live=true pattern=ball ! video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1 "
    "! identity name=stamp";

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

struct Result {
    const char* name;
    size_t frames = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double cpuMsPerFrame = 0;
};

Result summarise(const char* name, std::vector<double>& delays, double cpu)
{
    Result r{name};
    r.frames = delays.size();
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        r.medianMs = delays[delays.size() / 2];
        r.p99Ms = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
        r.cpuMsPerFrame = cpu * 1000.0 / static_cast<double>(delays.size());
    }
    return r;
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
    std::vector<double> delays;
    const double cpu0 = cpuSeconds();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const int64_t end = nowNs() + static_cast<int64_t>(seconds * 1e9);
    std::vector<uint8_t> frame;
    while (nowNs() < end) {
        if (reader.readFrame(frame, 200) && frame.size() >= 8) {
            int64_t sent = 0;
            std::memcpy(&sent, frame.data(), sizeof(sent));
            delays.push_back((nowNs() - sent) / 1e6);
        }
    }
    const double cpu = cpuSeconds() - cpu0;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    close(pair[0]);
    return summarise("lumiscope vcam", delays, cpu);
}

Result runShm(double seconds)
{
    const std::string socketPath = "/tmp/lumiscope-bench-shm-" + std::to_string(getpid());
    std::string sendText = std::string(kSource) + " ! shmsink name=sink sync=false wait-for-connection=false "
                           "shm-size=67108864 socket-path=" + socketPath;
    GstElement* sender = gst_parse_launch(sendText.c_str(), nullptr);
    addStamp(sender);
    gst_element_set_state(sender, GST_STATE_PLAYING);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string readText = "shmsrc is-live=true socket-path=" + socketPath +
                           " ! video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1 ! appsink name=out "
                           "sync=false max-buffers=1 drop=true";
    GstElement* readerPipeline = gst_parse_launch(readText.c_str(), nullptr);
    GstElement* appsink = gst_bin_get_by_name(GST_BIN(readerPipeline), "out");

    std::vector<double> delays;
    const double cpu0 = cpuSeconds();
    gst_element_set_state(readerPipeline, GST_STATE_PLAYING);
    const int64_t end = nowNs() + static_cast<int64_t>(seconds * 1e9);
    std::vector<uint8_t> frame;
    while (nowNs() < end) {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(appsink), 200 * GST_MSECOND);
        if (!sample) {
            continue;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // A client copies the frame out, as ours does.
            frame.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
            int64_t sent = 0;
            std::memcpy(&sent, frame.data(), sizeof(sent));
            delays.push_back((nowNs() - sent) / 1e6);
        }
        gst_sample_unref(sample);
    }
    const double cpu = cpuSeconds() - cpu0;
    gst_element_set_state(readerPipeline, GST_STATE_NULL);
    gst_element_set_state(sender, GST_STATE_NULL);
    gst_object_unref(appsink);
    gst_object_unref(readerPipeline);
    gst_object_unref(sender);
    unlink(socketPath.c_str());
    return summarise("shmsink/shmsrc", delays, cpu);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const char* existing = g_getenv("GST_PLUGIN_PATH");
    std::string path = existing && *existing ? std::string(existing) + ":" + LUMI_PLUGIN_DIR : LUMI_PLUGIN_DIR;
    g_setenv("GST_PLUGIN_PATH", path.c_str(), TRUE);
    gst_init(&argc, &argv);

    const Result ours = runOurs(seconds);
    const Result peer = runShm(seconds);
    std::printf("%-16s %8s %10s %10s %14s\n", "path", "frames", "median ms", "p99 ms", "CPU ms/frame");
    for (const Result& r : {ours, peer}) {
        std::printf("%-16s %8zu %10.2f %10.2f %14.3f\n", r.name, r.frames, r.medianMs, r.p99Ms, r.cpuMsPerFrame);
    }
    if (peer.cpuMsPerFrame > 0) {
        std::printf("CPU ratio (ours / shm): %.2f   target: at most 1.20; median delay target: under 33.3 ms\n",
                    ours.cpuMsPerFrame / peer.cpuMsPerFrame);
    }
    return 0;
}
