// CPU seconds per encoded frame of an RTMP output of the picture-in-picture graph into a local
// nginx with the RTMP module (started here on a free loopback port, recording every stream it
// receives), against a plain pipeline doing the same work, measured in this process, sides
// alternated:
//
//   graph:  VexaGstPipGraph 1920x1080 at 30/1 (OpenGL, preview off) with one 1920x1080 test
//           pattern, streaming over RTMP through encoder 1 (1920x1080, 30/1, 6000 kbit/s,
//           key frame every 60, main profile) and AAC, published to rtmp://127.0.0.1:<port>/live;
//           its cost is the graph's CPU with the stream minus the same graph's without it (the
//           mixed picture stays in GL memory then): the output's share is the colour conversion
//           and download to NV12, both encoders, the muxer and the publishing
//   peer:   the same picture composed the same way: gltestsrc (live, the graph's source) ! queue !
//           glvideomixer (black background, 1920x1080 at 30/1, as the graph's mixer), then the very
//           steps the graph's conversion for its encoders took in the run before (read from its
//           converter: glcolorconvert ! gldownload on a hardware GL renderer, gldownload !
//           videoconvert on a software one) ! queue (as the graph's encoder keeps it while all its
//           outputs are live: the newest 3 pictures, the older ones dropped) ! x264enc with the same settings
//           (zerolatency, superfast, 6000 kbit/s, key-int-max 60, main, made for the muxer as the
//           graph's encoder for RTMP is, so no parser) ! queue (as the stream output's input
//           queues: 3 s, leaking its oldest data) ! flvmux ! rtmp2sink with a live tone through
//           audiomixer (latency 30 ms, as the graph's audio mixer) and voaacenc (320 kbit/s, as
//           the graph's AAC profile) ! queue (as above), minus the same
//           pipeline ending in fake sinks right after both mixers, so that both sides count the
//           same steps (the graph always composes its picture and mixes its sound, so the peer
//           does too; the muxer holds each picture until the sound of its time has come, so the
//           sound's way counts in the delay)
//
// Both sides take the idle cost off per frame of the same work made meanwhile. Every
// round's recordings on the server are read back with ffprobe: both must be H.264 1920x1080
// with AAC, and at least as long as the measured window.
//
// End-to-end delay, measured after each side's CPU window with the output still streaming (so
// that the receiver's work never counts as the output's CPU): a receiver in this process plays
// the stream back from the server (rtmp2src ! flvdemux ! h264parse ! avdec_h264 with slice
// threads, its audio to a fake sink; frame threads would hold several pictures each), the
// sender's picture turns white or black (both sides' gltestsrc), and the delay is the time from
// the switch to the first decoded picture of the new colour; the same receiver on both sides, so
// its own share is the same.
//
// Frames are counted where the encoded video leaves the encoder. Warm-up (2 s) is excluded.
// Usage: bench/bin/bench_stream [seconds per run, default 8] [rounds, default 3], from the build
// folder (it finds the bundle's plug-in folder itself and, without DISPLAY or XDG_RUNTIME_DIR,
// starts a private Xvfb with Mesa's software renderer and makes a private runtime folder)
// Prints each round, then the medians and spread (lowest to highest) of CPU ms per frame and of
// the delay of both, and both ratios. Targets: at most 1.1 (CPU and delay).
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gst/gst.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "VexaGstEncodingProfile.h"
#include "EncodedOutputBench.h"
#include "GstLaunch.h"
#include "VexaGstEncoder.h"
#include "MedianRange.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

namespace {

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// What the server recorded of one stream: codecs, picture size and length.
struct Recorded {
    QString video;
    QString audio;
    int width = 0;
    int height = 0;
    double seconds = 0.0;
};

Recorded probeRecording(const QString& path)
{
    Recorded recorded;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                                              QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        return recorded;
    }
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    recorded.seconds = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
            recorded.video = stream.value(QStringLiteral("codec_name")).toString();
            recorded.width = stream.value(QStringLiteral("width")).toInt();
            recorded.height = stream.value(QStringLiteral("height")).toInt();
        } else if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            recorded.audio = stream.value(QStringLiteral("codec_name")).toString();
        }
    }
    return recorded;
}

