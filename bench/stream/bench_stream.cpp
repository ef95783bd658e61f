// CPU seconds per encoded frame of an RTMP output of the picture-in-picture graph into a local
// nginx with the RTMP module (started here on a free loopback port), against a plain pipeline
// doing the same encode and publish, measured in this process, sides alternated:
//
//   graph:  VexaGstPipGraph 1920x1080 at 30/1 (OpenGL, preview off) with one 1920x1080 test
//           pattern, streaming over RTMP through encoder 1 (1920x1080, 30/1, 6000 kbit/s,
//           key frame every 60, main profile) and AAC, published to rtmp://127.0.0.1:<port>/live;
//           its cost is the graph's CPU with the stream minus the same graph's without it
//   peer:   videotestsrc (live) ! glupload ! glcolorconvert ! gldownload ! NV12 ! x264enc with
//           the same settings (zerolatency, superfast, 6000 kbit/s, key-int-max 60) ! h264parse !
//           flvmux ! rtmp2sink with a live tone through voaacenc (320 kbit/s, as the graph's AAC
//           profile), minus the same pipeline ending in fakesinks before the encoders
//
// The end-to-end delay is not measured yet (CPU only).
//
// Frames are counted where the encoded video leaves the encoder. Warm-up (2 s) is excluded.
// Usage: tests/support/run-xvfb.sh bench/bin/bench_stream [seconds per run, default 8] [rounds, default 3]
// Prints each round, then the medians and spread of CPU ms per frame of both and the ratio.
// Target: at most 1.1.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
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
                                  "application live { live on; } } }\n")
                       .arg(dir.path())
                       .arg(port)
                       .toUtf8());
    }
    QProcess nginx;
    nginx.start(QStringLiteral("nginx"), {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), conf});
    if (!nginx.waitForStarted(10000)) {
        fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    pump(1000);
    const QString url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port);
    const QByteArray peerLocation = (url + QStringLiteral("/peer")).toUtf8();
    const QByteArray source =
        "videotestsrc is-live=true pattern=smpte ! video/x-raw,width=1920,height=1080,framerate=30/1 ! "
        "glupload ! glcolorconvert ! gldownload ! video/x-raw,format=NV12 ! queue ";
    const QByteArray peerEncode = source + "! x264enc tune=zerolatency speed-preset=superfast bitrate=6000 "
                                           "key-int-max=60 ! video/x-h264,profile=main,stream-format=avc ! "
                                           "identity name=counted ! flvmux name=mux streamable=true ! "
                                           "rtmp2sink async=false sync=false location=" + peerLocation +
                                " audiotestsrc is-live=true ! audio/x-raw,rate=48000,channels=2 ! voaacenc bitrate=320000 ! "
                                "aacparse ! mux.";
    const QByteArray peerIdle = source + "! identity name=counted ! fakesink audiotestsrc is-live=true ! "
                                         "audio/x-raw,rate=48000,channels=2 ! fakesink";
    std::vector<double> graphMs;
    std::vector<double> peerMs;
    for (int round = 0; round < rounds; ++round) {
        // Sides alternate: the graph first in even rounds, the peer first in odd ones.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                const auto result = runGraph(seconds, [&](BenchGraph& graph, int encoder) {
                    VexaGstRtmpStreamParam param;
                    param.setRtmpStream(url, QStringLiteral("graph"));
                    const int sink = graph.addStream(param, encoder);
                    pump(1000); // the attach waits for the next frame
                    return sink;
                });
                const double perSecondIdle = result.first.cpu / seconds;
                const double cost = result.second.cpu - perSecondIdle * seconds;
                const double ms = result.second.frames > 0 ? cost / result.second.frames * 1000.0 : 0.0;
                graphMs.push_back(ms);
                printf("round %d graph: %d frames, %.2f s CPU with the stream, %.2f s without: %.3f ms/frame\n",
                       round, result.second.frames, result.second.cpu, perSecondIdle * seconds, ms);
            } else {
                const Sample idle = runPipeline(peerIdle.constData(), "counted", seconds);
                const Sample encode = runPipeline(peerEncode.constData(), "counted", seconds);
                const double cost = encode.cpu - idle.cpu / std::max(1, idle.frames) * encode.frames;
                const double ms = encode.frames > 0 ? cost / encode.frames * 1000.0 : 0.0;
                peerMs.push_back(ms);
                printf("round %d peer: %d frames, %.2f s CPU encoding, %.2f s without: %.3f ms/frame\n", round,
                       encode.frames, encode.cpu, idle.cpu, ms);
            }
            fflush(stdout);
        }
    }
    const auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.back() - v.front();
    };
    const double g = median(graphMs);
    const double p = median(peerMs);
    nginx.terminate();
    nginx.waitForFinished(5000);
    printf("graph stream:    median %.3f ms/frame (spread %.3f)\n", g, spread(graphMs));
    printf("peer encode:     median %.3f ms/frame (spread %.3f)\n", p, spread(peerMs));
    printf("ratio graph / peer: %.2f (target at most 1.1)\n", p > 0 ? g / p : 0.0);
    return 0;
}
