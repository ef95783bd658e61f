// Stream and RTSP outputs of the picture-in-picture graph (two test patterns and a tone) against
// real servers on loopback: a few seconds of every protocol reach its server and read back as
// H.264 with AAC (Opus for FTL) of about that length; a server that goes away fails the output
// and not the graph; RTSP serves two clients at once and refuses a wrong path; a stream with a
// backup recording is reported once; bad requests fail clearly within a bound and leave nothing
// attached; no stream key ever reaches the engine log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <numeric>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "BinElements.h"
#include "devices/AudioDevice.h"
#include "FakeFtlIngest.h"
#include "GraphOutputTap.h"
#include "PulseAudioServer.h"
#include "RecordTestSupport.h"
#include "StreamServers.h"
#include "TestTimeScale.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstRtspServer.h"

using namespace lumi::test;

namespace {

// The server's sink: a tone played into it reaches the microphone, its monitor.
const QString kSink = QStringLiteral("lumi_stream");
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PulseSinkEnvironment(kSink));

VexaGstEncodingProfile h264OpusProfile(QSize size)
{
    Medora::Encoder::SoftwareH264EncodingProfile video = h264Video(size);
    video.setProfile(H264_PROFILE_MAIN);
    return profileOf(std::move(video), audioProfile<Medora::Encoder::OpusEncodingProfile>(96000));
}

VexaGstEncodingProfile h264MulawProfile(QSize size, int rate, int channels)
{
    Medora::Encoder::MulawEncodingProfile audio;
    audio.setSampleRate(rate);
    audio.setChannel(channels);
    return profileOf(h264Video(size), std::move(audio));
}

// How long each protocol streams: long enough for several key frames (one a second) and for the
// sound to settle behind the first of them.
constexpr int kStreamMs = 4500;
// What the server must have received of it at least (the start waits for the connection and a
// key frame; a loaded machine's graph falls behind).
constexpr double kStreamedMinimum = 2.5;
const QSize kSize(640, 360);

class StreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startEngineTestProcess("engine_stream_test");
    }
    void SetUp() override
    {
        m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("LUMI_KEEP_RECORDINGS"));
        m_tone = std::make_unique<SinkTone>(kSink);
        const QString mic = sinkMicrophonePath(kSink);
        ASSERT_FALSE(mic.isEmpty()) << "the server's microphone is not listed";
        m_graph = startMixedGraph(kSize, mic);
        ASSERT_TRUE(m_graph);
        m_log = std::make_unique<StatusLog>(m_graph.get());
    }
    void TearDown() override
    {
        stopGraphAndLog(m_log, m_graph);
    }

    // Adds the stream, waits for its attach, lets it run, removes it and its encoder.
    void publish(VexaGstStreamParam& param, const VexaGstEncodingProfile& profile, int milliseconds,
                 const std::function<void(int)>& whileRunning = {})
    {
        const int encoder = m_graph->addEncoder(profile);
        ASSERT_GE(encoder, 0);
        const int sink = m_graph->addStream(param, encoder);
        ASSERT_GE(sink, 0);
        ASSERT_TRUE(waitEvents([&] { return m_log->addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
        QElapsedTimer attached;
        attached.start();
        // What the output takes in, read behind its input queue: a graph running behind the clock
        // (a loaded machine) hands over video older than the attach, so the wall clock is no bound.
        auto taken = std::make_unique<RecordedVideo>(m_graph->pipeline(), sink);
        EXPECT_TRUE(taken->valid());
        if (whileRunning) {
            whileRunning(sink);
        }
        serveEvents(milliseconds);
        // And as much of the graph's video (a loaded or slower machine's graph falls behind the
        // wall clock).
        if (taken->valid()) {
            EXPECT_TRUE(waitEvents([&] { return taken->seconds() >= milliseconds / 1000.0; }, 60000));
        }
        EXPECT_TRUE(m_graph->isGraphRunning());
        remove(sink, encoder);
        m_lastTakenSeconds = taken->seconds();
        m_lastAttachedSeconds = attached.elapsed() / 1000.0;
    }
    void remove(int sink, int encoder)
    {
        ASSERT_TRUE(m_graph->deleteSink(sink));
        ASSERT_TRUE(waitEvents([&] { return m_log->deletedCount(DELETE_SINK_OK, sink) == 1; }, 30000))
            << "sink " << sink << " was not removed";
        EXPECT_TRUE(waitEvents([&] { return m_graph->deleteEncoder(encoder); }, 10000)) << "the encoder stayed in use";
    }
    // Streams RTP carrying a transport stream of the mixed output to a receiver of the test for
    // that long; what the receiver wrote, probed (not ok when the receiver did not start).
    ProbedFile publishRtpTs(const QString& name, int milliseconds)
    {
        const int port = freeLoopbackPort(SOCK_DGRAM);
        const QString file = m_dir.filePath(name);
        ReceiverPipeline receiver(QStringLiteral("udpsrc port=%1 caps=\"application/x-rtp,media=video,clock-rate=90000,"
                                                 "encoding-name=MP2T,payload=33\" ! rtpmp2tdepay ! filesink location=%2")
                                      .arg(port)
                                      .arg(file));
        if (!receiver.start()) {
            ADD_FAILURE() << "the RTP receiver did not start";
            return ProbedFile{};
        }
        VexaGstRtpOverUdpStreamParam param;
        param.setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, QStringLiteral("127.0.0.1"), port);
        publish(param, h264AacProfile(kSize), milliseconds);
        receiver.stop();
        return probeFile(file);
    }
    // At least `minimum` seconds of stream, each track no longer than what fed it, give or take
    // the removal's drain: the video no longer than what the output took in from the graph, the
    // sound (live, it keeps the wall clock) no longer than the output was attached. A graph that
    // falls behind the clock (a loaded machine; the sanitizer build, 2 to 3 times behind) hands
    // over less video than the sound's length, so the two are bounded apart.
    void expectStreamed(const ProbedFile& probed, const char* audioCodec, double minimum)
    {
        ASSERT_TRUE(probed.ok);
        SCOPED_TRACE(probed.describe() + ", taken in " + std::to_string(m_lastTakenSeconds) + " s, attached for " +
                     std::to_string(m_lastAttachedSeconds) + " s");
        EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probed.width, kSize.width());
        EXPECT_EQ(probed.height, kSize.height());
        EXPECT_EQ(probed.audioCodec, QString::fromLatin1(audioCodec));
        EXPECT_GE(probed.duration, minimum);
        const double drain = 2.5 * timeScale();
        if (probed.videoDuration >= 0.0 && probed.audioDuration >= 0.0) {
            EXPECT_LE(probed.videoDuration, m_lastTakenSeconds + drain);
            EXPECT_LE(probed.audioDuration, m_lastAttachedSeconds + drain);
        } else { // the container gives only its whole length
            EXPECT_LE(probed.duration, std::max(m_lastTakenSeconds, m_lastAttachedSeconds) + drain);
        }
    }
    // Ten seconds of stream (the RTSP clients record that long).
    void expectTenSeconds(const ProbedFile& probed, const char* audioCodec, double minimum = 8.0)
    {
        expectStreamed(probed, audioCodec, minimum);
    }
    // Whether the graph's picture goes on: frames keep leaving its mixer from here on.
    bool framesFlow()
    {
        OutputTap tap(m_graph->videoTee());
        return waitEvents([&] { return tap.frames() >= 30; }, 30000);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SinkTone> m_tone;
    std::unique_ptr<RecordingGraph> m_graph;
    std::unique_ptr<StatusLog> m_log;
    double m_lastTakenSeconds = 0.0;    // the video the last published output took in
    double m_lastAttachedSeconds = 0.0; // how long it was attached (wall clock)
};

// --- Every protocol to its real server -------------------------------------------------------

TEST_F(StreamTest, RtmpReachesNginxAndTheKeyStaysOutOfTheLog)
{
    NginxRtmp nginx(m_dir.filePath(QStringLiteral("nginx")));
    ASSERT_TRUE(nginx.start());
    const QString key = QStringLiteral("RtmpSecretKey7Q");
    VexaGstRtmpStreamParam param;
    param.setRtmpStream(nginx.url(), key);
    publish(param, h264AacProfile(kSize), kStreamMs, [&](int sink) {
        EXPECT_TRUE(waitEvents([&] { return m_graph->getStreamingUploadBitrate(sink) > 0.0; }, 10000));
        EXPECT_EQ(m_graph->getStreamingStatus(sink), 3);
    });
    nginx.stop();
    expectStreamed(probeFile(nginx.recording(key)), "aac", kStreamedMinimum);
    EXPECT_FALSE(engineLogContains(key.toUtf8()));
}

TEST_F(StreamTest, FtlReachesTheIngestAndTheKeyStaysOutOfTheLog)
{
    const QByteArray secret = "FtlSecretKey9Z";
    FakeFtlIngest ingest(4711, secret.toStdString());
    ASSERT_TRUE(ingest.start());
    const int videoPort = freeLoopbackPort(SOCK_DGRAM);
    const int audioPort = freeLoopbackPort(SOCK_DGRAM);
    ingest.forward(96, videoPort);
    ingest.forward(97, audioPort);
    const QString file = m_dir.filePath(QStringLiteral("ftl.mkv"));
    ReceiverPipeline receiver(
        QStringLiteral("matroskamux name=m ! filesink location=%1 "
                       "udpsrc port=%2 caps=\"application/x-rtp,media=video,clock-rate=90000,encoding-name=H264,"
                       "payload=96\" ! rtpjitterbuffer latency=300 ! rtph264depay ! h264parse ! queue ! m. "
                       "udpsrc port=%3 caps=\"application/x-rtp,media=audio,clock-rate=48000,encoding-name=OPUS,"
                       "payload=97\" ! rtpjitterbuffer latency=300 ! rtpopusdepay ! opusparse ! queue ! m.")
            .arg(file)
            .arg(videoPort)
            .arg(audioPort));
    ASSERT_TRUE(receiver.start());
    VexaGstFtlStreamParam param;
    param.setFtlStream(QStringLiteral("127.0.0.1:%1").arg(ingest.controlPort()), QStringLiteral("4711-") + secret);
    publish(param, h264OpusProfile(kSize), kStreamMs, [&](int sink) {
        EXPECT_TRUE(waitEvents([&] { return m_graph->getStreamingStatus(sink) == 3; }, 10000));
        EXPECT_TRUE(waitEvents([&] { return m_graph->getStreamingUploadBitrate(sink) > 0.0; }, 10000));
    });
    receiver.stop();
    EXPECT_EQ(ingest.sessions(), 1);
    EXPECT_EQ(ingest.attributes()["VideoCodec"], "H264");
    expectStreamed(probeFile(file), "opus", kStreamedMinimum);
    EXPECT_FALSE(engineLogContains(secret));
}

TEST_F(StreamTest, RtpOverUdpReachesAReceivingPipeline)
{
    const int port = freeLoopbackPort(SOCK_DGRAM);
    const QString file = m_dir.filePath(QStringLiteral("rtp.ts"));
    ReceiverPipeline receiver(QStringLiteral("udpsrc port=%1 caps=\"application/x-rtp,media=video,clock-rate=90000,"
                                             "encoding-name=MP2T,payload=33\" ! rtpmp2tdepay ! filesink location=%2")
                                  .arg(port)
                                  .arg(file));
    ASSERT_TRUE(receiver.start());
    VexaGstRtpOverUdpStreamParam param;
    param.setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, QStringLiteral("127.0.0.1"), port);
    publish(param, h264AacProfile(kSize), kStreamMs, [&](int sink) {
        EXPECT_EQ(m_graph->getStreamingStatus(sink), -1);
        EXPECT_EQ(m_graph->getStreamingUploadBitrate(sink), 0.0); // the first poll only samples
        // A rate once packets have left between two polls (on a loaded machine the encoder's
        // first ones can take more than a second after the attach).
        EXPECT_TRUE(waitEvents([&] { return m_graph->getStreamingUploadBitrate(sink) > 0.0; }, 20000));
    });
    receiver.stop();
    expectStreamed(probeFile(file), "aac", kStreamedMinimum);
}

