// CPU seconds per rendered second of a timeline of two 1080p films (H.264 and AAC in MP4),
// rendered to MP4 at 1920x1080 30/1:
//
//   graph:  VexaGstEditingGraph::save with encoder 1 (our ama23enc: x264, zero-latency tune,
//           superfast, 6000 kbit/s, key frame every 60) and AAC (voaacenc, 128 kbit/s);
//           measured as this process's CPU from save() to saveCompleted
//   peer:   ges-launch-1.0 rendering the same two clips with x264enc under the same settings
//           (preset files of their own: superfast, zero latency, 6000 kbit/s, key frame every
//           60) and voaacenc at the same bit rate, its timeline composed at 1920x1080 30/1
//           like the graph's (--video-caps); measured as the child's CPU
//   films:  made before timing, 8-bit 4:2:0 H.264 with AAC
//
// Each side renders a long timeline (6 s of one film, then 4 s of the other) and a short one
// (0.5 s of each) per round: the cost per rendered second is the difference of the two over
// the 9 s between them, on both sides. What a render costs whatever its length (the peer's
// process start-up, plug-in loading and discovery of the films, about 2 s of CPU here; the
// graph's render pipeline set-up) falls out alike.
//
// Each render is read back with ffprobe: a side that did not write the whole timeline (300 or
// 30 frames of 1080p H.264 main profile 4:2:0, and AAC) stops the run, and so does a render whose
// x264 settings (the options line x264 writes into every stream) differ from the first render's.
//
// One warm-up round of each side is excluded; sides alternate round by round.
// Usage: tests/support/run-xvfb.sh bench/bin/bench_render [rounds, default 3]
// Prints each round, then the medians and spread of both and the ratio. Target: at most 1.1.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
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

// The two timelines: each film's length in milliseconds, and the frames a render holds.
struct Timeline {
    int firstMs;
    int secondMs;
    int frames() const { return (firstMs + secondMs) * 30 / 1000; }
    double seconds() const { return (firstMs + secondMs) / 1000.0; }
};
constexpr Timeline kLong{6000, 4000};
constexpr Timeline kShort{500, 500};
const char* kPeerPreset = "bench_render_peer_superfast";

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

// The peer's encoder settings as preset files of their own, in a folder handed to ges-launch
// through GST_PRESET_PATH. A preset saved from a configured x264enc would hold every property,
// and its explicit ref, me, subme, trellis and look-ahead values would override the speed
// preset and tune (ref=3, trellis, a 40-frame look-ahead): a heavier encode than the graph's.
// The files' version stands above any user's preset file, which is otherwise read instead.
bool writePeerPresets(const QString& folder)
{
    const auto write = [&](const char* type, const QString& settings) {
        QFile file(QDir(folder).filePath(QStringLiteral("%1.prs").arg(QLatin1String(type))));
        return file.open(QIODevice::WriteOnly) &&
               file.write(QStringLiteral("[_presets_]\nversion=99.0\nelement-name=%1\n\n[%2]\n%3")
                              .arg(QLatin1String(type), QLatin1String(kPeerPreset), settings)
                              .toUtf8()) > 0;
    };
    return write("GstX264Enc", QStringLiteral("speed-preset=superfast\ntune=zerolatency\nbitrate=6000\nkey-int-max=60\n")) &&
           write("GstVoAacEnc", QStringLiteral("bitrate=128000\n"));
}

// CPU seconds of one render by the graph; negative when it failed.
double renderWithGraph(VexaGstEditingGraph& graph, const QString& output)
{
    VexaGstEncodingProfile profile;
    Medora::Encoder::SoftwareH264EncodingProfile video;
    setUpH264(video);
    profile.addVideoProfile(&video);
    Medora::Encoder::SoftwareAacEncodingProfile audio;
    audio.setBitrate(128000);
    profile.addAudioProfile(&audio);
    VexaGstRecordParam param(FILE_FORMAT_MP4, output);
    // The wait sleeps until the render's end is reported, as the peer's wait for its process
    // does: a polling wait would charge its wake-ups, which grow with the render's length, to
    // the graph.
    std::atomic<int> done{0};
    QEventLoop loop;
    QObject::connect(&graph, &VexaGstEditingGraph::saveCompleted, &loop, [&] { done = 1; loop.quit(); });
    QObject::connect(&graph, &VexaGstEditingGraph::saveFailed, &loop, [&] { done = 2; loop.quit(); });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    const double before = cpuSeconds();
    if (!graph.save(profile, param)) {
        return -1.0;
    }
    loop.exec();
    const double cpu = cpuSeconds() - before;
    graph.stop();
    return done == 1 ? cpu : -1.0;
}

