// Placement changes on a running output, measured against a plain pipeline in the same run:
//
//   rebuild:   a scrolling text of the graph (1280x720 at 30/1, OpenGL, preview off) changes
//              size, which rebuilds its branch; from setOverlayInfo to the first output frame
//              after the rebuilt branch's first frame reached the mixer
//   exchange:  a test pattern of the graph is turned a quarter and back, which exchanges its
//              rotation stage; from setOverlayInfo to the first output frame after the mixer
//              pad took the new size
//   peer:      glvideomixer with a gltestsrc branch; the pad's width and height set; from the
//              change to the next output frame
//
// Frames lost: gaps in the output's timestamps within the measured window, in frame intervals
// beyond the one expected. Sides alternate, the first two rounds are warm-up; medians and the
// spread (minimum, maximum) are printed.
//
// Usage: tests/support/run-xvfb.sh bench/bin/bench_placement [rounds, default 12]
// Target: no output frame lost; latency at most 3 frame intervals (100 ms at 30/1).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gst/gst.h>

#include "BenchEnvironment.h"
#include "Source.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

namespace {

constexpr int kRate = 30;
constexpr double kIntervalMs = 1000.0 / kRate;
constexpr int kWarmUp = 2;

QElapsedTimer g_clock;

double nowMs()
{
    return static_cast<double>(g_clock.nsecsElapsed()) / 1e6;
}

// The output frames: arrival time and timestamp of each.
class OutputLog {
public:
    explicit OutputLog(GstPad* pad) : m_pad(GST_PAD(gst_object_ref(pad)))
    {
        m_probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
    }
    ~OutputLog()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }
    // The arrival of the first frame after `after` (ms), or -1 within the wait.
    double firstAfter(double after, int waitMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < waitMs) {
            {
                QMutexLocker locker(&m_lock);
                for (const auto& entry : m_entries) {
                    if (entry.first > after) {
                        return entry.first;
                    }
                }
            }
            QThread::usleep(500);
        }
        return -1;
    }
    // Frames lost between two times: timestamp gaps beyond one interval.
    int lostBetween(double from, double to)
    {
        QMutexLocker locker(&m_lock);
        int lost = 0;
        GstClockTime previous = GST_CLOCK_TIME_NONE;
        for (const auto& entry : m_entries) {
            if (entry.first < from || entry.first > to) {
                continue;
            }
            if (GST_CLOCK_TIME_IS_VALID(previous) && GST_CLOCK_TIME_IS_VALID(entry.second)) {
                const double gap = static_cast<double>(entry.second - previous) / GST_MSECOND;
                lost += std::max(0, static_cast<int>(gap / kIntervalMs + 0.5) - 1);
            }
            previous = entry.second;
        }
        return lost;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_entries.clear();
    }

private:
    static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<OutputLog*>(data);
        QMutexLocker locker(&self->m_lock);
        self->m_entries.append({nowMs(), GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info))});
        return GST_PAD_PROBE_OK;
    }

    GstPad* m_pad;
    gulong m_probe = 0;
    QMutex m_lock;
    QVector<QPair<double, GstClockTime>> m_entries;
};

class BenchGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* videoTee() const { return m_videoTee; }
    GstElement* mixer() const { return m_videoMixer; }
    bool resizing()
    {
        QMutexLocker locker(&m_outputLock);
        return m_resizing;
    }
    int padWidth(int id)
    {
        QMutexLocker locker(&m_outputLock);
        Source* source = getSourceFromGraph(id);
        int width = -1;
        if (source && source->getMixerSinkPad()) {
            g_object_get(source->getMixerSinkPad(), "width", &width, nullptr);
        }
        return width;
    }
};

// The time the first buffer reached a mixer pad requested after `armed` was set.
struct NewPadWatch {
    std::atomic<bool> armed{false};
    std::atomic<double> firstBuffer{-1.0};