TEST_F(StreamTest, RtpOverHttpReachesAnHttpServer)
{
    HttpReceiver http(m_dir.path());
    ASSERT_TRUE(http.start());
    VexaGstRtpOverHttpStreamParam param;
    param.setRtpOverHttpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, HTTP_PUSH_METHOD_STREAM, http.url());
    publish(param, h264AacProfile(kSize), kStreamMs);
    serveEvents(500);
    http.stop();
    // The body is RTP framed for a byte stream: unframe, depayload, read.
    const QString file = m_dir.filePath(QStringLiteral("http.ts"));
    GstElement* pipeline = nullptr;
    {
        GError* error = nullptr;
        pipeline = gst_parse_launch(QStringLiteral("filesrc location=%1 ! application/x-rtp-stream,media=video,"
                                                   "clock-rate=90000,encoding-name=MP2T ! rtpstreamdepay ! "
                                                   "rtpmp2tdepay ! filesink location=%2")
                                        .arg(http.body(), file)
                                        .toUtf8()
                                        .constData(),
                                    &error);
        g_clear_error(&error);
    }
    ASSERT_TRUE(pipeline);
    ASSERT_TRUE(runToEos(pipeline, 60 * GST_SECOND));
    gst_object_unref(pipeline);
    expectStreamed(probeFile(file), "aac", kStreamedMinimum);
}

TEST_F(StreamTest, SrtReachesSrtLiveTransmit)
{
    // The receiver listens and writes what comes; the graph's output calls it.
    const int port = freeLoopbackPort(SOCK_DGRAM);
    const QString file = m_dir.filePath(QStringLiteral("srt.ts"));
    TestProcess receiver;
    ASSERT_TRUE(receiver.start(QStringLiteral("srt-live-transmit"),
                               {QStringLiteral("-q"), QStringLiteral("srt://127.0.0.1:%1?mode=listener").arg(port),
                                QStringLiteral("file://con")},
                               file));
    ASSERT_TRUE(waitEvents([&] { return udpPortTaken(port); }, 10000)) << "srt-live-transmit does not listen";
    VexaGstSrtStreamParam param;
    param.setSrtStream(QStringLiteral("127.0.0.1"), port);
    publish(param, h264AacProfile(kSize), kStreamMs);
    serveEvents(500);
    receiver.stop();
    expectStreamed(probeFile(file), "aac", kStreamedMinimum);
}

// --- RTSP ----------------------------------------------------------------------------------------

