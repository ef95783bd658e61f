// CPU seconds per second of mixed audio: four microphones mixed at 48 kHz with levels on, in the
// picture-in-picture graph against a plain audiomixer pipeline with the same inputs, in one run.
//
//   inputs: a private PulseAudio server (started here) with four null sinks, a tone playing
//           into each from a child process (so that neither side pays for the players); the
//           microphones are the sinks' monitors
//   graph:  VexaGstPipGraph (320x180 at 15/1, OpenGL, preview off) with the four microphones
//           attached, levels on, less the same graph without them (its video mixer and its
//           silent mixer input)
//   peer:   live silence and 4 x (pulsesrc ! 48 kHz stereo S16LE caps ! level) ! audiomixer !
//           audioconvert ! 48 kHz stereo caps ! fakesink, less the same pipeline with the
//           silence only: both sides count what four microphones add to a running mixer
//
// Usage: tests/support/run-xvfb.sh bench/bin/bench_audio_mix [seconds per run, default 5]
//        [rounds, default 3]. Rounds alternate the order of the sides; a second of settling
// before each measurement is not counted. Prints the medians and the spread of each side and
// the ratio graph / peer. Target: at most 1.2.
#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gst/gst.h>
#include <memory>
#include <thread>
#include <sys/resource.h>
#include <vector>

#include "MicrophonePath.h"
#include "PulseAudioServer.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

namespace {

const char* kSinks[4] = {"bench_mic1", "bench_mic2", "bench_mic3", "bench_mic4"};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the audio frames passing a pad (48 kHz stereo S16LE: four bytes a frame).
class SampleCounter {
public:
    explicit SampleCounter(GstPad* pad) : m_pad(pad)
    {
        m_probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                                    [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                                        *static_cast<std::atomic<qint64>*>(data) +=
                                            static_cast<qint64>(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)) / 4);
                                        return GST_PAD_PROBE_OK;
                                    },
                                    &m_frames, nullptr);
    }
    ~SampleCounter() { gst_pad_remove_probe(m_pad, m_probe); }
    qint64 frames() const { return m_frames.load(); }

private:
    GstPad* m_pad;
    gulong m_probe = 0;
    std::atomic<qint64> m_frames{0};
};

// CPU seconds per second of audio leaving the pad, after a second of settling.
double measure(GstPad* pad, int seconds)
{
    SampleCounter counter(pad);
    QThread::sleep(1);
    const qint64 frames = counter.frames();
    const double cpu = cpuSeconds();
    QThread::sleep(static_cast<unsigned long>(seconds));
    const double audioSeconds = static_cast<double>(counter.frames() - frames) / 48000.0;
    return audioSeconds > 0 ? (cpuSeconds() - cpu) / audioSeconds : -1.0;
}

class BenchGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* audioTee() const { return m_audioTee; }
};

QString inputPath(const QString& pulseName)
{
    return lumi::test::microphonePathOf(pulseName, false);
}

