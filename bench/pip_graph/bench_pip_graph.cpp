// CPU cost of the picture-in-picture graph against a plain pipeline doing the same work, in
// this process, per second and per output frame:
//
//   graph:  VexaGstPipGraph 1920x1080 at 30/1 (OpenGL, preview off), four live test-pattern
//           sources of 960x540 placed in the four quarters, created and attached with the Sync
//           forms
//   peer:   videotestsrc (1x1 black, live) ! glupload ! glvideomixer ! 1920x1080 GL caps !
//           fakesink, with four live gltestsrc (is-live=true, 30/1) ! GL caps ! queue branches
//           into the mixer at the same places
//
// Each round runs both, in a random order; each side is built, started, left to settle for
// the same time after its first output frame (warm-up excluded), then measured. CPU is the
// process's user + system time over the measured window, so a side that emits more frames
// than the 30/s asked for pays for them in CPU per second.
//
// Usage: tests/support/run-xvfb.sh bench/bin/bench_pip_graph [seconds per run, default 10]
//        [rounds, default 3]
// Prints per side the median (and min-max) of frames per second, CPU seconds per second and
// CPU milliseconds per frame, and the ratios graph / peer. Target: both at most 1.1.
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <vector>
#include <gst/gst.h>
#include <sys/resource.h>

#include "BenchEnvironment.h"
#include "CpuClock.h"
#include "GstLaunch.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

#include "MedianRange.h"

namespace {

using lumi::bench::cpuSeconds;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
const VIDEO_PATTERN kPatterns[4] = {VIDEO_PATTERN_SMPTE, VIDEO_PATTERN_CIRCULAR, VIDEO_PATTERN_RED,
                                    VIDEO_PATTERN_BLUE};

struct Result {
    int frames = 0;
    double cpu = 0.0;
    double perFrame() const { return frames > 0 ? cpu / frames : 0.0; }
};

// Counts the buffers passing a pad.
class FrameCounter {
public:
    explicit FrameCounter(GstPad* pad) : m_pad(pad)
    {
        m_probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                                    [](GstPad*, GstPadProbeInfo*, gpointer data) {
                                        ++*static_cast<std::atomic<int>*>(data);
                                        return GST_PAD_PROBE_OK;
                                    },
                                    &m_frames, nullptr);
    }
    ~FrameCounter() { gst_pad_remove_probe(m_pad, m_probe); }
    int frames() const { return m_frames.load(); }

private:
    GstPad* m_pad;
    gulong m_probe = 0;
    std::atomic<int> m_frames{0};
};

constexpr int kSettleMs = 3000;

// Waits for the first frame (up to 10 s), lets the pipeline settle for the same time whatever
// the side, then measures for the given time. Frames 0 when no frame came.
Result measure(GstPad* pad, int seconds)
{
    FrameCounter counter(pad);
    for (int i = 0; i < 200 && counter.frames() == 0; ++i) {
        QThread::msleep(50);
    }
    if (counter.frames() == 0) {
        return {};
    }
    QThread::msleep(kSettleMs);
    const int frames = counter.frames();
    const double cpu = cpuSeconds();
    QThread::sleep(static_cast<unsigned long>(seconds));
    return {counter.frames() - frames, cpuSeconds() - cpu};
}

// Exposes the graph's video tee, where the mixer chain ends.
class BenchGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* videoTee() const { return m_videoTee; }
};