TEST_F(StreamTest, RtspServesTwoClientsAndRefusesAWrongPath)
{
    const int port = freeLoopbackPort(SOCK_STREAM);
    const int server = m_graph->addRtspServer(port);
    ASSERT_GE(server, 0);
    // A second server on the same port cannot listen.
    EXPECT_EQ(m_graph->addRtspServer(port), -1);
    const int encoder = m_graph->addEncoder(h264AacProfile(kSize));
    VexaGstRtspStreamParam param;
    param.setRtspStream(QStringLiteral("/live"));
    const int sink = m_graph->addRtspStream(param, encoder, server);
    ASSERT_GE(sink, 0);
    // Attached before the call returned.
    EXPECT_EQ(m_log->addedCount(ADD_SINK_OK, sink), 1);
    EXPECT_EQ(m_graph->addRtspStream(param, encoder, server), -1) << "a second stream on the same path";
    EXPECT_FALSE(m_graph->deleteRtspServer(server)) << "a server with a mounted stream";

    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(port);
    // Each client's messages (debug level: the RTSP exchange, and an RTCP BYE for a track the
    // server ended) go to a file beside what it recorded; the folder stays when a client fails.
    TestProcess first;
    TestProcess second;
    const QString firstFile = m_dir.filePath(QStringLiteral("client1.mkv"));
    const QString secondFile = m_dir.filePath(QStringLiteral("client2.mkv"));
    for (auto [client, file] : {std::pair<TestProcess*, QString>{&first, firstFile}, {&second, secondFile}}) {
        client->process().setStandardOutputFile(file + QStringLiteral(".log")); // with stderr merged into it
        ASSERT_TRUE(client->start(QStringLiteral("ffmpeg"),
                                  {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("level+debug"),
                                   QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url,
                                   QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-c"), QStringLiteral("copy"),
                                   QStringLiteral("-y"), file}));
    }
    // A path nobody mounted is refused.
    QProcess wrong;
    wrong.start(QStringLiteral("gst-launch-1.0"),
                {QStringLiteral("-q"), QStringLiteral("rtspsrc"),
                 QStringLiteral("location=rtsp://127.0.0.1:%1/nothing").arg(port), QStringLiteral("!"),
                 QStringLiteral("fakesink")});
    EXPECT_TRUE(waitEvents([&] { return wrong.state() == QProcess::NotRunning; }, 30000));
    EXPECT_NE(wrong.exitCode(), 0);

    for (auto [client, file] : {std::pair<TestProcess*, QString>{&first, firstFile}, {&second, secondFile}}) {
        SCOPED_TRACE(file.toStdString());
        const bool finished = waitEvents([&] { return !client->running(); }, 60000);
        client->stop();
        const bool ok = finished && client->process().exitStatus() == QProcess::NormalExit &&
                        client->process().exitCode() == 0;
        if (!ok) {
            m_dir.setAutoRemove(false);
            QFile log(file + QStringLiteral(".log"));
            log.open(QIODevice::ReadOnly);
            const QList<QByteArray> lines = log.readAll().split('\n');
            ADD_FAILURE() << (finished ? "the RTSP client failed" : "the RTSP client did not finish within 60 s (stopped)")
                          << "; its log " << log.fileName().toStdString() << " ends:\n"
                          << lines.mid(std::max(0, int(lines.size()) - 12)).join('\n').toStdString();
        }
    }
    // Each client records ten seconds of both tracks (-t 10).
    m_lastTakenSeconds = m_lastAttachedSeconds = 10.0;
    for (const QString& file : {firstFile, secondFile}) {
        SCOPED_TRACE(file.toStdString());
        expectTenSeconds(probeFile(file), "aac");
    }
    remove(sink, encoder);
    EXPECT_TRUE(m_graph->deleteRtspServer(server));
    EXPECT_FALSE(m_graph->deleteRtspServer(server));
}

// A client that joins between two key frames records the picture from a key frame made for it:
// with one key frame a minute, a client that comes after the stream's first one would otherwise
// find no picture (no size) while it looks at the stream and record the sound alone.
TEST_F(StreamTest, AnRtspClientJoiningBetweenKeyFramesGetsThePicture)
{
    const int port = freeLoopbackPort(SOCK_STREAM);
    const int server = m_graph->addRtspServer(port);
    ASSERT_GE(server, 0);
    const int encoder = m_graph->addEncoder(h264AacProfile(kSize, 1000, 1800));
    VexaGstRtspStreamParam param;
    param.setRtspStream(QStringLiteral("/late"));
    const int sink = m_graph->addRtspStream(param, encoder, server);
    ASSERT_GE(sink, 0);
    serveEvents(1500); // the stream's own first key frame has gone by

    const QString file = m_dir.filePath(QStringLiteral("late.mkv"));
    TestProcess client;
    client.process().setStandardOutputFile(file + QStringLiteral(".log"));
    ASSERT_TRUE(client.start(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("level+debug"),
                              QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"),
                              QStringLiteral("rtsp://127.0.0.1:%1/late").arg(port), QStringLiteral("-t"),
                              QStringLiteral("4"), QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-y"),
                              file}));
    const bool finished = waitEvents([&] { return !client.running(); }, 60000);
    client.stop();
    EXPECT_TRUE(finished && client.process().exitCode() == 0) << "the RTSP client failed; its log: "
                                                              << (file + QStringLiteral(".log")).toStdString();
    const ProbedFile probed = probeFile(file);
    ASSERT_TRUE(probed.ok);
    SCOPED_TRACE(probed.describe());
    EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(probed.width, kSize.width());
    EXPECT_EQ(probed.height, kSize.height());
    EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
    if (probed.videoDuration >= 0.0) {
        EXPECT_GE(probed.videoDuration, 2.0);
    }
    remove(sink, encoder);
    EXPECT_TRUE(m_graph->deleteRtspServer(server));
}

TEST_F(StreamTest, AFailedRtspMountLeavesNothingAttached)
{
    const int server = m_graph->addRtspServer(freeLoopbackPort(SOCK_STREAM));
    ASSERT_GE(server, 0);
    const int encoder = m_graph->addEncoder(h264AacProfile(QSize(320, 180)));
    // A mount path the server cannot serve: both outputs go, the encoder is free again.
    VexaGstRtspStreamParam bad;
    bad.setRtspStream(QStringLiteral("no-slash"));
    VexaGstRecordParam backup(FILE_FORMAT_MP4, m_dir.filePath(QStringLiteral("backup.mp4")));
    EXPECT_EQ(m_graph->addRtspStream(bad, backup, encoder, server), -1);
    EXPECT_TRUE(m_graph->deleteEncoder(encoder)) << "the failed mount left an output on the encoder";
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("backup.mp4"))));
    EXPECT_EQ(m_graph->findRtspServer(server, false)->getStreamCount(), 0);
    serveEvents(2000);
    EXPECT_GT(m_graph->getDisplayFps(), 0.0);

    // A second stream on the same server attaches, and the graph stops with it still mounted.
    const int encoder2 = m_graph->addEncoder(h264AacProfile(QSize(320, 180)));
    VexaGstRtspStreamParam good;
    good.setRtspStream(QStringLiteral("/after"));
    const int sink = m_graph->addRtspStream(good, encoder2, server);
    ASSERT_GE(sink, 0);
    EXPECT_EQ(m_log->addedCount(ADD_SINK_OK, sink), 1);
    EXPECT_FALSE(m_graph->deleteRtspServer(server)) << "a server with a mounted stream";
    serveEvents(2000);
    EXPECT_GT(m_graph->getDisplayFps(), 0.0);
    m_log.reset();
    m_graph->stopGraph();
    EXPECT_FALSE(m_graph->isGraphRunning());
}

TEST_F(StreamTest, RtspAccessComesFromTheSettings)
{
    // Credentials and the bind address come from the settings; a client without them is
    // refused, one with them plays.
    Medora::VexaGstRtspServerAccess access;
    access.bindAddress = QStringLiteral("127.0.0.1");
    access.userName = QStringLiteral("viewer");
    access.password = QStringLiteral("p4ss");
    m_graph->setRtspServerAccess(access);
    const int port = freeLoopbackPort(SOCK_STREAM);
    const int server = m_graph->addRtspServer(port);
    ASSERT_GE(server, 0);
    const int encoder2 = m_graph->addEncoder(h264AacProfile(QSize(320, 180)));
    VexaGstRtspStreamParam param;
    param.setRtspStream(QStringLiteral("/cam"));
    const int sink = m_graph->addRtspStream(param, encoder2, server);
    ASSERT_GE(sink, 0);
    auto probe = [&](const QString& url) {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                  QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"),
                                                  QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                                                  QStringLiteral("-of"), QStringLiteral("csv=p=0"), url});
        EXPECT_TRUE(waitEvents([&] { return ffprobe.state() == QProcess::NotRunning; }, 30000));
        return ffprobe.exitCode() == 0 ? QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)
                                       : QStringList();
    };
    EXPECT_TRUE(probe(QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(port)).isEmpty());
    EXPECT_EQ(probe(QStringLiteral("rtsp://viewer:p4ss@127.0.0.1:%1/cam").arg(port)),
              (QStringList{QStringLiteral("h264"), QStringLiteral("aac")}));
    remove(sink, encoder2);
    EXPECT_TRUE(m_graph->deleteRtspServer(server));
    EXPECT_FALSE(engineLogContains("p4ss"));
}