// The graph's CPU per audio second, with the four microphones or without any.
double runGraph(int seconds, bool microphones)
{
    BenchGraph graph(QSize(320, 180), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.frameRate = VexaGstFrameRate(15, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    graph.setAudioMixerOutputProperty(48000, 2);
    if (!graph.runGraph()) {
        return -1;
    }
    for (int i = 0; i < 200 && !graph.isGraphRunning(); ++i) {
        QThread::msleep(50);
    }
    if (!graph.isGraphRunning() || !graph.audioTee()) {
        return -1;
    }
    if (microphones) {
        for (const char* sink : kSinks) {
            const QString path = inputPath(QString::fromLatin1(sink) + QStringLiteral(".monitor"));
            const int id = graph.createAudioCaptureDeviceSync(path, QStringLiteral("default"), false, 48000,
                                                              AUDIO_FORMAT_S16LE, 2);
            if (id < 0 || !graph.addSourceToGraphSync(id) || !graph.enableCalculatingAudioLevels(id, 0, true)) {
                std::fprintf(stderr, "microphone %s did not attach\n", sink);
                return -1;
            }
        }
    }
    GstPad* pad = gst_element_get_static_pad(graph.audioTee(), "sink");
    const double result = measure(pad, seconds);
    gst_object_unref(pad);
    return result;
}

double runPeer(int seconds, bool microphones)
{
    QString description = QStringLiteral("audiomixer name=m latency=30000000 ! audioconvert ! "
                                         "audio/x-raw,rate=48000,channels=2 ! identity name=out ! fakesink sync=false "
                                         "audiotestsrc is-live=true wave=silence ! "
                                         "audio/x-raw,format=S16LE,rate=48000,channels=2 ! m.");
    for (const char* sink : kSinks) {
        if (!microphones) {
            break;
        }
        description += QStringLiteral(" pulsesrc device=%1.monitor provide-clock=false slave-method=re-timestamp ! "
                                      "audio/x-raw,format=S16LE,rate=48000,channels=2 ! level post-messages=true ! m.")
                           .arg(QString::fromLatin1(sink));
    }
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        std::fprintf(stderr, "peer pipeline: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        return -1;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstPad* pad = gst_element_get_static_pad(out, "src");
    // The level messages are read as the graph's are: popped from the bus.
    std::atomic<bool> stop{false};
    GstBus* bus = gst_element_get_bus(pipeline);
    std::thread reader([&] {
        while (!stop.load()) {
            if (GstMessage* message = gst_bus_timed_pop(bus, 50 * GST_MSECOND)) {
                gst_message_unref(message);
            }
        }
    });
    const double result = measure(pad, seconds);
    stop = true;
    reader.join();
    gst_object_unref(bus);
    gst_object_unref(pad);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return result;
}

struct Series {
    std::vector<double> values;
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double low() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double high() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void print(const char* name, const Series& s)
{
    std::printf("%-22s median %.5f CPU-s per audio second (%.5f .. %.5f over %zu runs)\n", name, s.median(), s.low(),
                s.high(), s.values.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    qputenv("QT_NO_GLIB", "1");
    QByteArray pluginPath = qgetenv("GST_PLUGIN_PATH");
    pluginPath = pluginPath.isEmpty() ? QByteArray(LUMI_PLUGIN_DIR) : pluginPath + ':' + LUMI_PLUGIN_DIR;
    qputenv("GST_PLUGIN_PATH", pluginPath);
    QCoreApplication app(argc, argv);

    lumi::test::PulseAudioServer server;
    QStringList sinks;
    for (const char* sink : kSinks) {
        sinks << QString::fromLatin1(sink) + QStringLiteral(":2");
    }
    if (!server.start(sinks)) {
        std::fprintf(stderr, "the private PulseAudio server did not start\n");
        return 1;
    }
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QString());
    VexaGstDeviceMonitor::instance()->scan();
    // The inputs play before anything is timed, in a child process of their own.
    QString players;
    for (int i = 0; i < 4; ++i) {
        players += QStringLiteral(" audiotestsrc is-live=true freq=%1 volume=0.3 ! audio/x-raw,format=S16LE,rate=48000,"
                                  "channels=2 ! pulsesink device=%2")
                       .arg(300 + 200 * i)
                       .arg(QString::fromLatin1(kSinks[i]));
    }
    QProcess tones;
    tones.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tones.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")}
                                                      + players.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!tones.waitForStarted(5000)) {
        std::fprintf(stderr, "the tone players did not start\n");
        return 1;
    }
    QThread::sleep(1);

    Series peer;
    Series graph;
    Series graphBase;
    Series peerBase;
    for (int round = 0; round < rounds; ++round) {
        const bool peerFirst = round % 2 == 0;
        double p = 0;
        double pBase = 0;
        if (peerFirst) {
            pBase = runPeer(seconds, false);
            p = runPeer(seconds, true);
        }
        const double base = runGraph(seconds, false);
        const double full = runGraph(seconds, true);
        if (!peerFirst) {
            p = runPeer(seconds, true);
            pBase = runPeer(seconds, false);
        }
        if (p <= 0 || pBase <= 0 || base <= 0 || full <= 0) {
            std::fprintf(stderr, "a run failed (peer %.4f, peer without microphones %.4f, graph %.4f, graph without "
                                 "microphones %.4f)\n",
                         p, pBase, full, base);
            return 1;
        }
        peer.values.push_back(p - pBase);
        graph.values.push_back(full - base);
        graphBase.values.push_back(base);
        peerBase.values.push_back(pBase);
        std::printf("round %d: graph %.5f - %.5f, peer %.5f - %.5f\n", round + 1, full, base, p, pBase);
        std::fflush(stdout);
    }
    tones.terminate();
    if (!tones.waitForFinished(5000)) {
        tones.kill();
        tones.waitForFinished(5000);
    }
    std::printf("four microphones mixed at 48 kHz with levels on, %d s per run, %d rounds\n", seconds, rounds);
    print("peer, four microphones", peer);
    print("graph, four microphones", graph);
    print("peer, silence only", peerBase);
    print("graph, no microphone", graphBase);
    const double ratio = peer.median() > 0 ? graph.median() / peer.median() : 0.0;
    std::printf("graph / peer: %.2f (target <= 1.20)\n", ratio);
    return 0;
}