// Prints what was recorded of one run and whether it is the stream asked for.
bool checkRecording(const char* side, int round, const QString& path, int seconds)
{
    const Recorded r = probeRecording(path);
    const bool ok = r.video == QLatin1String("h264") && r.audio == QLatin1String("aac") && r.width == 1920 &&
                    r.height == 1080 && r.seconds >= seconds;
    printf("round %d %s recording: %s %dx%d + %s, %.2f s%s\n", round, side, qPrintable(r.video), r.width, r.height,
           qPrintable(r.audio), r.seconds, ok ? "" : "  <-- NOT THE STREAM ASKED FOR");
    return ok;
}

using Clock = std::chrono::steady_clock;

// Plays one published stream back from the server and notes when its picture turns white or
// black (the luma of one pixel in the middle of the picture's first plane).
class Receiver {
public:
    explicit Receiver(const QString& url)
    {
        const QByteArray launch = "rtmp2src location=" + url.toUtf8() +
                                  " ! flvdemux name=d d.video ! queue ! h264parse ! avdec_h264 thread-type=slice ! "
                                  "video/x-raw,format=I420 ! fakesink name=end sync=false async=false "
                                  "d.audio ! queue ! fakesink sync=false async=false"; // an unlinked track stops the demuxer
        m_pipeline = lumi::bench::launchPipeline(launch.constData(), "receiver");
        if (!m_pipeline) {
            return;
        }
        GstElement* end = gst_bin_get_by_name(GST_BIN(m_pipeline), "end");
        GstPad* pad = gst_element_get_static_pad(end, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onFrame, this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(end);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
    ~Receiver()
    {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    int frames() const { return m_frames.load(); }
    // When the first picture of that colour arrived at or after `since` (nothing: not yet).
    bool seen(bool white, Clock::time_point since, Clock::time_point& at)
    {
        QMutexLocker lock(&m_lock);
        for (const auto& change : m_changes) {
            if (change.second == white && change.first >= since) {
                at = change.first;
                return true;
            }
        }
        return false;
    }

private:
    static GstPadProbeReturn onFrame(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<Receiver*>(data);
        GstMapInfo map;
        if (!gst_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), &map, GST_MAP_READ)) {
            return GST_PAD_PROBE_OK;
        }
        // I420: the first two thirds are the luma plane; its middle lies within any stride.
        const bool white = map.size > 0 && map.data[map.size / 3] > 128;
        gst_buffer_unmap(GST_PAD_PROBE_INFO_BUFFER(info), &map);
        ++self->m_frames;
        QMutexLocker lock(&self->m_lock);
        if (!self->m_known || white != self->m_white) {
            self->m_changes.push_back({Clock::now(), white});
            self->m_known = true;
            self->m_white = white;
        }
        return GST_PAD_PROBE_OK;
    }

    GstElement* m_pipeline = nullptr;
    std::atomic<int> m_frames{0};
    QMutex m_lock;
    bool m_known = false;
    bool m_white = false;
    std::vector<std::pair<Clock::time_point, bool>> m_changes;
};

// Switches the sender's picture between white and black `switches` times and answers the delay of
// each switch the receiver saw (ms). setWhite turns the sender's picture white or black.
std::vector<double> measureDelays(const QString& url, const std::function<void(bool)>& setWhite, int switches)
{
    std::vector<double> delays;
    setWhite(false);
    Receiver receiver(url);
    const Clock::time_point joinBy = Clock::now() + std::chrono::seconds(20);
    while (receiver.frames() < 10 && Clock::now() < joinBy) {
        lumi::bench::pump(50);
    }
    if (receiver.frames() < 10) {
        fprintf(stderr, "the receiver got no pictures from %s\n", qPrintable(url));
        return delays;
    }
    for (int i = 0; i < switches; ++i) {
        const bool white = i % 2 == 0;
        const Clock::time_point at = Clock::now();
        setWhite(white);
        Clock::time_point seen;
        const Clock::time_point giveUp = at + std::chrono::seconds(10);
        while (!receiver.seen(white, at, seen) && Clock::now() < giveUp) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        if (receiver.seen(white, at, seen)) {
            delays.push_back(std::chrono::duration<double, std::milli>(seen - at).count());
        } else {
            fprintf(stderr, "switch %d never arrived\n", i);
        }
        lumi::bench::pump(400);
    }
    return delays;
}

// Sets the pattern of every element of that factory in the pipeline.
void setPattern(GstElement* pipeline, const char* factoryName, const char* pattern)
{
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), factoryName)) {
            gst_util_set_object_arg(G_OBJECT(element), "pattern", pattern);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

} // namespace