// CPU seconds of one render by ges-launch-1.0; negative when it failed.
double renderWithPeer(const Timeline& timeline, const QString& a, const QString& b, const QString& output,
                      const QString& presets)
{
    const QString format = QStringLiteral("video/quicktime,variant=iso:video/x-h264,width=1920,height=1080,"
                                          "framerate=30/1,profile=main+%1:audio/mpeg,mpegversion=4,rate=48000,"
                                          "channels=2+%1")
                               .arg(QString::fromLatin1(kPeerPreset));
    // Times in seconds are written as decimals: ges-launch reads a whole number as nanoseconds.
    const QStringList args = {QStringLiteral("+clip"), QStringLiteral("file://") + a, QStringLiteral("inpoint=0.0"),
                              QStringLiteral("duration=%1").arg(timeline.firstMs / 1000.0, 0, 'f', 3), QStringLiteral("+clip"),
                              QStringLiteral("file://") + b, QStringLiteral("start=%1").arg(timeline.firstMs / 1000.0, 0, 'f', 3),
                              QStringLiteral("inpoint=0.0"), QStringLiteral("duration=%1").arg(timeline.secondMs / 1000.0, 0, 'f', 3),
                              QStringLiteral("-o"), QStringLiteral("file://") + output, QStringLiteral("-f"), format,
                              // The timeline is composed at the output size, as the graph's is
                              // (ges-launch's own default would compose at 1280x720 and scale up).
                              QStringLiteral("--video-caps"),
                              QStringLiteral("video/x-raw,width=1920,height=1080,framerate=30/1")};
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GST_PRESET_PATH"), presets);
    peer.setProcessEnvironment(environment);
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.setStandardOutputFile(QProcess::nullDevice());
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    peer.start(QStringLiteral("ges-launch-1.0"), args);
    if (!peer.waitForFinished(300000) || peer.exitCode() != 0) {
        return -1.0;
    }
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

// What ffprobe must read of a render of that timeline: video codec, profile, picture format,
// size and frame count, then the audio codec.
QString expectedProbe(const Timeline& timeline)
{
    return QStringLiteral("h264 Main yuv420p 1920x1080 %1 frames, aac").arg(timeline.frames());
}

// The settings x264 wrote into a file ("cabac=1 ref=1 ..."); empty when there are none.
QByteArray encoderSettings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    const QByteArray marker("x264 - core");
    const int start = data.indexOf(marker);
    const int options = start < 0 ? -1 : data.indexOf("options: ", start);
    const int end = options < 0 ? -1 : data.indexOf('\0', options);
    return end < 0 ? QByteArray() : data.mid(options + 9, end - options - 9);
}

