// SRT phone casting into the picture-in-picture graph against a plain receiving pipeline, one
// after the other in this process, with the same sender (a separate process, 1920x1080 at 30/1,
// SRT latency 120 ms):
//
//   graph:  VexaGstPipGraph 1920x1080 at 30/1 (OpenGL, preview off) with an SRT listener
//           source (auto play); frames are observed where the video track enters the graph
//           (its appsrc), just before the mixer branch
//   peer:   srtsrc (listener, latency 120) ! tsdemux ! h264parse ! avdec_h264, then the same
//           work the graph does with what it decodes: the picture uploaded, converted and mixed
//           on GL (glupload ! glcolorconvert ! glvideomixer), the sound decoded, converted and
//           measured (aacparse ! avdec_aac ! audioconvert ! audioresample ! level); frames are
//           observed right after the decoder
//
// The graph's audio track plays its monitor (silent) on a private PulseAudio server that the
// bench starts, as the tests do.
//
// Delay: the sender switches its picture between black and white every second and prints the
// moment; the receiving side notes when the first frame of the new colour arrives. CPU: process
// CPU seconds per received frame; for the graph, its CPU while idle (same graph, no caller) is
// taken off, so that what is compared is the cost of the ingest itself.
//
// Usage: ../tests/support/run-xvfb.sh bench/bin/bench_srt_ingest [seconds per run, default 10]
// Prints median and spread of the delay of each, CPU per frame and the ratio graph / peer.
// Targets: CPU ratio at most 1.2; graph delay at most the SRT latency plus two frames (187 ms).
#include <QCoreApplication>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sys/resource.h>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EncodedOutputBench.h"
#include "GstLaunch.h"
#include "MediaSource.h"
#include "PulseAudioServer.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

namespace {

using lumi::bench::cpuSeconds;

constexpr int kLatencyMs = 120;

long long nowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int freePort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// The sender process and the moments of its picture switches.
class Sender {
public:
    bool start(int port)
    {
        m_process.start(QStringLiteral(SRT_INGEST_SENDER), {QString::number(port)});
        return m_process.waitForStarted(10000);
    }
    ~Sender()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Reads what the sender printed so far.
    void poll()
    {
        while (m_process.canReadLine() || m_process.waitForReadyRead(0)) {
            if (!m_process.canReadLine()) {
                break;
            }
            const QList<QByteArray> parts = m_process.readLine().trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "flip") {
                QMutexLocker locker(&m_lock);
                m_flips.push_back({parts[1].toLongLong(), parts[2] == "1"});
            }
        }
    }
    // The latest switch to that colour at or before the moment.
    long long flipBefore(long long when, bool white)
    {
        QMutexLocker locker(&m_lock);
        for (auto it = m_flips.rbegin(); it != m_flips.rend(); ++it) {
            if (it->second == white && it->first <= when) {
                return it->first;
            }
        }
        return -1;
    }

private:
    QProcess m_process;
    QMutex m_lock;
    std::vector<std::pair<long long, bool>> m_flips;
};

// Watches raw I420 frames on a pad: counts them and notes when the picture's colour changes.
class Watcher {
public:
    explicit Watcher(GstPad* pad) : m_pad(GST_PAD(gst_object_ref(pad)))
    {
        m_probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
    }
    ~Watcher()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }
    int frames() const { return m_frames.load(); }
    std::vector<std::pair<long long, bool>> changes()
    {
        QMutexLocker locker(&m_lock);
        return m_changes;
    }

private:
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<Watcher*>(data);
        ++self->m_frames;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            return GST_PAD_PROBE_OK;
        }
        (void)pad;
        // The luma of the middle row's first pixels (1920x1080 I420: plane 0 first).
        const size_t at = static_cast<size_t>(540) * 1920 + 960;
        const bool white = map.size > at && map.data[at] > 128;
        gst_buffer_unmap(buffer, &map);
        if (self->m_known && white == self->m_white) {
            return GST_PAD_PROBE_OK;
        }
        const long long now = nowUs();
        QMutexLocker locker(&self->m_lock);
        if (self->m_known) {
            self->m_changes.push_back({now, white});
        }
        self->m_known = true;
        self->m_white = white;
        return GST_PAD_PROBE_OK;
    }

    GstPad* m_pad;
    gulong m_probe = 0;
    std::atomic<int> m_frames{0};
    QMutex m_lock;
    bool m_known = false;
    bool m_white = false;
    std::vector<std::pair<long long, bool>> m_changes;
};

