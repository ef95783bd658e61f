// CPU seconds per rendered second of a timeline of two 1080p films (3 s and 2 s, H.264 and
// AAC in MP4), rendered to MP4 at 1920x1080 30/1:
//
//   graph:  VexaGstEditingGraph::save with encoder 1 (our ama23enc: x264, zero-latency tune,
//           superfast, 6000 kbit/s, key frame every 60) and AAC (voaacenc, 128 kbit/s);
//           measured as this process's CPU from save() to saveCompleted
//   peer:   ges-launch-1.0 rendering the same two clips with x264enc under the same settings
//           (a saved preset) and voaacenc at the same bit rate, its timeline composed at
//           1920x1080 30/1 like the graph's (--video-caps); measured as the child's CPU
//   films:  made before timing, 8-bit 4:2:0 H.264 with AAC
//
// One warm-up render of each side is excluded; sides alternate round by round.
// Usage: tests/support/run-xvfb.sh bench/bin/bench_render [rounds, default 3]
// Prints each round, then the medians and spread of both and the ratio. Target: at most 1.1.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gst/gst.h>
#include <sys/resource.h>
#include <vector>

#include "EncodedOutputBench.h"
#include "VexaGstEditingGraph.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstStreamCore.h"

using namespace lumi::bench;

namespace {

constexpr double kTimelineSeconds = 5.0;
const char* kPeerPreset = "bench_render_peer";

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool run(const QByteArray& description)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    if (!pipeline) {
        fprintf(stderr, "%s\n", error ? error->message : "parse failed");
        g_clear_error(&error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, 300 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) {
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// A 1080p30 film of test pictures and a tone, 8-bit 4:2:0 as cameras and phones write them
// (left to itself x264enc would take the test pattern's 10-bit 4:4:4).
bool writeFilm(const QString& path, int seconds, const char* pattern)
{
    const QByteArray description =
        QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 ! "
                       "x264enc tune=zerolatency speed-preset=ultrafast bitrate=8000 ! h264parse ! mp4mux name=mux ! "
                       "filesink location=\"%3\" audiotestsrc num-buffers=%4 samplesperbuffer=4800 ! "
                       "audio/x-raw,rate=48000,channels=2 ! audioconvert ! voaacenc ! aacparse ! mux.")
            .arg(seconds * 30)
            .arg(QString::fromLatin1(pattern), path)
            .arg(seconds * 10)
            .toUtf8();
    return run(description);
}

bool savePeerPreset()
{
    GstElement* x264 = gst_element_factory_make("x264enc", nullptr);
    GstElement* aac = gst_element_factory_make("voaacenc", nullptr);
    if (!x264 || !aac) {
        return false;
    }
    gst_util_set_object_arg(G_OBJECT(x264), "tune", "zerolatency");
    gst_util_set_object_arg(G_OBJECT(x264), "speed-preset", "superfast");
    g_object_set(x264, "bitrate", 6000u, "key-int-max", 60u, nullptr);
    g_object_set(aac, "bitrate", 128000, nullptr);
    const bool ok = gst_preset_save_preset(GST_PRESET(x264), kPeerPreset) && gst_preset_save_preset(GST_PRESET(aac), kPeerPreset);
    gst_object_unref(gst_object_ref_sink(x264));
    gst_object_unref(gst_object_ref_sink(aac));
    return ok;
}

// CPU seconds of one render by the graph; negative when it failed.
double renderWithGraph(VexaGstEditingGraph& graph, const QString& output)
{
    VexaGstEncodingProfile profile;
    Medora::Encoder::SoftwareH264EncodingProfile video;
    video.setResolution(QSize(1920, 1080));
    video.setFrameRate(VexaGstFrameRate(30, 1));
    video.setBitrate(6000);
    video.setKeyFrameInterval(60);
    video.setProfile(H264_PROFILE_MAIN);
    profile.addVideoProfile(&video);
    Medora::Encoder::SoftwareAacEncodingProfile audio;
    audio.setBitrate(128000);
    profile.addAudioProfile(&audio);
    VexaGstRecordParam param(FILE_FORMAT_MP4, output);
    std::atomic<int> done{0};
    QObject::connect(&graph, &VexaGstEditingGraph::saveCompleted, &graph, [&] { done = 1; }, Qt::DirectConnection);
    QObject::connect(&graph, &VexaGstEditingGraph::saveFailed, &graph, [&] { done = 2; }, Qt::DirectConnection);
    const double before = cpuSeconds();
    if (!graph.save(profile, param)) {
        return -1.0;
    }
    QElapsedTimer timer;
    timer.start();
    while (done == 0 && timer.elapsed() < 300000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    const double cpu = cpuSeconds() - before;
    graph.stop();
    QObject::disconnect(&graph, &VexaGstEditingGraph::saveCompleted, &graph, nullptr);
    QObject::disconnect(&graph, &VexaGstEditingGraph::saveFailed, &graph, nullptr);
    return done == 1 ? cpu : -1.0;
}

// CPU seconds of one render by ges-launch-1.0; negative when it failed.
double renderWithPeer(const QString& a, const QString& b, const QString& output)
{
    const QString format = QStringLiteral("video/quicktime,variant=iso:video/x-h264,width=1920,height=1080,"
                                          "framerate=30/1,profile=main+%1:audio/mpeg,mpegversion=4,rate=48000,"
                                          "channels=2+%1")
                               .arg(QString::fromLatin1(kPeerPreset));
    const QStringList args = {QStringLiteral("+clip"), QStringLiteral("file://") + a, QStringLiteral("inpoint=0"),
                              QStringLiteral("duration=3"), QStringLiteral("+clip"), QStringLiteral("file://") + b,
                              QStringLiteral("start=3"), QStringLiteral("inpoint=0"), QStringLiteral("duration=2"),
                              QStringLiteral("-o"), QStringLiteral("file://") + output, QStringLiteral("-f"), format,
                              // The timeline is composed at the output size, as the graph's is
                              // (ges-launch's own default would compose at 1280x720 and scale up).
                              QStringLiteral("--video-caps"),
                              QStringLiteral("video/x-raw,width=1920,height=1080,framerate=30/1")};
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.setStandardOutputFile(QProcess::nullDevice());
    const double before = childCpuSeconds();
    peer.start(QStringLiteral("ges-launch-1.0"), args);
    if (!peer.waitForFinished(300000) || peer.exitCode() != 0) {
        return -1.0;
    }
    return childCpuSeconds() - before;
}

void print(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    printf("%s: median %.3f s CPU per rendered second (min %.3f, max %.3f, %zu rounds)\n", name, median(values),
           values.front(), values.back(), values.size());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");
    // Our plug-ins (the software H.264 encoder the graph names) beside the system's.
    QByteArray pluginPath = qgetenv("GST_PLUGIN_PATH");
    pluginPath = pluginPath.isEmpty() ? QByteArray(LUMI_PLUGIN_DIR) : pluginPath + ':' + LUMI_PLUGIN_DIR;
    qputenv("GST_PLUGIN_PATH", pluginPath);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QDir::tempPath() + QStringLiteral("/bench_render.log"));
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mp4"));
    const QString b = dir.filePath(QStringLiteral("b.mp4"));
    if (!writeFilm(a, 3, "smpte") || !writeFilm(b, 2, "ball") || !savePeerPreset()) {
        fprintf(stderr, "could not prepare the films or the peer's presets\n");
        return 1;
    }

    VexaGstEditingGraph graph;
    std::atomic<int> loaded{0};
    QObject::connect(&graph, &VexaGstEditingGraph::loadFilmStatus, &graph,
                     [&](LOAD_FILM_STATUS status, int) { loaded += status == LOAD_FILM_OK ? 1 : 100; });
    const int filmA = graph.loadFilm(a);
    const int filmB = graph.loadFilm(b);
    QElapsedTimer timer;
    timer.start();
    while (loaded < 2 && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    if (loaded != 2 || !graph.addClipToTimeline(graph.createClip(filmA, 0, 3000), 0)
        || !graph.addClipToTimeline(graph.createClip(filmB, 0, 2000), 3000)) {
        fprintf(stderr, "could not build the timeline\n");
        return 1;
    }

    std::vector<double> graphCpu;
    std::vector<double> peerCpu;
    // Round -1 warms both sides up and is not counted.
    for (int round = -1; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool graphSide = (side + std::max(round, 0)) % 2 == 0;
            const QString output = dir.filePath(QStringLiteral("%1-%2.mp4").arg(graphSide ? "graph" : "peer").arg(round + 1));
            const double cpu = graphSide ? renderWithGraph(graph, output) : renderWithPeer(a, b, output);
            if (cpu < 0) {
                fprintf(stderr, "round %d: the %s render failed\n", round, graphSide ? "graph" : "peer");
                return 1;
            }
            const double perSecond = cpu / kTimelineSeconds;
            printf("round %d %s: %.2f s CPU, %.3f s per rendered second%s\n", round, graphSide ? "graph" : "peer", cpu,
                   perSecond, round < 0 ? " (warm-up)" : "");
            if (round >= 0) {
                (graphSide ? graphCpu : peerCpu).push_back(perSecond);
            }
            QFile::remove(output);
        }
    }
    print("graph", graphCpu);
    print("peer ", peerCpu);
    printf("ratio graph/peer: %.3f (target: at most 1.1)\n", median(graphCpu) / median(peerCpu));
    return 0;
}
