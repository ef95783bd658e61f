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
//   peer:   videotestsrc (live, RGBA) ! glupload, then glcolorconvert ! gldownload ! NV12 ! x264enc
//           with the same settings (zerolatency, superfast, 6000 kbit/s, key-int-max 60, main) !
//           flvmux ! rtmp2sink with a live tone through voaacenc (320 kbit/s, as the graph's AAC
//           profile), minus the same pipeline ending in fake sinks right after glupload and the
//           tone, so that both sides count the same steps
//
// Both sides take the idle cost off per frame of the same work made meanwhile. Every
// round's recordings on the server are read back with ffprobe: both must be H.264 1920x1080
// with AAC, and at least as long as the measured window.
//
// The end-to-end delay is not measured yet (CPU only).
//
// Frames are counted where the encoded video leaves the encoder. Warm-up (2 s) is excluded.
// Usage: tests/support/run-xvfb.sh bench/bin/bench_stream [seconds per run, default 8] [rounds, default 3]
// Prints each round, then the medians and spread (lowest to highest) of CPU ms per frame of both
// and the ratio. Target: at most 1.1.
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
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gst/gst.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "VexaGstEncodingProfile.h"
#include "EncodedOutputBench.h"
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

} // namespace

using namespace lumi::bench;

int main(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");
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
    const QByteArray source = "videotestsrc is-live=true pattern=smpte ! "
                              "video/x-raw,format=RGBA,width=1920,height=1080,framerate=30/1 ! glupload ";
    const QByteArray tone = " audiotestsrc is-live=true ! audio/x-raw,rate=48000,channels=2 ";
    const auto peerEncode = [&](int round) {
        return source + "! glcolorconvert ! gldownload ! video/x-raw,format=NV12 ! queue ! x264enc tune=zerolatency "
                        "speed-preset=superfast bitrate=6000 key-int-max=60 ! video/x-h264,profile=main,"
                        "stream-format=avc ! identity name=counted ! flvmux name=mux streamable=true ! "
                        "rtmp2sink async=false sync=false location=" +
               (url + QStringLiteral("/peer%1").arg(round)).toUtf8() + tone + "! voaacenc bitrate=320000 ! aacparse ! mux.";
    };
    const QByteArray peerIdle = source + "! identity name=counted ! fakesink" + tone + "! fakesink";
    bool recordingsOk = true;
    std::vector<double> graphMs;
    std::vector<double> peerMs;
    for (int round = 0; round < rounds; ++round) {
        // Sides alternate: the graph first in even rounds, the peer first in odd ones.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                const auto result = runGraph(seconds, [&](BenchGraph& graph, int encoder) {
                    VexaGstRtmpStreamParam param;
                    param.setRtmpStream(url, QStringLiteral("graph%1").arg(round));
                    const int sink = graph.addStream(param, encoder);
                    pump(1000); // the attach waits for the next frame
                    return sink;
                });
                const double perSecondIdle = result.first.cpu / seconds;
                const double ms = costPerFrameMs(result.first, result.second);
                graphMs.push_back(ms);
                printf("round %d graph: %d frames, %.2f s CPU with the stream, %.2f s without: %.3f ms/frame\n",
                       round, result.second.frames, result.second.cpu, perSecondIdle * seconds, ms);
                recordingsOk &= checkRecording("graph", round, dir.filePath(QStringLiteral("rec/graph%1.flv").arg(round)),
                                               seconds);
            } else {
                const Sample idle = runPipeline(peerIdle.constData(), "counted", seconds);
                const Sample encode = runPipeline(peerEncode(round).constData(), "counted", seconds);
                const double ms = costPerFrameMs(idle, encode);
                peerMs.push_back(ms);
                printf("round %d peer: %d frames, %.2f s CPU encoding, %.2f s without: %.3f ms/frame\n", round,
                       encode.frames, encode.cpu, idle.cpu, ms);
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
    const Stats g = statsOf(graphMs);
    const Stats p = statsOf(peerMs);
    printf("graph stream:    median %.3f ms/frame (%.3f to %.3f)\n", g.median, g.low, g.high);
    printf("peer encode:     median %.3f ms/frame (%.3f to %.3f)\n", p.median, p.low, p.high);
    printf("ratio graph / peer: %.2f (target at most 1.1)\n", p.median > 0 ? g.median / p.median : 0.0);
    if (!recordingsOk) {
        printf("some recordings are not the stream asked for: the figures above do not count\n");
        return 1;
    }
    return 0;
}