struct Result {
    int frames = 0;
    double cpu = 0.0;
    std::vector<double> delaysMs;
    double perFrame() const { return frames > 0 ? cpu / frames : 0.0; }
};

void waitServing(int milliseconds, Sender* sender = nullptr)
{
    const long long end = nowUs() + milliseconds * 1000LL;
    while (nowUs() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (sender) {
            sender->poll();
        }
        QThread::msleep(5);
    }
}

void collectDelays(Watcher& watcher, Sender& sender, Result& result)
{
    sender.poll();
    for (const auto& change : watcher.changes()) {
        const long long flip = sender.flipBefore(change.first, change.second);
        if (flip > 0) {
            result.delaysMs.push_back(static_cast<double>(change.first - flip) / 1000.0);
        }
    }
}

class BenchGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
};

bool runGraph(int seconds, Result& result, double& idlePerSecond)
{
    const int port = freePort();
    BenchGraph graph(QSize(1920, 1080), false);
    lumi::bench::setUpOutput(graph);
    if (!graph.runGraph()) {
        return false;
    }
    for (int i = 0; i < 200 && !graph.isGraphRunning(); ++i) {
        waitServing(50);
    }
    Medora::VexaGstAudioOutputParam audio;
    audio.outputDevice = QStringLiteral("default");
    audio.monitor = false;
    audio.volume = 0.0;
    const int id = graph.createServerSourceAsync(SERVER_SOURCE_SRT, port, audio, kLatencyMs, true);
    VexaGstOverlayParam place;
    place.width = 1920;
    place.height = 1080;
    if (id < 0 || !graph.setOverlayInfo(id, place) || !graph.addSourceToGraphAsync(id)) {
        return false;
    }
    // The idle graph: the mixer runs on its black source alone.
    waitServing(1000);
    double cpu = cpuSeconds();
    waitServing(seconds * 1000);
    idlePerSecond = (cpuSeconds() - cpu) / seconds;

    Sender sender;
    if (!sender.start(port)) {
        return false;
    }
    auto* media = dynamic_cast<Medora::Source2::MediaSource*>(graph.findServerSource(id));
    GstElement* appsrc = nullptr;
    for (int i = 0; i < 600 && !appsrc; ++i) {
        waitServing(50, &sender);
        appsrc = media ? media->getTrackElement(VEXA_MEDIA_TYPE_VIDEO, 0) : nullptr;
    }
    if (!appsrc) {
        std::fprintf(stderr, "the caller's video did not join the graph\n");
        return false;
    }
    GstPad* pad = gst_element_get_static_pad(appsrc, "src");
    {
        Watcher watcher(pad);
        waitServing(2000, &sender);
        const int frames = watcher.frames();
        const size_t changes = watcher.changes().size();
        cpu = cpuSeconds();
        waitServing(seconds * 1000, &sender);
        result.frames = watcher.frames() - frames;
        result.cpu = cpuSeconds() - cpu - idlePerSecond * seconds;
        Result all;
        collectDelays(watcher, sender, all);
        result.delaysMs.assign(all.delaysMs.begin() + static_cast<long>(std::min(changes, all.delaysMs.size())),
                               all.delaysMs.end());
    }
    gst_object_unref(pad);
    graph.stopGraph();
    return true;
}