// Each RTSP client has its own media whose readers ("shmsrc") connect to the output's shared-
// memory writers. GStreamer's writer drops a reader when, in one poll round, it has read that
// reader's acknowledgement and another reader hangs up: it goes over the readers again with the
// same readiness, reads the first one a second time, gets nothing and closes it. The case is made
// here on purpose: the writer's lock is held while the staying reader acknowledges one packet (the
// writer's poll thread wakes and waits for the lock), then the staying reader acknowledges a
// second packet and the older reader leaves, so that both reach the writer's next round.
class RtspReaderTest : public StreamTest {
protected:
    void SetUp() override {}
    void TearDown() override {}
};

namespace {
// A reader of the shared-memory socket that keeps every packet it receives until the test takes
// it. With the gate on, its streaming thread holds each packet at the reader's output until the
// test lets it through (the gate comes before anything added to the reader later).
class ShmReader {
public:
    explicit ShmReader(const QString& socket, bool gated = false)
    {
        GError* error = nullptr;
        m_pipeline = gst_parse_launch(QStringLiteral("shmsrc name=in socket-path=%1 is-live=true ! fakesink name=out "
                                                     "sync=false enable-last-sample=false signal-handoffs=true")
                                          .arg(socket)
                                          .toUtf8()
                                          .constData(),
                                      &error);
        if (error) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
            return;
        }
        GstElement* sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "out");
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer self) {
                             auto* reader = static_cast<ShmReader*>(self);
                             std::lock_guard<std::mutex> lock(reader->m_lock);
                             reader->m_packets.push_back(gst_buffer_ref(buffer));
                         }),
                         this);
        gst_object_unref(sink);
        if (gated) {
            GstElement* source = gst_bin_get_by_name(GST_BIN(m_pipeline), "in");
            GstPad* pad = gst_element_get_static_pad(source, "src");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                              +[](GstPad*, GstPadProbeInfo*, gpointer self) {
                                  auto* reader = static_cast<ShmReader*>(self);
                                  std::unique_lock<std::mutex> lock(reader->m_lock);
                                  ++reader->m_arrived;
                                  reader->m_gate.wait(lock, [&] { return reader->m_allowed >= reader->m_arrived; });
                                  return GST_PAD_PROBE_OK;
                              },
                              this, nullptr);
            gst_object_unref(pad);
            gst_object_unref(source);
        }
    }
    ~ShmReader()
    {
        stop();
        for (GstBuffer* packet : m_packets) {
            gst_buffer_unref(packet);
        }
    }
    GstElement* pipeline() const { return m_pipeline; }
    // Stops and frees the pipeline (the gate opens first).
    void stop()
    {
        letThrough(1 << 20);
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
    }
    void letThrough(int packets)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_allowed += packets;
        }
        m_gate.notify_all();
    }
    // Until the streaming thread holds the given packet (counted from 1) at the gate.
    bool waitAtGate(int packet)
    {
        return waitEvents(
            [&] {
                std::lock_guard<std::mutex> lock(m_lock);
                return m_arrived >= packet;
            },
            10000);
    }
    // The oldest packet received (null when none came within the time).
    GstBuffer* take(int timeoutMs = 10000)
    {
        GstBuffer* packet = nullptr;
        waitEvents(
            [&] {
                std::lock_guard<std::mutex> lock(m_lock);
                if (!m_packets.empty()) {
                    packet = m_packets.front();
                    m_packets.pop_front();
                }
                return packet != nullptr;
            },
            timeoutMs);
        return packet;
    }
    bool hasError() const
    {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (message) {
            gst_message_unref(message);
        }
        return message != nullptr;
    }

private:
    GstElement* m_pipeline = nullptr;
    std::mutex m_lock;
    std::condition_variable m_gate;
    int m_arrived = 0;
    int m_allowed = 0;
    std::deque<GstBuffer*> m_packets;
};
} // namespace