QString probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                               QStringLiteral("-show_entries"),
                                               QStringLiteral("stream=codec_type,codec_name,profile,pix_fmt,width,height,nb_read_frames"),
                                               QStringLiteral("-of"), QStringLiteral("compact=p=0:nk=0"), path});
    if (!ffprobe.waitForFinished(60000)) {
        ffprobe.kill();
        return QStringLiteral("(ffprobe did not finish)");
    }
    QString video;
    QString audio;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        QMap<QString, QString> fields;
        for (const QString& field : line.split('|')) {
            fields.insert(field.section('=', 0, 0), field.section('=', 1));
        }
        if (fields.value(QStringLiteral("codec_type")) == QLatin1String("video")) {
            video = QStringLiteral("%1 %2 %3 %4x%5 %6 frames")
                        .arg(fields.value(QStringLiteral("codec_name")), fields.value(QStringLiteral("profile")),
                             fields.value(QStringLiteral("pix_fmt")), fields.value(QStringLiteral("width")),
                             fields.value(QStringLiteral("height")), fields.value(QStringLiteral("nb_read_frames")));
        } else if (fields.value(QStringLiteral("codec_type")) == QLatin1String("audio")) {
            audio = fields.value(QStringLiteral("codec_name"));
        }
    }
    return video + QStringLiteral(", ") + audio;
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
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QDir::tempPath() + QStringLiteral("/bench_render.log"));
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mp4"));
    const QString b = dir.filePath(QStringLiteral("b.mp4"));
    if (!writeFilm(a, 6, "smpte") || !writeFilm(b, 4, "ball") || !writePeerPresets(dir.path())) {
        fprintf(stderr, "could not prepare the films or the peer's presets\n");
        return 1;
    }

    // One graph per timeline, both with their films loaded before timing.
    VexaGstEditingGraph longGraph;
    VexaGstEditingGraph shortGraph;
    for (auto [graph, timeline] : {std::pair<VexaGstEditingGraph*, Timeline>{&longGraph, kLong}, {&shortGraph, kShort}}) {
        std::atomic<int> loaded{0};
        QObject::connect(graph, &VexaGstEditingGraph::loadFilmStatus, graph,
                         [&](LOAD_FILM_STATUS status, int) { loaded += status == LOAD_FILM_OK ? 1 : 100; });
        const int filmA = graph->loadFilm(a);
        const int filmB = graph->loadFilm(b);
        QElapsedTimer timer;
        timer.start();
        while (loaded < 2 && timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        QObject::disconnect(graph, &VexaGstEditingGraph::loadFilmStatus, graph, nullptr);
        if (loaded != 2 || !graph->addClipToTimeline(graph->createClip(filmA, 0, timeline.firstMs), 0)
            || !graph->addClipToTimeline(graph->createClip(filmB, 0, timeline.secondMs), timeline.firstMs)) {
            fprintf(stderr, "could not build the timelines\n");
            return 1;
        }
    }

    // CPU of one render of that timeline by that side, read back; negative when it failed.
    QByteArray firstSettings;
    const auto render = [&](bool graphSide, const Timeline& timeline, int round) -> double {
        const QString output = dir.filePath(QStringLiteral("%1-%2-%3.mp4")
                                                .arg(QLatin1String(graphSide ? "graph" : "peer"))
                                                .arg(timeline.frames())
                                                .arg(round + 1));
        const double cpu = graphSide ? renderWithGraph(timeline.frames() == kLong.frames() ? longGraph : shortGraph, output)
                                     : renderWithPeer(timeline, a, b, output, dir.path());
        if (cpu < 0) {
            fprintf(stderr, "round %d: the %s render failed\n", round, graphSide ? "graph" : "peer");
            return -1.0;
        }
        // Both sides must have written the whole timeline, or their costs mean nothing.
        const QString written = probe(output);
        const QByteArray settings = encoderSettings(output);
        QFile::remove(output);
        if (firstSettings.isEmpty()) {
            firstSettings = settings;
        }
        if (settings.isEmpty() || settings != firstSettings) {
            fprintf(stderr, "round %d: the %s render's x264 settings \"%s\" differ from the first render's \"%s\"\n", round,
                    graphSide ? "graph" : "peer", settings.constData(), firstSettings.constData());
            return -1.0;
        }
        if (written != expectedProbe(timeline)) {
            fprintf(stderr, "round %d: the %s render wrote \"%s\", not \"%s\"\n", round, graphSide ? "graph" : "peer",
                    qPrintable(written), qPrintable(expectedProbe(timeline)));
            return -1.0;
        }
        return cpu;
    };

    std::vector<double> graphCpu;
    std::vector<double> peerCpu;
    // Round -1 warms both sides up and is not counted.
    for (int round = -1; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool graphSide = (side + std::max(round, 0)) % 2 == 0;
            const double longCpu = render(graphSide, kLong, round);
            const double shortCpu = longCpu < 0 ? -1.0 : render(graphSide, kShort, round);
            if (shortCpu < 0) {
                return 1;
            }
            const double perSecond = (longCpu - shortCpu) / (kLong.seconds() - kShort.seconds());
            printf("round %d %s: %.2f s CPU for %.0f s, %.2f s for %.0f s: %.3f s per rendered second%s\n", round,
                   graphSide ? "graph" : "peer", longCpu, kLong.seconds(), shortCpu, kShort.seconds(), perSecond,
                   round < 0 ? " (warm-up)" : "");
            if (round >= 0) {
                (graphSide ? graphCpu : peerCpu).push_back(perSecond);
            }
        }
    }
    print("graph", graphCpu);
    print("peer ", peerCpu);
    printf("ratio graph/peer: %.3f (target: at most 1.1)\n", median(graphCpu) / median(peerCpu));
    return 0;
}