bool runPeer(int seconds, Result& result)
{
    const int port = freePort();
    const QByteArray description =
        QStringLiteral("srtsrc uri=srt://:%1?mode=listener latency=%2 ! tsdemux name=d ! queue ! h264parse ! "
                       "avdec_h264 ! identity name=out ! queue ! glupload ! glcolorconvert ! "
                       "video/x-raw(memory:GLMemory),format=RGBA ! glvideomixer background=black ! "
                       "fakesink sync=false d. ! queue ! aacparse ! avdec_aac ! audioconvert ! audioresample ! "
                       "audio/x-raw,format=S16LE,rate=48000,channels=2 ! level ! fakesink sync=false")
            .arg(port)
            .arg(kLatencyMs)
            .toUtf8();
    GstElement* pipeline = lumi::bench::launchPipeline(description.constData(), "peer pipeline");
    if (!pipeline) {
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    Sender sender;
    if (!sender.start(port)) {
        return false;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstPad* pad = gst_element_get_static_pad(out, "src");
    {
        Watcher watcher(pad);
        for (int i = 0; i < 600 && watcher.frames() == 0; ++i) {
            waitServing(50, &sender);
        }
        waitServing(2000, &sender);
        const int frames = watcher.frames();
        const size_t changes = watcher.changes().size();
        const double cpu = cpuSeconds();
        waitServing(seconds * 1000, &sender);
        result.frames = watcher.frames() - frames;
        result.cpu = cpuSeconds() - cpu;
        Result all;
        collectDelays(watcher, sender, all);
        result.delaysMs.assign(all.delaysMs.begin() + static_cast<long>(std::min(changes, all.delaysMs.size())),
                               all.delaysMs.end());
    }
    gst_object_unref(pad);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return true;
}

void print(const char* name, Result r, int seconds)
{
    std::sort(r.delaysMs.begin(), r.delaysMs.end());
    const size_t n = r.delaysMs.size();
    const double median = n ? r.delaysMs[n / 2] : -1.0;
    const double low = n ? r.delaysMs.front() : -1.0;
    const double high = n ? r.delaysMs.back() : -1.0;
    std::printf("%-6s %5d frames (%4.1f/s)  %6.2f CPU-s  %7.4f CPU-s/frame  delay median %6.1f ms "
                "[%6.1f .. %6.1f] over %zu switches\n",
                name, r.frames, static_cast<double>(r.frames) / seconds, r.cpu, r.perFrame(), median, low, high, n);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(3, atoi(argv[1])) : 10;
    qputenv("QT_NO_GLIB", "1");
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);
    QCoreApplication app(argc, argv);
    lumi::test::PulseAudioServer pulse;
    if (!pulse.start({QStringLiteral("bench_out:2")})) {
        std::fprintf(stderr, "the private PulseAudio server did not start\n");
        return 1;
    }
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QString());

    // Alternated: peer, graph, peer, graph; the medians of both rounds are printed.
    Result peers[2];
    Result graphs[2];
    double idle = 0.0;
    for (int round = 0; round < 2; ++round) {
        if (!runPeer(seconds, peers[round])) {
            std::fprintf(stderr, "the plain pipeline did not run\n");
            return 1;
        }
        if (!runGraph(seconds, graphs[round], idle)) {
            std::fprintf(stderr, "the graph did not run\n");
            return 1;
        }
        std::printf("round %d (graph idle %.2f CPU-s/s taken off)\n", round + 1, idle);
        print("peer", peers[round], seconds);
        print("graph", graphs[round], seconds);
    }
    std::vector<double> ratios;
    std::vector<double> graphDelays;
    std::vector<double> peerDelays;
    for (int round = 0; round < 2; ++round) {
        if (peers[round].perFrame() > 0) {
            ratios.push_back(graphs[round].perFrame() / peers[round].perFrame());
        }
        graphDelays.insert(graphDelays.end(), graphs[round].delaysMs.begin(), graphs[round].delaysMs.end());
        peerDelays.insert(peerDelays.end(), peers[round].delaysMs.begin(), peers[round].delaysMs.end());
    }
    std::printf("SRT cast 1920x1080 at 30/1, latency %d ms, %d s per run, 2 rounds\n", kLatencyMs, seconds);
    std::printf("CPU per frame graph / peer: %.2f and %.2f (target <= 1.20)\n", ratios.size() > 0 ? ratios[0] : 0.0,
                ratios.size() > 1 ? ratios[1] : 0.0);
    std::printf("delay median graph %.1f ms, peer %.1f ms (target graph <= %d ms)\n", median(graphDelays),
                median(peerDelays), kLatencyMs + 2 * 33);
    return 0;
}