TEST_F(RtspReaderTest, AReaderDroppedWhileAnotherLeavesConnectsAgainAndReadsOn)
{
    const QString socket = m_dir.filePath(QStringLiteral("writer"));
    // The writer has the RTSP output's settings; the test pushes every packet itself.
    GError* error = nullptr;
    GstElement* writer =
        gst_parse_launch(QStringLiteral("appsrc name=src is-live=true caps=application/x-rtp ! shmsink name=sink "
                                        "socket-path=%1 wait-for-connection=false shm-size=10000000 sync=false")
                             .arg(socket)
                             .toUtf8()
                             .constData(),
                         &error);
    ASSERT_FALSE(error) << error->message;
    GstElement* shm = gst_bin_get_by_name(GST_BIN(writer), "sink");
    GstElement* src = gst_bin_get_by_name(GST_BIN(writer), "src");
    std::atomic<int> connects{0};
    std::atomic<int> hangUps{0};
    auto count = +[](GstElement*, gint, gpointer counter) { ++*static_cast<std::atomic<int>*>(counter); };
    g_signal_connect(shm, "client-connected", G_CALLBACK(count), &connects);
    g_signal_connect(shm, "client-disconnected", G_CALLBACK(count), &hangUps);
    std::unique_ptr<ShmReader> staying;
    auto finish = qScopeGuard([&] {
        staying.reset();
        gst_element_set_state(writer, GST_STATE_NULL);
        gst_object_unref(src);
        gst_object_unref(shm);
        gst_object_unref(writer);
    });
    ASSERT_NE(gst_element_set_state(writer, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    int sent = 0;
    auto push = [&] {
        GstBuffer* packet = gst_buffer_new_allocate(nullptr, 1200, nullptr);
        gst_buffer_memset(packet, 0, static_cast<guint8>(++sent), 1200);
        return gst_app_src_push_buffer(GST_APP_SRC(src), packet) == GST_FLOW_OK;
    };
    auto start = [&](ShmReader& reader) {
        const int before = connects;
        return gst_element_set_state(reader.pipeline(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE &&
               waitEvents([&] { return connects > before; }, 10000);
    };
    // Takes the reader's next packet and lets it go (acknowledged by then, whether or not the
    // reader copied it).
    auto release = [](ShmReader& reader) {
        GstBuffer* packet = reader.take();
        if (packet) {
            gst_buffer_unref(packet);
        }
        return packet != nullptr;
    };

    // The timing of the writer's poll thread is not ours: the case is made again until the
    // writer has dropped the staying reader (each round with two new readers, the staying one
    // connected last, as the writer lists its newest reader first).
    bool dropped = false;
    for (int round = 0; round < 8 && !dropped; ++round) {
        SCOPED_TRACE(round);
        ShmReader leaving(socket);
        staying = std::make_unique<ShmReader>(socket, true);
        VexaGstRtspServer::keepReadersConnected(staying->pipeline());
        ASSERT_TRUE(start(leaving));
        ASSERT_TRUE(start(*staying));
        // One packet the staying side keeps over the drop, then two it acknowledges during it.
        ASSERT_TRUE(push());
        staying->letThrough(1);
        GstBuffer* early = staying->take();
        ASSERT_TRUE(early);
        ASSERT_TRUE(push());
        ASSERT_TRUE(push());
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(release(leaving));
        }
        ASSERT_TRUE(staying->waitAtGate(2));
        serveEvents(200); // the writer reads the leaving reader's acknowledgements
        const int hangUpsBefore = hangUps;
        const int connectsBefore = connects;
        GST_OBJECT_LOCK(shm);
        staying->letThrough(1);
        const bool first = release(*staying) && staying->waitAtGate(3);
        QThread::msleep(500);
        staying->letThrough(1);
        const bool second = release(*staying);
        leaving.stop();
        GST_OBJECT_UNLOCK(shm);
        ASSERT_TRUE(first && second);
        waitEvents([&] { return hangUps >= hangUpsBefore + 2; }, 3000);
        dropped = hangUps >= hangUpsBefore + 2;
        if (dropped) {
            // It connects again by itself.
            EXPECT_TRUE(waitEvents([&] { return connects > connectsBefore; }, 10000)) << "the reader did not come back";
        }
        // A packet of the old connection let go only now leaves the new one alone.
        gst_buffer_unref(early);
    }
    ASSERT_TRUE(dropped) << "the writer never dropped the staying reader: the case was not made";

    // It reads on: the next packets reach it whole, and its pipeline saw no error.
    staying->letThrough(1 << 20);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(push());
        GstBuffer* packet = staying->take();
        ASSERT_TRUE(packet) << "no packet after the drop";
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(packet, &map, GST_MAP_READ));
        EXPECT_EQ(map.size, 1200u);
        EXPECT_EQ(std::count(map.data, map.data + map.size, static_cast<guint8>(sent)), 1200);
        gst_buffer_unmap(packet, &map);
        gst_buffer_unref(packet);
    }
    EXPECT_FALSE(staying->hasError());
}

// --- A slow encoder ---------------------------------------------------------------------------------

// Makes the graph's one software H.264 encoder slow and watches which pictures it takes: each
// picture entering the encoder's video bin is numbered; the encoder takes a picture only once
// three more have entered since it took the one before (for its first `slowPictures` pictures,
// then it keeps up again); for every picture it takes, its number and how many pictures entered
// after it (how far it is behind the newest) are noted.
class SlowEncoder {
public:
    SlowEncoder(GstElement* pipeline, int slowPictures) : m_slowPictures(slowPictures)
    {
        // "ama23enc" or "ama23enc_a": one element under two names.
        GstElement* encoder = findByFactory(pipeline, "ama23enc");
        GstObject* bin = encoder ? gst_object_get_parent(GST_OBJECT(encoder)) : nullptr;
        m_entrance = bin ? gst_element_get_static_pad(GST_ELEMENT(bin), "sink") : nullptr;
        m_encoderInput = encoder ? gst_element_get_static_pad(encoder, "sink") : nullptr;
        if (m_entrance && m_encoderInput) {
            m_entranceProbe = gst_pad_add_probe(m_entrance, GST_PAD_PROBE_TYPE_BUFFER, onEntering, this, nullptr);
            m_inputProbe = gst_pad_add_probe(m_encoderInput, GST_PAD_PROBE_TYPE_BUFFER, onTaken, this, nullptr);
        }
        for (GstObject* object : {GST_OBJECT(encoder), bin}) {
            if (object) {
                gst_object_unref(object);
            }
        }
    }
    ~SlowEncoder()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_slowPictures = 0;
        }
        m_changed.notify_all();
        for (auto [pad, probe] : {std::pair{m_entrance, m_entranceProbe}, std::pair{m_encoderInput, m_inputProbe}}) {
            if (pad) {
                if (probe) {
                    gst_pad_remove_probe(pad, probe);
                }
                gst_object_unref(pad);
            }
        }
    }
    bool valid() const { return m_entranceProbe && m_inputProbe; }
    struct Taken {
        guint64 number;
        guint64 behind;
    };
    std::vector<Taken> taken()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_taken;
    }
    guint64 entered()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entered;
    }
    // Whether the encoder ever waited in vain for three more pictures (the graph held up).
    bool starved()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_starved;
    }

private:
    // Numbers carried in the buffer offset, apart from any offset the graph may have set.
    static constexpr guint64 kTag = 0x5a00000000000000ull;
    static constexpr int kPace = 3;

    static GstElement* findByFactory(GstElement* pipeline, const char* factoryPrefix)
    {
        GstElement* found = nullptr;
        visitElements(pipeline, [&](GstElement* element) {
            GstElementFactory* factory = gst_element_get_factory(element);
            if (factory && g_str_has_prefix(GST_OBJECT_NAME(factory), factoryPrefix)) {
                found = GST_ELEMENT(gst_object_ref(element));
            }
            return !found;
        });
        return found;
    }
    static GstPadProbeReturn onEntering(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<SlowEncoder*>(data);
        GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        {
            std::lock_guard<std::mutex> lock(self->m_lock);
            GST_BUFFER_OFFSET(buffer) = kTag | self->m_entered++;
        }
        self->m_changed.notify_all();
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onTaken(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<SlowEncoder*>(data);
        const guint64 offset = GST_BUFFER_OFFSET(GST_PAD_PROBE_INFO_BUFFER(info));
        if ((offset & kTag) != kTag) {
            return GST_PAD_PROBE_OK;
        }
        std::unique_lock<std::mutex> lock(self->m_lock);
        const guint64 number = offset & ~kTag;
        self->m_taken.push_back({number, self->m_entered - 1 - number});
        if (static_cast<int>(self->m_taken.size()) <= self->m_slowPictures) {
            // Three more pictures, or a generous bound when none come (the graph is held up).
            const guint64 until = self->m_lastTakenAt + kPace;
            if (!self->m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
                    return self->m_entered >= until || self->m_slowPictures == 0;
                })) {
                self->m_starved = true;
            }
        }
        self->m_lastTakenAt = self->m_entered;
        return GST_PAD_PROBE_OK;
    }

    int m_slowPictures;
    GstPad* m_entrance = nullptr;
    GstPad* m_encoderInput = nullptr;
    gulong m_entranceProbe = 0;
    gulong m_inputProbe = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    guint64 m_entered = 0;
    guint64 m_lastTakenAt = 0;
    bool m_starved = false;
    std::vector<Taken> m_taken;
};