using namespace lumi::bench;

int main(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");
    usePluginFolder();
    const lumi::benchenv::PrivateDisplay display;
    const lumi::benchenv::PrivateRuntimeFolder runtime;
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 8;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QDir::tempPath() + QStringLiteral("/bench_stream.log"));
    QTemporaryDir dir;
    const int port = freePort();
    const QString conf = dir.filePath(QStringLiteral("nginx.conf"));
    {
        QFile file(conf);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\ndaemon off;\n"
                                  "master_process off;\nerror_log %1/error.log;\npid %1/nginx.pid;\n"
                                  "events { worker_connections 64; }\nrtmp { server { listen 127.0.0.1:%2; "
                                  "application live { live on; record all; record_path %1/rec; } } }\n")
                       .arg(dir.path())
                       .arg(port)
                       .toUtf8());
    }
    QDir().mkpath(dir.filePath(QStringLiteral("rec")));
    QProcess nginx;
    nginx.start(QStringLiteral("nginx"), {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), conf});
    if (!nginx.waitForStarted(10000)) {
        fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    pump(1000);
    const QString url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port);
    const QByteArray picture = "video/x-raw(memory:GLMemory),format=RGBA,width=1920,height=1080,framerate=30/1";
    const QByteArray source = "gltestsrc is-live=true pattern=smpte ! " + picture +
                              " ! queue ! glvideomixer background=black ! " + picture + " ";
    // The stream output's input queues: three seconds, then the oldest data go.
    const QByteArray outputQueue = "queue max-size-buffers=0 max-size-bytes=0 max-size-time=3000000000 leaky=downstream";
    // The queue in front of the encoder of a graph whose outputs are all live: the newest few
    // pictures, the older ones dropped when the encoder falls behind.
    const QByteArray encoderQueue = "queue max-size-buffers=" + QByteArray::number(VexaGstEncoder::kLiveQueuePictures) +
                                    " max-size-bytes=0 max-size-time=0 leaky=downstream";
    const QByteArray tone = " audiotestsrc is-live=true ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! "
                            "audiomixer latency=30000000 ! audio/x-raw,rate=48000,channels=2 ";
    // The graph's conversion for its encoders, as the graph's first run built it.
    QByteArray conversion;
    const auto peerEncode = [&](int round) {
        return source + "! queue ! " + conversion + " ! " + encoderQueue + " ! x264enc tune=zerolatency speed-preset=superfast "
                        "bitrate=6000 key-int-max=60 ! video/x-h264,profile=main,stream-format=avc ! "
                        "identity name=counted ! " + outputQueue + " ! flvmux name=mux streamable=true ! "
                        "rtmp2sink async=false sync=false location=" +
               (url + QStringLiteral("/peer%1").arg(round)).toUtf8() + tone +
               "! voaacenc bitrate=320000 ! aacparse ! " + outputQueue + " ! mux.";
    };
    const QByteArray peerIdle = source + "! identity name=counted ! fakesink" + tone + "! fakesink";
    bool recordingsOk = true;
    std::vector<double> graphMs;
    std::vector<double> peerMs;
    std::vector<double> graphDelays;
    std::vector<double> peerDelays;
    constexpr int kSwitches = 6;
    const auto listed = [](const std::vector<double>& values) {
        QByteArray text;
        for (double value : values) {
            text += (text.isEmpty() ? "" : " ") + QByteArray::number(value, 'f', 0);
        }
        return text.isEmpty() ? QByteArray("-") : text;
    };
    for (int round = 0; round < rounds; ++round) {
        // Sides alternate: the graph first in even rounds, the peer first in odd ones.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                const QString published = url + QStringLiteral("/graph%1").arg(round);
                std::vector<double> delays;
                const GraphRun run = runGraph(
                    seconds,
                    [&](BenchGraph& graph, int encoder) {
                        VexaGstRtmpStreamParam param;
                        param.setRtmpStream(url, QStringLiteral("graph%1").arg(round));
                        return graph.addStream(param, encoder);
                    },
                    [&](BenchGraph& graph) {
                        delays = measureDelays(
                            published,
                            [&](bool white) { setPattern(graph.pipeline(), "gltestsrc", white ? "white" : "black"); },
                            kSwitches);
                    });
                graphDelays.insert(graphDelays.end(), delays.begin(), delays.end());
                if (!run.ok) {
                    nginx.terminate();
                    nginx.waitForFinished(5000);
                    return 1;
                }
                noteConversion(&conversion, run.conversion, round);
                const double ms = costPerFrameMs(run.idle, run.busy);
                graphMs.push_back(ms);
                printf("round %d graph: %d frames encoded of %d mixed, %.2f s CPU with the stream; %d mixed, "
                       "%.2f s without: %.3f ms/frame; delay %s ms\n",
                       round, run.busy.frames, run.busy.made, run.busy.cpu, run.idle.frames, run.idle.cpu, ms,
                       listed(delays).constData());
                recordingsOk &= checkRecording("graph", round, dir.filePath(QStringLiteral("rec/graph%1.flv").arg(round)),
                                               seconds);
            } else {
                if (conversion.isEmpty()) {
                    fprintf(stderr, "the graph's conversion is unknown: the peer cannot mirror it\n");
                    return 1;
                }
                const Sample idle = runPipeline(peerIdle.constData(), "counted", seconds);
                const QString published = url + QStringLiteral("/peer%1").arg(round);
                std::vector<double> delays;
                const Sample encode =
                    runPipeline(peerEncode(round).constData(), "counted", seconds, nullptr, [&](GstElement* pipeline) {
                        delays = measureDelays(
                            published,
                            [&](bool white) { setPattern(pipeline, "gltestsrc", white ? "white" : "black"); },
                            kSwitches);
                    });
                peerDelays.insert(peerDelays.end(), delays.begin(), delays.end());
                const double ms = costPerFrameMs(idle, encode);
                peerMs.push_back(ms);
                printf("round %d peer: %d frames, %.2f s CPU encoding, %.2f s without: %.3f ms/frame; delay %s ms\n",
                       round, encode.frames, encode.cpu, idle.cpu, ms, listed(delays).constData());
                recordingsOk &= checkRecording("peer", round, dir.filePath(QStringLiteral("rec/peer%1.flv").arg(round)),
                                               seconds);
            }
            fflush(stdout);
        }
    }
    nginx.terminate();
    nginx.waitForFinished(5000);
    if (graphMs.empty() || peerMs.empty()) {
        return 1;
    }
    printPerFrameSummary("graph stream:", graphMs, peerMs);
    if (!graphDelays.empty() && !peerDelays.empty()) {
        const Stats gd = statsOf(graphDelays);
        const Stats pd = statsOf(peerDelays);
        printf("delay graph:     median %.0f ms (%.0f to %.0f, %zu switches)\n", gd.median, gd.low, gd.high,
               graphDelays.size());
        printf("delay peer:      median %.0f ms (%.0f to %.0f, %zu switches)\n", pd.median, pd.low, pd.high,
               peerDelays.size());
        printf("delay ratio graph / peer: %.2f (target at most 1.1)\n", pd.median > 0 ? gd.median / pd.median : 0.0);
    } else {
        printf("delay: not measured (a receiver saw no switch)\n");
    }
    // Written out before the private X server goes with the display's destructor: once it is
    // gone, one of the program's threads raises SIGTERM (seen with strace), and lines still
    // buffered would be lost when the output goes to a file.
    fflush(stdout);
    if (!recordingsOk) {
        printf("some recordings are not the stream asked for: the figures above do not count\n");
        return 1;
    }
    return 0;
}