    static void onPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* watch = static_cast<NewPadWatch*>(data);
        if (!watch->armed.load() || GST_PAD_DIRECTION(pad) != GST_PAD_SINK) {
            return;
        }
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                          [](GstPad*, GstPadProbeInfo*, gpointer data) {
                              auto* w = static_cast<NewPadWatch*>(data);
                              double none = -1.0;
                              w->firstBuffer.compare_exchange_strong(none, nowMs());
                              return GST_PAD_PROBE_REMOVE;
                          },
                          watch, nullptr);
    }
};

struct Sample {
    double latencyMs;
    int lost;
};

void report(const char* name, QVector<Sample> samples)
{
    if (samples.isEmpty()) {
        std::printf("%-9s no samples\n", name);
        return;
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.latencyMs < b.latencyMs; });
    int lost = 0;
    for (const Sample& s : samples) {
        lost += s.lost;
    }
    const double median = samples.at(samples.size() / 2).latencyMs;
    std::printf("%-9s %2d rounds  latency median %7.1f ms (%4.1f frames)  min %7.1f  max %7.1f  frames lost %d\n",
                name, static_cast<int>(samples.size()), median, median / kIntervalMs, samples.first().latencyMs,
                samples.last().latencyMs, lost);
}

VexaGstOverlayParam placement(int x, int y, int width, int height, int rotate = 0)
{
    VexaGstOverlayParam p;
    p.xpos = x;
    p.ypos = y;
    p.width = width;
    p.height = height;
    p.rotate = static_cast<VexaGstOverlayParam::SOURCE_ROTATE>(rotate);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(kWarmUp + 1, atoi(argv[1])) : 12;
    qputenv("QT_NO_GLIB", "1");
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);
    QCoreApplication app(argc, argv);
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QString());
    g_clock.start();

    // The graph, with a scrolling text and a test pattern.
    BenchGraph graph(QSize(1280, 720), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = VexaGstFrameRate(kRate, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    if (!graph.runGraph()) {
        std::fprintf(stderr, "the graph did not run\n");
        return 1;
    }
    for (int i = 0; i < 200 && !graph.isGraphRunning(); ++i) {
        QThread::msleep(50);
    }
    VexaGstTextParam text;
    text.text = QStringLiteral("LUMISCOPE");
    text.size = 30;
    VexaGstMarqueeParam marquee;
    marquee.pixelPerSecond = 60;
    const int caption = graph.createMarqueeSourceSync(text, marquee);
    const int pattern = graph.createVideoTestSourceSync(VIDEO_PATTERN_SMPTE, QSize(320, 180), VexaGstFrameRate(kRate, 1));
    if (caption < 0 || pattern < 0 || !graph.setOverlayInfo(caption, placement(0, 0, 400, 60))
        || !graph.setOverlayInfo(pattern, placement(600, 300, 320, 180)) || !graph.addSourceToGraphSync(caption)
        || !graph.addSourceToGraphSync(pattern)) {
        std::fprintf(stderr, "the graph's sources did not attach\n");
        return 1;
    }
    NewPadWatch watch;
    g_signal_connect(graph.mixer(), "pad-added", G_CALLBACK(NewPadWatch::onPadAdded), &watch);
    GstPad* graphOut = gst_element_get_static_pad(graph.videoTee(), "sink");
    OutputLog graphLog(graphOut);

    // The peer pipeline.
    GstElement* peer = gst_parse_launch(
        "videotestsrc is-live=true pattern=black ! video/x-raw,width=1,height=1,framerate=30/1 ! queue ! glupload ! "
        "glvideomixer name=m background=black ! video/x-raw(memory:GLMemory),width=1280,height=720,framerate=30/1 ! "
        "identity name=out ! fakesink sync=false "
        "gltestsrc is-live=true pattern=smpte ! video/x-raw(memory:GLMemory),format=RGBA,width=320,height=180,"
        "framerate=30/1 ! queue ! m.sink_1",
        nullptr);
    if (!peer) {
        std::fprintf(stderr, "the peer pipeline did not build\n");
        return 1;
    }
    gst_element_set_state(peer, GST_STATE_PLAYING);
    gst_element_get_state(peer, nullptr, nullptr, 5 * GST_SECOND);
    GstElement* peerMixer = gst_bin_get_by_name(GST_BIN(peer), "m");
    GstPad* peerPad = gst_element_get_static_pad(peerMixer, "sink_1");
    GstElement* peerOutElement = gst_bin_get_by_name(GST_BIN(peer), "out");
    GstPad* peerOut = gst_element_get_static_pad(peerOutElement, "src");
    OutputLog peerLog(peerOut);
    QThread::sleep(2);

    QVector<Sample> rebuild;
    QVector<Sample> exchange;
    QVector<Sample> plain;
    for (int round = 0; round < rounds; ++round) {
        const bool counted = round >= kWarmUp;
        const int width = round % 2 ? 400 : 500;
        // Sides alternate: the peer first on even rounds, the graph first on odd ones.
        auto runPeer = [&] {
            peerLog.clear();
            QThread::msleep(300);
            const double t0 = nowMs();
            g_object_set(peerPad, "width", width, "height", width * 9 / 16, nullptr);
            const double shown = peerLog.firstAfter(t0);
            QThread::msleep(200);
            if (counted && shown > 0) {
                plain.append({shown - t0, peerLog.lostBetween(t0 - kIntervalMs, shown + 150)});
            }
        };
        auto runGraphSide = [&] {
            // Rebuild of the scrolling text.
            graphLog.clear();
            QThread::msleep(300);
            watch.firstBuffer = -1.0;
            watch.armed = true;
            const double t0 = nowMs();
            graph.setOverlayInfo(caption, placement(0, 0, width, 60 + width / 10));
            QElapsedTimer wait;
            wait.start();
            while (watch.firstBuffer.load() < 0 && wait.elapsed() < 10000) {
                QThread::usleep(500);
            }
            watch.armed = false;
            const double shown = watch.firstBuffer.load() > 0 ? graphLog.firstAfter(watch.firstBuffer.load()) : -1;
            while (graph.resizing() && wait.elapsed() < 10000) {
                QThread::msleep(5);
            }
            QThread::msleep(200);
            if (counted && shown > 0) {
                rebuild.append({shown - t0, graphLog.lostBetween(t0 - kIntervalMs, shown + 150)});
            }
            // Exchange of the pattern's rotation stage (a quarter turn, then back).
            graphLog.clear();
            QThread::msleep(300);
            const bool turn = graph.padWidth(pattern) == 320;
            const int wanted = turn ? 180 : 320;
            const double t1 = nowMs();
            graph.setOverlayInfo(pattern, turn ? placement(600, 300, 180, 320, 1) : placement(600, 300, 320, 180));
            wait.restart();
            double padChanged = -1;
            while (wait.elapsed() < 10000) {
                if (graph.padWidth(pattern) == wanted) {
                    padChanged = nowMs();
                    break;
                }
                QThread::usleep(500);
            }
            const double shownTurn = padChanged > 0 ? graphLog.firstAfter(padChanged) : -1;
            QThread::msleep(200);
            if (counted && shownTurn > 0) {
                exchange.append({shownTurn - t1, graphLog.lostBetween(t1 - kIntervalMs, shownTurn + 150)});
            }
        };
        if (round % 2 == 0) {
            runPeer();
            runGraphSide();
        } else {
            runGraphSide();
            runPeer();
        }
    }

    std::printf("placement changes at 1280x720, 30/1 (one frame interval %.1f ms), %d rounds after %d warm-up\n",
                kIntervalMs, rounds - kWarmUp, kWarmUp);
    report("peer", plain);
    report("rebuild", rebuild);
    report("exchange", exchange);
    std::printf("target: no frame lost, latency <= %.0f ms (3 frame intervals)\n", 3 * kIntervalMs);

    gst_object_unref(graphOut);
    gst_object_unref(peerPad);
    gst_object_unref(peerOut);
    gst_object_unref(peerOutElement);
    gst_object_unref(peerMixer);
    gst_element_set_state(peer, GST_STATE_NULL);
    gst_object_unref(peer);
    graph.stopGraph();
    return 0;
}
