// CPU seconds per encoded frame of a recording of the picture-in-picture graph, against a plain
// pipeline doing the same encode, measured in this process, sides alternated:
//
//   graph:  VexaGstPipGraph 1920x1080 at 30/1 (OpenGL, preview off) with one 1920x1080 test
//           pattern, recording to Matroska through encoder 1 (1920x1080, 30/1, 6000 kbit/s,
//           key frame every 60, main profile) and AAC; its cost is the graph's CPU with the
//           recording minus the same graph's without it (the mixed picture stays in GL memory
//           then): the output's share is the conversion and download for the encoder, both
//           encoders, the muxer and the file
//   peer:   videotestsrc (live, RGBA) ! glupload ! queue, then the very steps the graph's
//           conversion for its encoders took in the run before (read from its converter:
//           glcolorconvert ! gldownload on a hardware GL renderer, gldownload ! videoconvert on
//           a software one) ! queue ! x264enc with the same settings (zerolatency, superfast,
//           6000 kbit/s, key-int-max 60, main) ! queue ! h264parse ! matroskamux ! queue !
//           filesink with a live tone through voaacenc (320 kbit/s, as the graph's AAC profile),
//           minus the same pipeline ending in fake sinks right after glupload and the tone, so
//           that both sides count the same steps
//
// Both sides subtract their idle run per frame: the idle run's CPU per frame it made (the graph's
// mixed frames, the peer's uploaded ones) times the frames of that work made in the run with
// the output (the graph's mixed frames; the peer uploads exactly the frames it encodes), over
// the frames encoded.
//
// Frames are counted where the encoded video leaves the encoder. Warm-up (2 s) is excluded.
// Usage: tests/support/run-xvfb.sh bench/bin/bench_record [seconds per run, default 8] [rounds, default 3]
// Prints each round (with the frames of the peer's file, read back with ffprobe, against those its
// encoder made), then the medians and spread (lowest to highest) of CPU ms per frame of both and
// the ratio. Target: at most 1.1.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gst/gst.h>
#include <sys/resource.h>
#include <vector>

#include "VexaGstEncodingProfile.h"
#include "EncodedOutputBench.h"
#include "MedianRange.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

using namespace lumi::bench;

namespace {
// The video frames ffprobe counts in a file (-1: unreadable).
int fileFrames(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(120000) || ffprobe.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    const int frames = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().remove(QLatin1Char(',')).toInt(&ok);
    return ok ? frames : -1;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");
    usePluginFolder();
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 8;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QDir::tempPath() + QStringLiteral("/bench_record.log"));
    QTemporaryDir dir;
    const QByteArray peerPath = dir.filePath(QStringLiteral("peer.mkv")).toUtf8();
    const QByteArray source = "videotestsrc is-live=true pattern=smpte ! "
                              "video/x-raw,format=RGBA,width=1920,height=1080,framerate=30/1 ! glupload ";
    const QByteArray tone = " audiotestsrc is-live=true ! audio/x-raw,rate=48000,channels=2 ";
    // The graph's conversion for its encoders, as the graph's first run built it.
    QByteArray conversion;
    const auto peerEncode = [&]() {
        return source + "! queue ! " + conversion + " ! queue ! x264enc tune=zerolatency speed-preset=superfast "
                        "bitrate=6000 key-int-max=60 ! video/x-h264,profile=main,stream-format=avc ! "
                        "identity name=counted ! queue ! h264parse ! matroskamux name=mux ! queue ! filesink location=" +
               peerPath + tone + "! voaacenc bitrate=320000 ! aacparse ! queue ! mux.";
    };
    const QByteArray peerIdle = source + "! identity name=counted ! fakesink" + tone + "! fakesink";
    std::vector<double> graphMs;
    std::vector<double> peerMs;
    bool filesOk = true;
    for (int round = 0; round < rounds; ++round) {
        // Sides alternate: the graph first in even rounds, the peer first in odd ones.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                const QString path = dir.filePath(QStringLiteral("graph%1.mkv").arg(round));
                const GraphRun run = runGraph(seconds, [&](BenchGraph& graph, int encoder) {
                    VexaGstRecordParam param(FILE_FORMAT_MKV, path);
                    return graph.addRecord(param, encoder);
                });
                if (!run.ok) {
                    return 1;
                }
                noteConversion(&conversion, run.conversion, round);
                const double ms = costPerFrameMs(run.idle, run.busy);
                graphMs.push_back(ms);
                printf("round %d graph: %d frames encoded of %d mixed, %.2f s CPU with the recording; %d mixed, "
                       "%.2f s without: %.3f ms/frame\n",
                       round, run.busy.frames, run.busy.made, run.busy.cpu, run.idle.frames, run.idle.cpu, ms);
            } else {
                if (conversion.isEmpty()) {
                    fprintf(stderr, "the graph's conversion is unknown: the peer cannot mirror it\n");
                    return 1;
                }
                const Sample idle = runPipeline(peerIdle.constData(), "counted", seconds);
                int encoded = 0;
                const Sample encode = runPipeline(peerEncode().constData(), "counted", seconds, &encoded);
                const double ms = costPerFrameMs(idle, encode);
                peerMs.push_back(ms);
                // The peer's file holds every frame its encoder made.
                const int written = fileFrames(QString::fromUtf8(peerPath));
                filesOk &= written == encoded && encoded > 0;
                printf("round %d peer: %d frames, %.2f s CPU encoding; %d frames, %.2f s without: %.3f ms/frame "
                       "(file: %d of %d frames encoded%s)\n",
                       round, encode.frames, encode.cpu, idle.frames, idle.cpu, ms, written, encoded,
                       written == encoded ? "" : " - MISMATCH");
            }
            fflush(stdout);
        }
    }
    if (graphMs.empty() || peerMs.empty()) {
        return 1;
    }
    printPerFrameSummary("graph recording:", graphMs, peerMs);
    if (!filesOk) {
        printf("a peer file lacks frames its encoder made: the figures above do not count\n");
        return 1;
    }
    return 0;
}