// An encoder that falls behind: while all its outputs are live streams, it skips the pictures
// that went stale while it worked and stays a few pictures behind the newest; with a recording
// among its outputs (alone or as a stream's backup) it takes every picture, in order.
TEST_F(StreamTest, ASlowEncoderSkipsStalePicturesOfALiveStreamAndNoneOfARecording)
{
    struct Case {
        const char* name;
        bool stream;
        bool recording;
        bool everyPicture;
    };
    const Case cases[] = {
        {"a stream", true, false, false},
        {"a stream with a backup recording", true, true, true},
        {"a recording", false, true, true},
    };
    constexpr int kSlowPictures = 8;
    NginxRtmp nginx(m_dir.filePath(QStringLiteral("nginx")));
    ASSERT_TRUE(nginx.start());
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int encoder = m_graph->addEncoder(h264AacProfile(kSize));
        ASSERT_GE(encoder, 0);
        VexaGstRtmpStreamParam stream;
        stream.setRtmpStream(nginx.url(), QStringLiteral("slow%1").arg(round));
        VexaGstRecordParam recording(FILE_FORMAT_MKV, m_dir.filePath(QStringLiteral("slow%1.mkv").arg(round)));
        ++round;
        const int sink = c.stream && c.recording ? m_graph->addStream(stream, recording, encoder)
                         : c.stream              ? m_graph->addStream(stream, encoder)
                                                 : m_graph->addRecord(recording, encoder);
        ASSERT_GE(sink, 0);
        // The encoder's elements are built before the call returns; its pictures come with the
        // attach, which the probes are already waiting for.
        auto slow = std::make_unique<SlowEncoder>(m_graph->pipeline(), kSlowPictures);
        ASSERT_TRUE(slow->valid());
        ASSERT_TRUE(waitEvents([&] { return m_log->addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
        ASSERT_TRUE(waitEvents([&] { return slow->taken().size() >= kSlowPictures + 1u; }, 120000))
            << slow->taken().size() << " pictures taken of " << slow->entered();
        const std::vector<SlowEncoder::Taken> taken = slow->taken();
        const bool starved = slow->starved();
        const guint64 entered = slow->entered();
        slow.reset();
        remove(sink, encoder);

        EXPECT_FALSE(starved) << "the encoder waited in vain for newer pictures: the graph was held up";
        std::vector<guint64> numbers;
        guint64 mostBehind = 0;
        for (const SlowEncoder::Taken& t : taken) {
            numbers.push_back(t.number);
            mostBehind = std::max(mostBehind, t.behind);
        }
        ASSERT_FALSE(numbers.empty());
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()) &&
                    std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end())
            << "pictures taken out of order or twice";
        std::vector<guint64> everyOne(numbers.size());
        std::iota(everyOne.begin(), everyOne.end(), numbers.front());
        if (c.everyPicture) {
            EXPECT_EQ(numbers.front(), 0u);
            EXPECT_EQ(numbers, everyOne) << "a picture was lost in front of the encoder";
        } else {
            EXPECT_NE(numbers, everyOne) << "no stale picture was skipped";
            // Three pictures come for each one taken: a plain queue falls two pictures further
            // behind with every one, fifteen or sixteen by the eighth; the encoder's queue keeps
            // three (a few more may come while the loaded encoder's thread waits to run).
            EXPECT_LE(mostBehind, 7u) << "of " << entered << " pictures entered";
        }
    }
    nginx.stop();
}

// --- Backups, failures, bad input ------------------------------------------------------------------

