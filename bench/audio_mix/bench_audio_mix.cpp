// CPU seconds per second of mixed audio: four microphones mixed at 48 kHz with levels on, in the
// picture-in-picture graph against a plain audiomixer pipeline with the same inputs, in one run.
//
//   inputs: a private PulseAudio server (started here) with four null sinks, a tone playing
//           into each from a child process (so that neither side pays for the players); the
//           microphones are the sinks' monitors
//   graph:  VexaGstPipGraph (320x180 at 15/1, OpenGL, preview off) measured running without a
//           microphone (its video mixer and its silent mixer input), then again once the four
//           microphones are attached to it, levels on
//   peer:   live silence ! audiomixer ! S16LE caps ! audioconvert ! 48 kHz stereo caps ! fakesink
//           measured running, then again once 4 x (pulsesrc ! 48 kHz stereo S16LE caps ! level)
//           are linked to its running mixer
//   Both sides count what four microphones add to a running mixer, each in one instance, and
//   both mix in S16LE (a plain audiomixer that times out before its inputs' caps mixes in F64LE;
//   the graph keeps its mixer in S16LE). Audio is counted by the negotiated format.
//
// Usage: tests/support/run-xvfb.sh bench/bin/bench_audio_mix [seconds per measurement, default
//        5] [rounds, default 7]. Rounds alternate the order of the sides; a second of settling
// before each measurement is not counted. Prints each round, the medians and the spread of each
// side, the ratio graph / peer and the machine's load average. Target: at most 1.2.
#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <memory>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <vector>

#include "BenchEnvironment.h"
#include "CpuClock.h"
#include "GstLaunch.h"
#include "MicrophonePath.h"
#include "PulseAudioServer.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

namespace {

using lumi::benchenv::loadAverages;

using lumi::bench::cpuSeconds;

const char* kSinks[4] = {"bench_mic1", "bench_mic2", "bench_mic3", "bench_mic4"};

// Counts the audio frames passing a pad, by the pad's negotiated format.
class SampleCounter {
public:
    explicit SampleCounter(GstPad* pad) : m_pad(pad)
    {
        m_probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                                    [](GstPad* probed, GstPadProbeInfo* info, gpointer data) {
                                        auto* self = static_cast<SampleCounter*>(data);
                                        if (self->m_bytesPerFrame == 0) {
                                            GstCaps* caps = gst_pad_get_current_caps(probed);
                                            GstAudioInfo audio;
                                            if (caps && gst_audio_info_from_caps(&audio, caps)) {
                                                self->m_bytesPerFrame = GST_AUDIO_INFO_BPF(&audio);
                                                self->m_format = GST_AUDIO_INFO_NAME(&audio);
                                            }
                                            if (caps) {
                                                gst_caps_unref(caps);
                                            }
                                        }
                                        if (self->m_bytesPerFrame > 0) {
                                            self->m_frames += static_cast<qint64>(
                                                gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)) / self->m_bytesPerFrame);
                                        }
                                        return GST_PAD_PROBE_OK;
                                    },
                                    this, nullptr);
    }
    ~SampleCounter() { gst_pad_remove_probe(m_pad, m_probe); }
    qint64 frames() const { return m_frames.load(); }
    const char* format() const { return m_format ? m_format : "?"; }

private:
    GstPad* m_pad;
    gulong m_probe = 0;
    int m_bytesPerFrame = 0; // written and read on the pad's streaming thread
    const char* m_format = nullptr;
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
    std::fprintf(stderr, "  audio %.3f s (%s) in %d s of wall time\n", audioSeconds, counter.format(), seconds);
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

struct Cost {
    double base = -1;
    double full = -1;
};