bool runGraph(int seconds, Result& result)
{
    BenchGraph graph(QSize(kWidth, kHeight), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = VexaGstFrameRate(30, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    if (!graph.runGraph()) {
        return false;
    }
    for (int i = 0; i < 100 && !graph.isGraphRunning(); ++i) {
        QThread::msleep(50);
    }
    if (!graph.isGraphRunning()) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const int id = graph.createVideoTestSourceSync(kPatterns[i], QSize(kWidth / 2, kHeight / 2),
                                                       VexaGstFrameRate(30, 1));
        VexaGstOverlayParam place;
        place.xpos = (i % 2) * kWidth / 2;
        place.ypos = (i / 2) * kHeight / 2;
        place.width = kWidth / 2;
        place.height = kHeight / 2;
        if (id < 0 || !graph.setOverlayInfo(id, place) || !graph.addSourceToGraphSync(id)) {
            return false;
        }
    }
    GstPad* pad = gst_element_get_static_pad(graph.videoTee(), "sink");
    result = measure(pad, seconds);
    gst_object_unref(pad);
    return true;
}

bool runPeer(int seconds, Result& result)
{
    QString description = QStringLiteral(
        "videotestsrc is-live=true pattern=black ! video/x-raw,width=1,height=1,framerate=30/1 ! queue ! glupload ! "
        "glvideomixer name=m background=black ! "
        "video/x-raw(memory:GLMemory),width=%1,height=%2,framerate=30/1 ! identity name=out ! fakesink sync=false")
                              .arg(kWidth)
                              .arg(kHeight);
    const char* patterns[4] = {"smpte", "circular", "red", "blue"};
    for (int i = 0; i < 4; ++i) {
        description += QStringLiteral(" gltestsrc is-live=true pattern=%1 ! video/x-raw(memory:GLMemory),format=RGBA,width=%2,"
                                      "height=%3,framerate=30/1 ! queue ! m.sink_%4")
                           .arg(QString::fromLatin1(patterns[i]))
                           .arg(kWidth / 2)
                           .arg(kHeight / 2)
                           .arg(i + 1);
        description += QStringLiteral(" ");
    }
    GstElement* pipeline = lumi::bench::launchPipeline(description.toUtf8().constData(), "peer pipeline");
    if (!pipeline) {
        return false;
    }
    GstElement* mixer = gst_bin_get_by_name(GST_BIN(pipeline), "m");
    for (int i = 0; i < 4; ++i) {
        GstPad* pad = gst_element_get_static_pad(mixer, QByteArray("sink_").append(QByteArray::number(i + 1)));
        if (pad) {
            g_object_set(pad, "xpos", (i % 2) * kWidth / 2, "ypos", (i / 2) * kHeight / 2, "width", kWidth / 2,
                         "height", kHeight / 2, nullptr);
            gst_object_unref(pad);
        }
    }
    gst_object_unref(mixer);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstPad* pad = gst_element_get_static_pad(out, "src");
    result = measure(pad, seconds);
    gst_object_unref(pad);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return true;
}

struct Side {
    const char* name;
    bool (*run)(int, Result&);
    std::vector<Result> results;
};

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // The engine's GLib thread owns GLib's default context; Qt keeps its own dispatcher.
    qputenv("QT_NO_GLIB", "1");
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);
    QCoreApplication app(argc, argv);
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QString());

    Side sides[2] = {{"graph", &runGraph, {}}, {"peer", &runPeer, {}}};
    std::mt19937 rng(std::random_device{}());
    for (int round = 0; round < rounds; ++round) {
        int order[2] = {0, 1};
        std::shuffle(std::begin(order), std::end(order), rng);
        for (const int s : order) {
            Result r;
            if (!sides[s].run(seconds, r) || r.frames == 0) {
                std::fprintf(stderr, "the %s did not run\n", sides[s].name);
                return 1;
            }
            std::printf("round %d %-5s %5d frames  %5.1f/s  %6.3f CPU-s/s  %7.2f CPU-ms/frame\n", round + 1,
                        sides[s].name, r.frames, double(r.frames) / seconds, r.cpu / seconds, 1000.0 * r.perFrame());
            std::fflush(stdout);
            sides[s].results.push_back(r);
        }
    }
    std::printf("\npicture-in-picture 1920x1080 at 30/1, four 960x540 live test patterns, %d s x %d rounds,"
                " %d ms settle\n",
                seconds, rounds, kSettleMs);
    std::printf("%-6s %18s %22s %24s\n", "side", "frames/s", "CPU-s per s", "CPU-ms per frame");
    Stats perSecond[2], perFrame[2];
    for (int s = 0; s < 2; ++s) {
        std::vector<double> fps, cps, cpf;
        for (const Result& r : sides[s].results) {
            fps.push_back(double(r.frames) / seconds);
            cps.push_back(r.cpu / seconds);
            cpf.push_back(1000.0 * r.perFrame());
        }
        const Stats f = statsOf(fps);
        perSecond[s] = statsOf(cps);
        perFrame[s] = statsOf(cpf);
        std::printf("%-6s %6.1f (%4.1f-%4.1f) %8.3f (%5.3f-%5.3f) %8.2f (%6.2f-%6.2f)\n", sides[s].name, f.median,
                    f.low, f.high, perSecond[s].median, perSecond[s].low, perSecond[s].high, perFrame[s].median,
                    perFrame[s].low, perFrame[s].high);
    }
    const double ratioSecond = perSecond[0].median / perSecond[1].median;
    const double ratioFrame = perFrame[0].median / perFrame[1].median;
    std::printf("graph / peer: %.2f per second, %.2f per frame (target: both at most 1.10): %s\n", ratioSecond,
                ratioFrame, ratioSecond <= 1.1 && ratioFrame <= 1.1 ? "met" : "MISSED");
    return 0;
}
