// CPU seconds per output frame of the picture-in-picture graph against a plain pipeline doing
// the same work, measured one after the other in this process:
//
//   graph:  VexaGstPipGraph 1920x1080 at 30/1 (OpenGL, preview off), four test-pattern sources
//           of 960x540 placed in the four quarters, created and attached with the Sync forms
//   peer:   videotestsrc (1x1 black, live) ! glupload ! glvideomixer ! 1920x1080 GL caps !
//           fakesink, with the same four gltestsrc ! GL caps ! queue branches into the mixer
//
// Usage: tests/support/run-xvfb.sh bench/bin/bench_pip_graph [seconds per run, default 10]
// Prints frames, CPU seconds and CPU seconds per frame of each, and the ratio graph / peer.
// Target: at most 1.2.
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gst/gst.h>
#include <sys/resource.h>

#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
const VIDEO_PATTERN kPatterns[4] = {VIDEO_PATTERN_SMPTE, VIDEO_PATTERN_CIRCULAR, VIDEO_PATTERN_RED,
                                    VIDEO_PATTERN_BLUE};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

// Lets the pipeline settle for a second, then measures for the given time.
Result measure(GstPad* pad, int seconds)
{
    FrameCounter counter(pad);
    QThread::sleep(1);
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
        description += QStringLiteral(" gltestsrc pattern=%1 ! video/x-raw(memory:GLMemory),format=RGBA,width=%2,"
                                      "height=%3,framerate=30/1 ! queue ! m.sink_%4")
                           .arg(QString::fromLatin1(patterns[i]))
                           .arg(kWidth / 2)
                           .arg(kHeight / 2)
                           .arg(i + 1);
        description += QStringLiteral(" ");
    }
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        std::fprintf(stderr, "peer pipeline: %s\n", error ? error->message : "?");
        g_clear_error(&error);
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

void print(const char* name, const Result& r, int seconds)
{
    std::printf("%-6s %6d frames (%5.1f/s)  %7.2f CPU-s  %8.4f CPU-s/frame\n", name, r.frames,
                static_cast<double>(r.frames) / seconds, r.cpu, r.perFrame());
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // The engine's GLib thread owns GLib's default context; Qt keeps its own dispatcher.
    qputenv("QT_NO_GLIB", "1");
    QByteArray pluginPath = qgetenv("GST_PLUGIN_PATH");
    pluginPath = pluginPath.isEmpty() ? QByteArray(LUMI_PLUGIN_DIR) : pluginPath + ':' + LUMI_PLUGIN_DIR;
    qputenv("GST_PLUGIN_PATH", pluginPath);
    QCoreApplication app(argc, argv);
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QString());

    Result peer;
    Result graph;
    if (!runPeer(seconds, peer)) {
        std::fprintf(stderr, "the plain pipeline did not run\n");
        return 1;
    }
    if (!runGraph(seconds, graph)) {
        std::fprintf(stderr, "the graph did not run\n");
        return 1;
    }
    std::printf("picture-in-picture 1920x1080 at 30/1, four 960x540 test patterns, %d s each\n", seconds);
    print("peer", peer, seconds);
    print("graph", graph, seconds);
    const double ratio = peer.perFrame() > 0 ? graph.perFrame() / peer.perFrame() : 0.0;
    std::printf("graph / peer: %.2f (target <= 1.20)\n", ratio);
    return 0;
}