TEST_F(StreamTest, AStreamWithABackupIsReportedOnce)
{
    NginxRtmp nginx(m_dir.filePath(QStringLiteral("nginx")));
    ASSERT_TRUE(nginx.start());
    VexaGstRtmpStreamParam param;
    param.setRtmpStream(nginx.url(), QStringLiteral("withbackup"));
    const QString backupFile = m_dir.filePath(QStringLiteral("backup.mkv"));
    VexaGstRecordParam backup(FILE_FORMAT_MKV, backupFile);
    const int encoder = m_graph->addEncoder(h264AacProfile(kSize));
    const int sink = m_graph->addStream(param, backup, encoder);
    ASSERT_GE(sink, 1);
    ASSERT_TRUE(waitEvents([&] { return m_log->addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
    // The backup is the recording with the id one lower; it is never reported on its own.
    EXPECT_EQ(m_graph->getRecordStatus(sink - 1), 0);
    EXPECT_EQ(m_graph->getStreamingStatus(sink - 1), -1);
    EXPECT_EQ(m_graph->getStreamingUploadBitrate(sink - 1), 0.0);
    EXPECT_EQ(m_graph->getStreamingStatus(999), -1);
    auto taken = std::make_unique<RecordedVideo>(m_graph->pipeline(), sink);
    // Six seconds of the graph's video (on a loaded or slower machine it falls behind the
    // wall clock).
    EXPECT_TRUE(waitEvents([&] { return taken->seconds() >= 6.0; }, 60000));
    remove(sink, encoder);
    const double takenSeconds = taken->seconds();
    serveEvents(1000);
    EXPECT_EQ(m_log->addedCount(ADD_SINK_OK, sink - 1), 0);
    EXPECT_EQ(m_log->deletedCount(DELETE_SINK_OK, sink - 1), 0);
    EXPECT_EQ(m_log->deletedCount(DELETE_SINK_OK, sink), 1);
    nginx.stop();
    for (const QString& file : {backupFile, nginx.recording(QStringLiteral("withbackup"))}) {
        SCOPED_TRACE(file.toStdString());
        const ProbedFile probed = probeFile(file);
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
        // Six seconds after the attach was reported, plus what the removal still takes in (more
        // when the graph runs behind the clock and hands over older video; the stream's live
        // audio outlasts a lagging video, by seconds on the slower sanitizer machine).
        EXPECT_GE(probed.duration, 5.0);
        EXPECT_LE(probed.duration, std::max(10.0, takenSeconds + 2.5) * timeScale());
    }
}

TEST_F(StreamTest, AServerGoingAwayFailsTheOutputNotTheGraph)
{
    NginxRtmp nginx(m_dir.filePath(QStringLiteral("nginx")));
    ASSERT_TRUE(nginx.start());
    VexaGstRtmpStreamParam param;
    param.setRtmpStream(nginx.url(), QStringLiteral("first"));
    const int encoder = m_graph->addEncoder(h264AacProfile(kSize));
    const int sink = m_graph->addStream(param, encoder);
    ASSERT_GE(sink, 0);
    ASSERT_TRUE(waitEvents([&] { return m_log->addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
    ASSERT_TRUE(waitEvents([&] { return m_graph->getStreamingUploadBitrate(sink) > 0.0; }, 30000));
    EXPECT_EQ(m_graph->getStreamingStatus(sink), 3);

    nginx.stop();
    EXPECT_TRUE(waitEvents([&] { return m_graph->getStreamingStatus(sink) == 5; }, 30000));
    // The graph goes on: its frames still flow.
    EXPECT_TRUE(framesFlow());
    EXPECT_TRUE(m_graph->isGraphRunning());
    EXPECT_GT(m_graph->getDisplayFps(), 0.0);
    remove(sink, encoder);

    // The server back, the output added again: it publishes again.
    ASSERT_TRUE(nginx.start());
    VexaGstRtmpStreamParam again;
    again.setRtmpStream(nginx.url(), QStringLiteral("second"));
    publish(again, h264AacProfile(kSize), 5000, [&](int sink2) {
        EXPECT_TRUE(waitEvents([&] { return m_graph->getStreamingUploadBitrate(sink2) > 0.0; }, 30000));
        EXPECT_EQ(m_graph->getStreamingStatus(sink2), 3);
    });
    nginx.stop();
    expectStreamed(probeFile(nginx.recording(QStringLiteral("second"))), "aac", 4.0);
}

TEST_F(StreamTest, BadRequestsAreRefused)
{
    const int encoder = m_graph->addEncoder(h264AacProfile(QSize(320, 180)));
    struct Url {
        const char* server;
        const char* key;
        bool valid;
    };
    const Url urls[] = {
        {"rtmp://127.0.0.1/live", "key", true},
        {"RTMPS://127.0.0.1/live", "key", true},
        {"rtmp://127.0.0.1", "key", false},      // no application before the key
        {"http://127.0.0.1/live", "key", false}, // another scheme
        {"rtmp://127.0.0.1/live", "", false},    // no key
        {"rtmp:///live", "key", false},          // no host
        {"not a url", "key", false},
        {"rtmp://127.0.0.1/live", "a key", false}, // a space is no URL
    };
    for (const Url& url : urls) {
        SCOPED_TRACE(std::string(url.server) + " / " + url.key);
        VexaGstRtmpStreamParam param;
        param.setRtmpStream(QString::fromUtf8(url.server), QString::fromUtf8(url.key));
        EXPECT_EQ(m_graph->checkStreamParam(param, encoder), url.valid);
        if (!url.valid) {
            EXPECT_EQ(m_graph->addStream(param, encoder), -1);
        }
    }
    // SRT passes its check (with a warning); RTSP only through its own call.
    VexaGstSrtStreamParam srt;
    srt.setSrtStream(QStringLiteral("127.0.0.1"), 9);
    EXPECT_TRUE(m_graph->checkStreamParam(srt, encoder));
    VexaGstRtspStreamParam rtsp;
    rtsp.setRtspStream(QStringLiteral("/x"));
    EXPECT_EQ(m_graph->addStream(rtsp, encoder), -1);
    // FTL takes Opus at 48 kHz only.
    VexaGstFtlStreamParam ftl;
    ftl.setFtlStream(QStringLiteral("127.0.0.1"), QStringLiteral("1-k"));
    EXPECT_FALSE(m_graph->checkStreamParam(ftl, encoder));
    EXPECT_TRUE(m_graph->checkStreamParam(ftl, m_graph->addEncoder(h264OpusProfile(QSize(320, 180)))));
    // Mu-law: RTP only, and not in a transport stream.
    const int mulaw = m_graph->addEncoder(h264MulawProfile(QSize(320, 180), 8000, 1));
    VexaGstRtpOverUdpStreamParam ts;
    ts.setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, QStringLiteral("127.0.0.1"), 9);
    EXPECT_FALSE(m_graph->checkStreamParam(ts, mulaw));
    VexaGstRtpOverUdpStreamParam pcmu;
    pcmu.setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_PCMU, QStringLiteral("127.0.0.1"), 9);
    EXPECT_TRUE(m_graph->checkStreamParam(pcmu, mulaw));
    EXPECT_FALSE(m_graph->checkStreamParam(srt, mulaw));
    // RTSP takes mu-law only at 8000 Hz mono.
    const int server = m_graph->addRtspServer(freeLoopbackPort(SOCK_STREAM));
    ASSERT_GE(server, 0);
    const int stereoMulaw = m_graph->addEncoder(h264MulawProfile(QSize(320, 180), 8000, 2));
    EXPECT_FALSE(m_graph->checkRtspStreamParam(rtsp, m_graph->findRtspServer(server, false), stereoMulaw));
    EXPECT_TRUE(m_graph->checkRtspStreamParam(rtsp, m_graph->findRtspServer(server, false), mulaw));
    EXPECT_EQ(m_graph->addRtspStream(rtsp, encoder, 77), -1) << "an unknown server";
    // An unknown encoder.
    EXPECT_FALSE(m_graph->checkStreamParam(srt, 999));
    EXPECT_TRUE(m_graph->deleteRtspServer(server));
    EXPECT_TRUE(m_graph->deleteEncoder(encoder));
}

TEST_F(StreamTest, OutputsRemovedBeforeTheirFirstDataGoAndTheSoundFlowsOn)
{
    // Removed as soon as they are attached, before any media reached them: a server nobody
    // listens on, and two transport stream outputs whose muxer has not seen its first data yet.
    struct Case {
        std::unique_ptr<VexaGstStreamParam> param;
        VexaGstEncodingProfile profile;
    };
    std::vector<Case> cases;
    auto rtmp = std::make_unique<VexaGstRtmpStreamParam>();
    rtmp->setRtmpStream(QStringLiteral("rtmp://127.0.0.1:%1/live").arg(freeLoopbackPort(SOCK_STREAM)),
                        QStringLiteral("key"));
    cases.push_back({std::move(rtmp), h264AacProfile(QSize(320, 180))});
    auto srt = std::make_unique<VexaGstSrtStreamParam>();
    srt->setSrtStream(QStringLiteral("127.0.0.1"), freeLoopbackPort(SOCK_DGRAM));
    cases.push_back({std::move(srt), h264AacProfile(QSize(320, 180))});
    auto rtp = std::make_unique<VexaGstRtpOverUdpStreamParam>();
    rtp->setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, QStringLiteral("127.0.0.1"),
                             freeLoopbackPort(SOCK_DGRAM));
    cases.push_back({std::move(rtp), h264AacProfile(QSize(320, 180))});
    for (Case& c : cases) {
        SCOPED_TRACE(c.param->toString().toStdString());
        const int encoder = m_graph->addEncoder(c.profile);
        const int sink = m_graph->addStream(*c.param, encoder);
        ASSERT_GE(sink, 0);
        ASSERT_TRUE(waitEvents([&] { return m_log->addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
        remove(sink, encoder);
    }
    // The graph's sound survived the outputs that came and went: the next stream carries it.
    const ProbedFile probed = publishRtpTs(QStringLiteral("after.ts"), 5000);
    ASSERT_TRUE(probed.ok);
    SCOPED_TRACE(probed.describe());
    EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
    EXPECT_GE(probed.audioDuration, 2.5);
    EXPECT_TRUE(m_graph->isGraphRunning());
}

// The pad of the output's bin at its entrance for one medium, and the pad its buffers leave the
// entrance queue by (new references; null when the output has no such input).
struct OutputEntrance {
    GstPad* entrance = nullptr;
    GstPad* queueOut = nullptr;
    OutputEntrance(GstElement* pipeline, int sinkId, const char* name)
    {
        const QByteArray binName = QStringLiteral("vexasink__%1").arg(sinkId).toUtf8();
        GstElement* bin = gst_bin_get_by_name(GST_BIN(pipeline), binName.constData());
        entrance = bin ? gst_element_get_static_pad(bin, name) : nullptr;
        GstPad* target = entrance ? gst_ghost_pad_get_target(GST_GHOST_PAD(entrance)) : nullptr;
        GstElement* queue = target ? gst_pad_get_parent_element(target) : nullptr;
        queueOut = queue ? gst_element_get_static_pad(queue, "src") : nullptr;
        for (GstObject* object : {GST_OBJECT(target), GST_OBJECT(queue), GST_OBJECT(bin)}) {
            if (object) {
                gst_object_unref(object);
            }
        }
    }
    ~OutputEntrance()
    {
        for (GstPad* pad : {entrance, queueOut}) {
            if (pad) {
                gst_object_unref(pad);
            }
        }
    }
    OutputEntrance(const OutputEntrance&) = delete;
    OutputEntrance& operator=(const OutputEntrance&) = delete;
};

TEST_F(StreamTest, AStreamRemovedWhileOnlyItsSoundHadComeIsReportedRemoved)
{
    // The graph's picture is held back (its video tee drops every frame), so an output's sound
    // reaches its transport stream muxer and its picture never does; then the output is removed.
    // The muxer cannot end an input that ends before its caps while another brought data: the
    // removal must neither wait for an end that never comes out nor call the output failed, and
    // the graph's outputs after it must get both picture and sound.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<VexaGstStreamParam>()> param;
    };
    const Case cases[] = {
        {"RTP transport stream",
         [] {
             auto rtp = std::make_unique<VexaGstRtpOverUdpStreamParam>();
             rtp->setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, QStringLiteral("127.0.0.1"),
                                      freeLoopbackPort(SOCK_DGRAM));
             return std::unique_ptr<VexaGstStreamParam>(std::move(rtp));
         }},
        {"SRT",
         [] {
             auto srt = std::make_unique<VexaGstSrtStreamParam>();
             srt->setSrtStream(QStringLiteral("127.0.0.1"), freeLoopbackPort(SOCK_DGRAM));
             return std::unique_ptr<VexaGstStreamParam>(std::move(srt));
         }},
    };
    GstPad* mixed = gst_element_get_static_pad(m_graph->videoTee(), "sink");
    ASSERT_NE(mixed, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gulong hold = gst_pad_add_probe(
            mixed, GST_PAD_PROBE_TYPE_BUFFER, [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; },
            nullptr, nullptr);
        const std::unique_ptr<VexaGstStreamParam> param = c.param();
        const int encoder = m_graph->addEncoder(h264AacProfile(QSize(320, 180)));
        const int sink = m_graph->addStream(*param, encoder);
        ASSERT_GE(sink, 0);
        ASSERT_TRUE(waitEvents([&] { return m_log->addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
        {
            OutputEntrance video(m_graph->pipeline(), sink, "video_sink");
            OutputEntrance audio(m_graph->pipeline(), sink, "audio_sink");
            ASSERT_TRUE(video.entrance && audio.queueOut);
            std::atomic<int> sound{0};
            const gulong counting = gst_pad_add_probe(
                audio.queueOut, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo*, gpointer count) {
                    ++*static_cast<std::atomic<int>*>(count);
                    return GST_PAD_PROBE_OK;
                },
                &sound, nullptr);
            // Sound has gone on into the muxer (which takes a few buffers and then waits for the
            // picture), and no picture came.
            EXPECT_TRUE(waitEvents([&] { return sound.load() >= 2; }, 20000)) << sound.load() << " sound buffers";
            serveEvents(500);
            gst_pad_remove_probe(audio.queueOut, counting);
            EXPECT_FALSE(gst_pad_has_current_caps(video.entrance)) << "a picture reached the output";
        }
        ASSERT_TRUE(m_graph->deleteSink(sink));
        // Within less than the bound after which an output whose end never comes is cut off
        // (and reported failed).
        EXPECT_TRUE(waitEvents(
            [&] {
                return m_log->deletedCount(DELETE_SINK_OK, sink) + m_log->deletedCount(DELETE_SINK_FAILED, sink) > 0;
            },
            8000))
            << "sink " << sink << " was not removed";
        EXPECT_EQ(m_log->deletedCount(DELETE_SINK_OK, sink), 1);
        gst_pad_remove_probe(mixed, hold);
        // Wait for the removal to end whatever it reported, so that the next case starts clean.
        ASSERT_TRUE(waitEvents(
            [&] {
                return m_log->deletedCount(DELETE_SINK_OK, sink) + m_log->deletedCount(DELETE_SINK_FAILED, sink) > 0;
            },
            30000));
        EXPECT_TRUE(waitEvents([&] { return m_graph->deleteEncoder(encoder); }, 10000)) << "the encoder stayed in use";
    }
    gst_object_unref(mixed);
    // The picture flows again and the next stream carries it with the sound.
    const ProbedFile probed = publishRtpTs(QStringLiteral("after.ts"), 4000);
    ASSERT_TRUE(probed.ok);
    SCOPED_TRACE(probed.describe());
    EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(probed.width, kSize.width());
    EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
    EXPECT_GE(probed.duration, 2.0);
    EXPECT_TRUE(m_graph->isGraphRunning());
}

TEST_F(StreamTest, UnreachableAndStalledServersFailWithinABound)
{
    // A closed port, and a server that accepts and never answers.
    const int closed = freeLoopbackPort(SOCK_STREAM);
    const int stalledPort = freeLoopbackPort(SOCK_STREAM);
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackAddress(stalledPort);
    ASSERT_EQ(::bind(stalled, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(stalled, 8), 0);

    const QString key = QStringLiteral("Sp3c!al/K%ey&=?");
    struct Case {
        std::unique_ptr<VexaGstStreamParam> param;
        VexaGstEncodingProfile profile;
        int failed;
    };
    std::vector<Case> cases;
    for (int port : {closed, stalledPort}) {
        auto rtmp = std::make_unique<VexaGstRtmpStreamParam>();
        rtmp->setRtmpStream(QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port), QStringLiteral("stalled-key"));
        cases.push_back({std::move(rtmp), h264AacProfile(QSize(320, 180)), 5});
        auto ftl = std::make_unique<VexaGstFtlStreamParam>();
        ftl->setFtlStream(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("12-") + key);
        cases.push_back({std::move(ftl), h264OpusProfile(QSize(320, 180)), 5});
    }
    // SRT has no status of its own: its failure must only leave the graph running.
    auto srt = std::make_unique<VexaGstSrtStreamParam>();
    srt->setSrtStream(QStringLiteral("127.0.0.1"), freeLoopbackPort(SOCK_DGRAM));
    cases.push_back({std::move(srt), h264AacProfile(QSize(320, 180)), -1});
    // The SRT sink's failures the engine log holds.
    const auto srtFailures = [] { return engineLogCount("error from srtserversink"); };
    for (Case& c : cases) {
        SCOPED_TRACE(c.param->toString().toStdString());
        const int srtFailuresBefore = srtFailures();
        const int encoder = m_graph->addEncoder(c.profile);
        const int sink = m_graph->addStream(*c.param, encoder);
        ASSERT_GE(sink, 0);
        ASSERT_TRUE(waitEvents([&] { return m_log->addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
        EXPECT_TRUE(waitEvents([&] { return m_graph->getStreamingStatus(sink) == c.failed; }, 30000))
            << "status " << m_graph->getStreamingStatus(sink);
        if (c.failed < 0) {
            // Past the SRT caller's time-out: its sink fails (which the graph logs).
            EXPECT_TRUE(waitEvents([&] { return srtFailures() > srtFailuresBefore; }, 30000))
                << "the SRT output never failed";
        }
        remove(sink, encoder);
        // The graph runs on: its frames flow.
        EXPECT_TRUE(framesFlow());
        EXPECT_GT(m_graph->getDisplayFps(), 0.0);
    }
    ::close(stalled);
    EXPECT_TRUE(m_graph->isGraphRunning());
    EXPECT_FALSE(engineLogContains(key.toUtf8()));
    EXPECT_FALSE(engineLogContains("stalled-key"));
    EXPECT_FALSE(engineLogContains("Sp3c"));
}

} // namespace

// Every frame the MPEG-4 audio depayloader of a client's media hands on is the frame that was
// payloaded, the first one too (GStreamer's element leaves the length prefix on its first frame):
// short frames (a one-byte prefix) and frames of 510 bytes and more (a prefix that begins 0xFF 0xFF).
TEST_F(RtspReaderTest, EverySoundFrameComesWithoutItsLengthPrefix)
{
    for (const char* sound : {"wave=silence ! audio/x-raw,rate=48000,channels=2 ! voaacenc bitrate=64000",
                              "wave=white-noise ! audio/x-raw,rate=48000,channels=2 ! voaacenc bitrate=320000"}) {
        SCOPED_TRACE(sound);
        GError* error = nullptr;
        GstElement* pipeline =
            gst_parse_launch(QStringLiteral("audiotestsrc num-buffers=25 %1 ! tee name=t "
                                            "t. ! queue ! appsink name=sent sync=false "
                                            "t. ! queue ! rtpmp4apay ! rtpmp4adepay ! appsink name=got sync=false")
                                 .arg(QLatin1String(sound))
                                 .toUtf8()
                                 .constData(),
                             &error);
        ASSERT_FALSE(error) << error->message;
        VexaGstRtspServer::stripFirstSoundPrefix(pipeline);
        ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
        auto frames = [&](const char* name) {
            GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), name);
            std::vector<QByteArray> taken;
            while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 30 * GST_SECOND)) {
                GstMapInfo map;
                if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
                    taken.emplace_back(reinterpret_cast<const char*>(map.data), static_cast<int>(map.size));
                    gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
                }
                gst_sample_unref(sample);
            }
            gst_object_unref(sink);
            return taken;
        };
        const std::vector<QByteArray> sent = frames("sent");
        const std::vector<QByteArray> got = frames("got");
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        ASSERT_GE(sent.size(), 20u);
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_TRUE(got[i] == sent[i]) << "frame " << i << ": " << got[i].size() << " bytes beginning "
                                            << got[i].left(4).toHex().toStdString() << " for " << sent[i].size()
                                            << " bytes beginning " << sent[i].left(4).toHex().toStdString();
        }
    }
}