// The graph's CPU per audio second running without a microphone, then with the four.
Cost runGraph(int seconds)
{
    Cost cost;
    BenchGraph graph(QSize(320, 180), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.frameRate = VexaGstFrameRate(15, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    graph.setAudioMixerOutputProperty(48000, 2);
    if (!graph.runGraph()) {
        return cost;
    }
    for (int i = 0; i < 200 && !graph.isGraphRunning(); ++i) {
        QThread::msleep(50);
    }
    if (!graph.isGraphRunning() || !graph.audioTee()) {
        return cost;
    }
    GstPad* pad = gst_element_get_static_pad(graph.audioTee(), "sink");
    cost.base = measure(pad, seconds);
    for (const char* sink : kSinks) {
        const QString path = inputPath(QString::fromLatin1(sink) + QStringLiteral(".monitor"));
        const int id = graph.createAudioCaptureDeviceSync(path, QStringLiteral("default"), false, 48000,
                                                          AUDIO_FORMAT_S16LE, 2);
        if (id < 0 || !graph.addSourceToGraphSync(id) || !graph.enableCalculatingAudioLevels(id, 0, true)) {
            std::fprintf(stderr, "microphone %s did not attach\n", sink);
            gst_object_unref(pad);
            return cost;
        }
    }
    cost.full = measure(pad, seconds);
    gst_object_unref(pad);
    return cost;
}

// The peer's CPU per audio second running on silence only, then with the four microphones
// linked to its running mixer (as the graph attaches them), its latency asked again as the
// graph does after an attach.
Cost runPeer(int seconds)
{
    Cost cost;
    GstElement* pipeline = lumi::bench::launchPipeline(
        "audiomixer name=m latency=30000000 ! audio/x-raw,format=S16LE ! audioconvert ! "
        "audio/x-raw,rate=48000,channels=2 ! identity name=out ! fakesink sync=false "
        "audiotestsrc is-live=true wave=silence ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! m.",
        "peer pipeline");
    if (!pipeline) {
        return cost;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    GstElement* mixer = gst_bin_get_by_name(GST_BIN(pipeline), "m");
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
    cost.base = measure(pad, seconds);
    bool attached = true;
    for (const char* sink : kSinks) {
        const QString description = QStringLiteral("pulsesrc device=%1.monitor provide-clock=false "
                                                   "slave-method=re-timestamp ! "
                                                   "audio/x-raw,format=S16LE,rate=48000,channels=2 ! level post-messages=true")
                                        .arg(QString::fromLatin1(sink));
        GError* error = nullptr;
        GstElement* branch = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (!branch) {
            std::fprintf(stderr, "peer branch: %s\n", error ? error->message : "?");
            g_clear_error(&error);
            attached = false;
            break;
        }
        gst_bin_add(GST_BIN(pipeline), branch);
        if (!gst_element_link(branch, mixer) || !gst_element_sync_state_with_parent(branch)
            || gst_element_get_state(branch, nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
            std::fprintf(stderr, "peer branch of %s did not start\n", sink);
            attached = false;
            break;
        }
    }
    if (attached) {
        GstPad* mixerSrc = gst_element_get_static_pad(mixer, "src");
        GstQuery* query = gst_query_new_latency();
        gst_pad_query(mixerSrc, query);
        gst_query_unref(query);
        gst_object_unref(mixerSrc);
        cost.full = measure(pad, seconds);
    }
    stop = true;
    reader.join();
    gst_object_unref(bus);
    gst_object_unref(pad);
    gst_object_unref(out);
    gst_object_unref(mixer);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return cost;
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
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    qputenv("QT_NO_GLIB", "1");
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);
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

    std::printf("load average at the start: %s\n", loadAverages().c_str());
    Series peer;
    Series graph;
    Series graphBase;
    Series peerBase;
    for (int round = 0; round < rounds; ++round) {
        const bool peerFirst = round % 2 == 0;
        Cost p;
        if (peerFirst) {
            p = runPeer(seconds);
        }
        const Cost g = runGraph(seconds);
        if (!peerFirst) {
            p = runPeer(seconds);
        }
        if (p.base <= 0 || p.full <= 0 || g.base <= 0 || g.full <= 0) {
            std::fprintf(stderr, "a run failed (peer %.4f, peer on silence only %.4f, graph %.4f, graph without "
                                 "microphones %.4f)\n",
                         p.full, p.base, g.full, g.base);
            return 1;
        }
        peer.values.push_back(p.full - p.base);
        graph.values.push_back(g.full - g.base);
        graphBase.values.push_back(g.base);
        peerBase.values.push_back(p.base);
        std::printf("round %d (%s first): graph %.5f - %.5f = %.5f, peer %.5f - %.5f = %.5f, load %s\n", round + 1,
                    peerFirst ? "peer" : "graph", g.full, g.base, g.full - g.base, p.full, p.base, p.full - p.base,
                    loadAverages().c_str());
        std::fflush(stdout);
    }
    tones.terminate();
    if (!tones.waitForFinished(5000)) {
        tones.kill();
        tones.waitForFinished(5000);
    }
    std::printf("four microphones mixed at 48 kHz with levels on, %d s per measurement, %d rounds\n", seconds, rounds);
    print("peer, four microphones", peer);
    print("graph, four microphones", graph);
    print("peer, silence only", peerBase);
    print("graph, no microphone", graphBase);
    const double ratio = peer.median() > 0 ? graph.median() / peer.median() : 0.0;
    std::printf("graph / peer: %.2f (target <= 1.20); load average at the end: %s\n", ratio, loadAverages().c_str());
    return 0;
}
