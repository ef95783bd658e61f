// Recordings of the picture-in-picture graph: two test patterns and a tone from a microphone
// of a private PulseAudio server, encoded to H.264 and AAC, written in every container and read
// back with ffprobe and ffmpeg; encoders shared by two recordings; refusals of bad requests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <gst/gst.h>

#include "BlackOpenGlOutput.h"
#include "devices/AudioDevice.h"
#include "BinElements.h"
#include "PulseAudioServer.h"
#include "RecordTestSupport.h"
#include "TestTimeScale.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstEncoder.h"

using namespace lumi::test;

namespace {

// The server's sink: a tone played into it reaches the microphone, its monitor.
const QString kSink = QStringLiteral("lumi_rec");
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PulseSinkEnvironment(kSink));

class RecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startEngineTestProcess("engine_record_test");
    }
    // LUMI_KEEP_RECORDINGS keeps the written files for a look at them.
    void SetUp() override { m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("LUMI_KEEP_RECORDINGS")); }
    void TearDown() override { VexaGstLog::flush(); }

    QTemporaryDir m_dir;
};

struct Container {
    FILE_FORMAT format;
    const char* file;
    const char* ffprobeFormat; // what ffprobe's format name contains
};

const Container kContainers[] = {
    {FILE_FORMAT_MKV, "out.mkv", "matroska"}, {FILE_FORMAT_MP4, "out.mp4", "mp4"},
    {FILE_FORMAT_FLV, "out.flv", "flv"},      {FILE_FORMAT_TS, "out.ts", "mpegts"},
    {FILE_FORMAT_AVI, "out.avi", "avi"},      {FILE_FORMAT_MOV, "out.mov", "mov"},
};

// Four seconds of the mixed output (four key frames) in every container, one after the other,
// each from its own encoder; every recording is stopped while frames flow and must come out
// finished.
TEST_F(RecordTest, FourSecondsInEveryContainerDecodeAsH264AndAac)
{
    constexpr double kSeconds = 4.0;
    SinkTone tone(kSink);
    const QString mic = sinkMicrophonePath(kSink);
    ASSERT_FALSE(mic.isEmpty()) << "the server's microphone is not listed";
    auto graph = startMixedGraph(QSize(640, 360), mic);
    ASSERT_TRUE(graph);
    StatusLog log(graph.get());
    for (const Container& container : kContainers) {
        if (!qEnvironmentVariableIsEmpty("LUMI_ONLY_FORMAT") && qgetenv("LUMI_ONLY_FORMAT").toInt() != container.format) {
            continue;
        }
        const QString path = m_dir.filePath(QString::fromLatin1(container.file));
        SCOPED_TRACE(path.toStdString());
        const int encoder = graph->addEncoder(h264AacProfile(QSize(640, 360)));
        ASSERT_GE(encoder, 0);
        VexaGstRecordParam param(container.format, path);
        const int sink = graph->addRecord(param, encoder);
        ASSERT_GE(sink, 0);
        // The output's bin exists from here on; it is fed once the attach is reported.
        RecordedVideo video(graph->pipeline(), sink, true);
        ASSERT_TRUE(video.valid());
        ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, sink) == 1; }, 30000));
        // Stopped while frames flow, once it holds four seconds of video (the graph's time: on a
        // loaded machine the graph may fall behind the wall clock).
        ASSERT_TRUE(waitEvents([&] { return video.seconds() >= kSeconds - 1.0 / 30; }, 60000));
        EXPECT_TRUE(graph->deleteSink(sink));
        EXPECT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, sink) == 1; }, 60000));
        // Its only output gone, the encoder comes apart and can be deleted, and the capture
        // branch goes with the last encoder.
        EXPECT_TRUE(waitEvents([&] { return graph->deleteEncoder(encoder); }, 10000));
        EXPECT_TRUE(waitEvents([&] { return graph->captureVideoTee() == nullptr; }, 10000));
        EXPECT_TRUE(graph->isGraphRunning());

        const ProbedFile probed = probeFile(path);
        ASSERT_TRUE(probed.ok);
        SCOPED_TRACE(probed.describe());
        EXPECT_TRUE(probed.formatName.contains(QLatin1String(container.ffprobeFormat)));
        EXPECT_EQ(probed.videoStreams, 1);
        EXPECT_EQ(probed.audioStreams, 1);
        EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probed.width, 640);
        EXPECT_EQ(probed.height, 360);
        EXPECT_NEAR(probed.frameRate, 30.0, 0.01);
        EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
        EXPECT_EQ(probed.sampleRate, 48000);
        EXPECT_EQ(probed.channels, 2);
        if (container.format == FILE_FORMAT_AVI) {
            // AVI keeps no times: its audio track is as long as its samples, which a loaded
            // machine's live audio can make a little longer or shorter than the pictures (by
            // more on the slower sanitizer machine: the margin stretches by the time scale).
            EXPECT_NEAR(probed.videoDuration, kSeconds, 0.2);
            EXPECT_NEAR(probed.audioDuration, kSeconds, 0.5 * timeScale());
        } else {
            EXPECT_NEAR(probed.duration, kSeconds, 0.2);
        }
        EXPECT_EQ(decodeErrors(path).toStdString(), std::string());
    }
}

// Two recordings on one encoder: built and connected once, the first stopped while the second
// goes on, and only the last one's end takes the encoder and the capture branch apart.
TEST_F(RecordTest, TwoRecordingsShareOneEncoderUntilTheLastEnds)
{
    auto graph = startMixedGraph();
    ASSERT_TRUE(graph);
    StatusLog log(graph.get());
    const int encoder = graph->addEncoder(h264AacProfile(QSize(640, 360)));
    ASSERT_GE(encoder, 0);
    const QString firstPath = m_dir.filePath(QStringLiteral("first.mkv"));
    const QString secondPath = m_dir.filePath(QStringLiteral("second.ts"));
    VexaGstRecordParam first(FILE_FORMAT_MKV, firstPath);
    VexaGstRecordParam second(FILE_FORMAT_TS, secondPath);
    const int a = graph->addRecord(first, encoder);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, a) == 1; }, 20000));
    QElapsedTimer firstAlive;
    firstAlive.start();
    GstElement* captureTee = graph->captureVideoTee();
    ASSERT_NE(captureTee, nullptr);
    const int b = graph->addRecord(second, encoder);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    // How much video the second has taken in: the graph's time, by which the recordings are
    // stopped (a loaded or slower machine's graph falls behind the wall clock).
    RecordedVideo secondTaken(graph->pipeline(), b, true);
    ASSERT_TRUE(secondTaken.valid());
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, b) == 1; }, 20000));
    QElapsedTimer secondAlive;
    secondAlive.start();
    // One encoder: the capture tee feeds it through one pad only.
    EXPECT_EQ(static_cast<int>(captureTee->numsrcpads), 1);
    // Both take audio: the audio fake sink is gone while they do.
    EXPECT_EQ(graph->audioSinkCount(), 2);
    EXPECT_TRUE(waitEvents([&] { return !graph->hasAudioFakeSink(); }, 5000));

    ASSERT_TRUE(waitEvents([&] { return secondTaken.seconds() >= 3.0; }, 60000));
    EXPECT_TRUE(graph->deleteSink(a));
    // A second request for an output under removal changes nothing.
    EXPECT_TRUE(graph->deleteSink(a));
    ASSERT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, a) == 1; }, 30000));
    // The output lived until its removal was reported (its file drains up to then).
    const double firstSeconds = firstAlive.elapsed() / 1000.0;
    EXPECT_FALSE(graph->deleteEncoder(encoder)) << "the second recording still uses it";
    EXPECT_EQ(graph->captureVideoTee(), captureTee);
    EXPECT_EQ(graph->audioSinkCount(), 1);

    ASSERT_TRUE(waitEvents([&] { return secondTaken.seconds() >= 6.0; }, 60000));
    EXPECT_TRUE(graph->deleteSink(b));
    ASSERT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, b) == 1; }, 30000));
    const double secondSeconds = secondAlive.elapsed() / 1000.0;
    EXPECT_TRUE(graph->deleteEncoder(encoder));
    EXPECT_FALSE(graph->deleteEncoder(encoder)) << "deleted once";
    EXPECT_TRUE(waitEvents([&] { return graph->captureVideoTee() == nullptr; }, 10000));
    EXPECT_EQ(graph->audioSinkCount(), 0);
    EXPECT_TRUE(graph->hasAudioFakeSink());
    EXPECT_FALSE(graph->deleteSink(a)) << "already removed";
    serveEvents(500);
    EXPECT_EQ(log.deletedCount(DELETE_SINK_OK, a), 1);
    EXPECT_EQ(log.deletedCount(DELETE_SINK_OK, b), 1);

    const ProbedFile one = probeFile(firstPath);
    const ProbedFile two = probeFile(secondPath);
    ASSERT_TRUE(one.ok);
    ASSERT_TRUE(two.ok);
    // About as long as each ran (the graph's time lags the wall clock on a loaded machine and
    // catches up again; a recording joining a running encoder also gets the frames already
    // inside it, more of them the busier the machine).
    EXPECT_GT(one.duration, 2.0);
    EXPECT_LT(one.duration, firstSeconds + 2.5);
    EXPECT_GT(two.duration, 4.0);
    EXPECT_LT(two.duration, secondSeconds + 2.5);
    // The second ran on without a gap while the first ended: about 30 frames a second of it.
    const int frames = countVideoFrames(secondPath);
    EXPECT_GE(frames, static_cast<int>(two.duration * 30 * 0.9));
    EXPECT_EQ(decodeErrors(firstPath).toStdString(), std::string());
    EXPECT_EQ(decodeErrors(secondPath).toStdString(), std::string());
    // The second joined the running encoder between two key frames: it starts with one.
    EXPECT_TRUE(startsWithKeyFrame(firstPath));
    EXPECT_TRUE(startsWithKeyFrame(secondPath));

    // The encoder, registered again, feeds a new recording with a new capture branch.
    const int encoder2 = graph->addEncoder(h264AacProfile(QSize(320, 180)));
    VexaGstRecordParam third(FILE_FORMAT_MP4, m_dir.filePath(QStringLiteral("third.mp4")));
    const int c = graph->addRecord(third, encoder2);
    ASSERT_GE(c, 0);
    RecordedVideo thirdTaken(graph->pipeline(), c, true);
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, c) == 1; }, 20000));
    ASSERT_TRUE(waitEvents([&] { return thirdTaken.seconds() >= 1.5; }, 60000));
    EXPECT_TRUE(graph->deleteSink(c));
    ASSERT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, c) == 1; }, 30000));
    const ProbedFile small = probeFile(m_dir.filePath(QStringLiteral("third.mp4")));
    EXPECT_EQ(small.width, 320);
    EXPECT_EQ(small.height, 180);
}

// The encoder's audio pauses (a microphone that stalls) while a recording runs, so that its
// muxer waits for audio with pictures piling up in its video input; a second recording joins
// the encoder then, and the audio comes back only after that. The join makes the video encoder
// ask its outputs about buffers (a query that waits in a queue until all before it has left);
// waiting behind the first recording's pictures, the encoder stopped for good: the pictures
// would leave with audio after them, and the audio, coming back later than the last picture
// that came in, waited for newer pictures. The second recording must get pictures, both
// recordings must end and both files must play. The encoder makes a key frame only every 100 s:
// the second recording gets its first picture only because its join asks for one.
TEST_F(RecordTest, ARecordingJoiningWhileTheAudioPausesGetsPicturesAndBothEnd)
{
    auto graph = startMixedGraph();
    ASSERT_TRUE(graph);
    StatusLog log(graph.get());
    const int encoder = graph->addEncoder(h264AacProfile(QSize(640, 360), 1000, 3000));
    ASSERT_GE(encoder, 0);
    const QString firstPath = m_dir.filePath(QStringLiteral("paused.mkv"));
    const QString secondPath = m_dir.filePath(QStringLiteral("joined.ts"));
    VexaGstRecordParam first(FILE_FORMAT_MKV, firstPath);
    const int a = graph->addRecord(first, encoder);
    ASSERT_GE(a, 0);
    RecordedVideo firstTaken(graph->pipeline(), a, true);
    ASSERT_TRUE(firstTaken.valid());
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, a) == 1; }, 20000));
    ASSERT_TRUE(waitEvents([&] { return firstTaken.seconds() >= 1.0; }, 60000));

    // The encoder's audio tee: the peer of the recording's audio input.
    GstPad* audioTeeInput = nullptr;
    {
        const QByteArray name = QStringLiteral("vexasink__%1").arg(a).toUtf8();
        GstElement* bin = gst_bin_get_by_name(GST_BIN(graph->pipeline()), name.constData());
        ASSERT_NE(bin, nullptr);
        GstPad* input = gst_element_get_static_pad(bin, "audio_sink");
        GstPad* teePad = input ? gst_pad_get_peer(input) : nullptr;
        GstElement* tee = teePad ? gst_pad_get_parent_element(teePad) : nullptr;
        audioTeeInput = tee ? gst_element_get_static_pad(tee, "sink") : nullptr;
        for (GstObject* object : {GST_OBJECT(tee), GST_OBJECT(teePad), GST_OBJECT(input), GST_OBJECT(bin)}) {
            if (object) {
                gst_object_unref(object);
            }
        }
    }
    ASSERT_NE(audioTeeInput, nullptr);
    std::atomic<bool> paused{true};
    const gulong pause = gst_pad_add_probe(
        audioTeeInput, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer held) {
            return static_cast<std::atomic<bool>*>(held)->load() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        &paused, nullptr);
    // Pictures pile up behind the muxer, which waits for audio.
    const double before = firstTaken.seconds();
    ASSERT_TRUE(waitEvents([&] { return firstTaken.seconds() >= before + 1.0; }, 60000));

    VexaGstRecordParam second(FILE_FORMAT_TS, secondPath);
    const int b = graph->addRecord(second, encoder);
    ASSERT_GE(b, 0);
    RecordedVideo secondTaken(graph->pipeline(), b, true);
    ASSERT_TRUE(secondTaken.valid());
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, b) == 1; }, 20000));
    // The audio comes back well after the join (later than any picture that came in by then).
    serveEvents(2000);
    paused = false;

    // The encoder goes on: the second recording gets pictures, the first gets newer ones.
    const double firstBeforeJoin = firstTaken.seconds();
    const bool joined = waitEvents([&] { return secondTaken.seconds() >= 1.0; }, 30000);
    EXPECT_TRUE(joined) << "the second recording got no pictures (the encoder stopped, or no key frame came)";
    EXPECT_TRUE(waitEvents([&] { return firstTaken.seconds() >= firstBeforeJoin + 1.0; }, 30000));
    gst_pad_remove_probe(audioTeeInput, pause);
    gst_object_unref(audioTeeInput);
    if (!joined) {
        // The graph's threads wait on each other: taking it down would hang the test program.
        (void)graph.release();
        return;
    }

    EXPECT_TRUE(graph->deleteSink(a));
    EXPECT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, a) == 1; }, 30000));
    EXPECT_TRUE(graph->deleteSink(b));
    EXPECT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, b) == 1; }, 30000));
    EXPECT_TRUE(waitEvents([&] { return graph->deleteEncoder(encoder); }, 10000));
    EXPECT_TRUE(graph->isGraphRunning());
    for (const QString& path : {firstPath, secondPath}) {
        SCOPED_TRACE(path.toStdString());
        const ProbedFile probed = probeFile(path);
        ASSERT_TRUE(probed.ok);
        SCOPED_TRACE(probed.describe());
        EXPECT_EQ(probed.videoStreams, 1);
        EXPECT_EQ(probed.audioStreams, 1);
        EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
        EXPECT_GT(probed.duration, 2.0);
        EXPECT_TRUE(startsWithKeyFrame(path));
        EXPECT_EQ(decodeErrors(path).toStdString(), std::string());
    }
}

// Recordings asked for just before their graph stops, the stop landing before, while or after
// the recording attaches (on the video's thread, at its next frame), many times: every stop
// returns, and no thread or descriptor of them stays behind.
TEST_F(RecordTest, RecordingsStoppedWithTheirGraphLeaveNoThreadOrDescriptor)
{
    const auto entries = [](const char* folder) {
        return static_cast<int>(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::System |
                                                                             QDir::Hidden | QDir::NoDotAndDotDot).size());
    };
    const auto settle = [] {
        serveEvents(100);
        g_thread_pool_stop_unused_threads();
        serveEvents(100);
    };
    const auto cycle = [&](int round) {
        auto graph = startMixedGraph(QSize(320, 180));
        ASSERT_TRUE(graph);
        const int encoder = graph->addEncoder(h264AacProfile(QSize(320, 180)));
        ASSERT_GE(encoder, 0);
        VexaGstRecordParam param(round % 2 ? FILE_FORMAT_MP4 : FILE_FORMAT_MKV,
                                 m_dir.filePath(QStringLiteral("stopped%1.%2").arg(round).arg(round % 2 ? "mp4" : "mkv")));
        ASSERT_GE(graph->addRecord(param, encoder), 0);
        QThread::usleep(static_cast<unsigned long>(round % 9) * 5000); // 0 to 40 ms: about one frame
        graph->stopGraph();
    };
    cycle(0); // the first one loads the plug-ins and starts the shared threads
    settle();
    const int threads = entries("/proc/self/task");
    const int descriptors = entries("/proc/self/fd");
    for (int round = 1; round <= 24; ++round) {
        SCOPED_TRACE(round);
        cycle(round);
    }
    settle();
    EXPECT_TRUE(waitEvents(
        [&] {
            g_thread_pool_stop_unused_threads();
            return entries("/proc/self/task") <= threads;
        },
        10000))
        << entries("/proc/self/task") << " threads, " << threads << " before";
    EXPECT_TRUE(waitEvents([&] { return entries("/proc/self/fd") <= descriptors; }, 10000))
        << entries("/proc/self/fd") << " descriptors, " << descriptors << " before";
}

// Requests the graph cannot honour are refused with -1 before anything joins the pipeline, and
// no status is reported for them.
TEST_F(RecordTest, BadRequestsAreRefusedBeforeAnythingIsAttached)
{
    auto graph = startMixedGraph();
    ASSERT_TRUE(graph);
    StatusLog log(graph.get());
    const int elements = elementCount(graph->pipeline());
    const int good = graph->addEncoder(h264AacProfile(QSize(640, 360)));
    auto profileWith = [](const std::function<void(Medora::Encoder::SoftwareH264EncodingProfile&)>& change) {
        Medora::Encoder::SoftwareH264EncodingProfile video;
        video.setResolution(QSize(640, 360));
        video.setFrameRate(VexaGstFrameRate(30, 1));
        change(video);
        Medora::Encoder::SoftwareAacEncodingProfile audio;
        VexaGstEncodingProfile profile;
        profile.addVideoProfile(&video);
        profile.addAudioProfile(&audio);
        return profile;
    };
    const int zeroBitrate = graph->addEncoder(profileWith([](auto& v) { v.setBitrate(0); }));
    const int oddSize = graph->addEncoder(profileWith([](auto& v) { v.setResolution(QSize(641, 360)); }));
    const int noSize = graph->addEncoder(profileWith([](auto& v) { v.setResolution(QSize(0, 0)); }));
    const int noRate = graph->addEncoder(profileWith([](auto& v) { v.setFrameRate(VexaGstFrameRate(0, 1)); }));
    // The hardware-only H.265 encoder: this machine's registry offers no hardware encoder.
    Medora::Encoder::VtencH265EncodingProfile hardware;
    Medora::Encoder::SoftwareAacEncodingProfile aac;
    VexaGstEncodingProfile hardwareProfile;
    hardwareProfile.addVideoProfile(&hardware);
    hardwareProfile.addAudioProfile(&aac);
    const int absent = graph->addEncoder(hardwareProfile);
    Medora::Encoder::OpusEncodingProfile opus;
    VexaGstEncodingProfile opusProfile = profileWith([](auto&) {});
    VexaGstEncodingProfile opusOnly;
    Medora::Encoder::SoftwareH264EncodingProfile plainVideo;
    opusOnly.addVideoProfile(&plainVideo);
    opusOnly.addAudioProfile(&opus);
    const int opusEncoder = graph->addEncoder(opusOnly);
    Medora::Encoder::AacEncodingProfile zeroAudio(AUDIO_ENCODER_SOFTWARE_AAC);
    zeroAudio.setBitrate(0);
    VexaGstEncodingProfile zeroAudioProfile;
    zeroAudioProfile.addVideoProfile(&plainVideo);
    zeroAudioProfile.addAudioProfile(&zeroAudio);
    const int zeroAudioEncoder = graph->addEncoder(zeroAudioProfile);

    const QString fine = m_dir.filePath(QStringLiteral("x.mkv"));
    struct Case {
        const char* what;
        FILE_FORMAT format;
        QString path;
        int encoder;
    };
    const Case cases[] = {
        {"folder that does not exist", FILE_FORMAT_MKV, m_dir.filePath(QStringLiteral("none/x.mkv")), good},
        {"folder without write permission", FILE_FORMAT_MKV, QStringLiteral("/proc/x.mkv"), good},
        {"a folder as the file", FILE_FORMAT_MKV, m_dir.path(), good},
        {"empty path", FILE_FORMAT_MKV, QString(), good},
        // Values past the last container that the type still holds (its enumerators 0..5 give
        // it the range 0..7); a value outside that range would be undefined, not a bad request.
        {"unknown container", static_cast<FILE_FORMAT>(6), fine, good},
        {"last value of the container type", static_cast<FILE_FORMAT>(7), fine, good},
        {"unknown encoder", FILE_FORMAT_MKV, fine, 999},
        {"bit rate 0", FILE_FORMAT_MKV, fine, zeroBitrate},
        {"audio bit rate 0", FILE_FORMAT_MKV, fine, zeroAudioEncoder},
        {"odd width", FILE_FORMAT_MKV, fine, oddSize},
        {"no size", FILE_FORMAT_MKV, fine, noSize},
        {"frame rate 0", FILE_FORMAT_MKV, fine, noRate},
        {"hardware encoder absent", FILE_FORMAT_MKV, fine, absent},
        {"opus outside mp4", FILE_FORMAT_MKV, fine, opusEncoder},
    };
    for (const Case& c : cases) {
        VexaGstRecordParam param(c.format, c.path);
        EXPECT_EQ(graph->addRecord(param, c.encoder), -1) << c.what;
    }
    serveEvents(1000);
    EXPECT_EQ(graph->captureVideoTee(), nullptr);
    EXPECT_EQ(elementCount(graph->pipeline()), elements);
    EXPECT_FALSE(QFileInfo::exists(fine));
    for (int id = 0; id < 20; ++id) {
        EXPECT_EQ(log.addedCount(ADD_SINK_OK, id) + log.addedCount(ADD_SINK_FAILED, id), 0);
    }
    // An empty profile is no encoder; a graph that is not running takes no recording.
    EXPECT_EQ(graph->addEncoder(VexaGstEncodingProfile()), -1);
    graph->stopGraph();
    VexaGstRecordParam param(FILE_FORMAT_MKV, fine);
    EXPECT_EQ(graph->addRecord(param, good), -1);
}

// A graph whose capture branch cannot hand out a video pad: the attach fails as a whole, the
// failed output is reported once, and nothing of it stays behind (the encoder has no output
// left and can be deleted; its elements leave the pipeline).
class NoVideoPadGraph : public RecordingGraph {
public:
    using RecordingGraph::RecordingGraph;

protected:
    GstPad* getVideoTeeSrcPad(VIDEO_FORMAT, bool) override { return nullptr; }
};

TEST_F(RecordTest, AnAttachWithoutVideoPadFailsAndLeavesNothing)
{
    auto graph = std::make_unique<NoVideoPadGraph>(QSize(320, 180), false);
    lumi::test::setBlackOpenGlOutput(*graph);
    ASSERT_TRUE(graph->runGraph());
    ASSERT_TRUE(waitEvents([&] { return graph->isGraphRunning(); }, 20000));
    StatusLog log(graph.get());
    const int baseline = elementCount(graph->pipeline());
    const int encoder = graph->addEncoder(h264AacProfile(QSize(320, 180)));
    VexaGstRecordParam param(FILE_FORMAT_MKV, m_dir.filePath(QStringLiteral("none.mkv")));
    const int sink = graph->addRecord(param, encoder);
    ASSERT_GE(sink, 0);
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_FAILED, sink) == 1; }, 20000));
    EXPECT_EQ(log.addedCount(ADD_SINK_OK, sink), 0);
    EXPECT_FALSE(graph->deleteSink(sink)) << "a failed output is not listed";
    EXPECT_EQ(graph->audioSinkCount(), 0);
    // The encoder built for the attempt comes apart again; then it can be deleted.
    EXPECT_TRUE(waitEvents([&] { return graph->deleteEncoder(encoder); }, 10000));
    EXPECT_TRUE(waitEvents(
        [&] { return elementCount(graph->pipeline()) == baseline; },
        10000));
    EXPECT_EQ(log.deletedCount(DELETE_SINK_OK, sink), 0);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("none.mkv")))) << "the failed attach leaves no file";
    EXPECT_TRUE(graph->isGraphRunning());
}


// A recording whose end of stream never reaches its file (its muxer or sink stopped passing it
// on) does not keep its removal waiting for ever: once its queues stop draining it is cut off
// and reported with status 1; the encoder then comes apart and the graph records on.
TEST_F(RecordTest, ARemovalWhoseEndNeverArrivesIsCutOffAndReported)
{
    auto graph = startMixedGraph(QSize(320, 180));
    ASSERT_TRUE(graph);
    StatusLog log(graph.get());
    const int encoder = graph->addEncoder(h264AacProfile(QSize(320, 180)));
    VexaGstRecordParam param(FILE_FORMAT_MKV, m_dir.filePath(QStringLiteral("endless.mkv")));
    const int sink = graph->addRecord(param, encoder);
    ASSERT_GE(sink, 0);
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, sink) == 1; }, 20000));

    // The file sink never sees the end of stream.
    const QByteArray name = QStringLiteral("vexasink__%1").arg(sink).toUtf8();
    GstElement* bin = gst_bin_get_by_name(GST_BIN(graph->pipeline()), name.constData());
    ASSERT_NE(bin, nullptr);
    GstPad* fileInput = nullptr;
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        fileInput = gst_element_get_static_pad(GST_ELEMENT(g_value_get_object(&item)), "sink");
        g_value_unset(&item);
    }
    gst_iterator_free(it);
    gst_object_unref(bin);
    ASSERT_NE(fileInput, nullptr);
    std::atomic<int> endsHeld{0};
    gst_pad_add_probe(
        fileInput, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer held) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) {
                return GST_PAD_PROBE_OK;
            }
            ++*static_cast<std::atomic<int>*>(held);
            return GST_PAD_PROBE_DROP;
        },
        &endsHeld, nullptr);
    gst_object_unref(fileInput);

    RecordedVideo taken(graph->pipeline(), sink, true);
    ASSERT_TRUE(waitEvents([&] { return taken.seconds() >= 1.0; }, 60000));
    ASSERT_TRUE(graph->deleteSink(sink));
    EXPECT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_FAILED, sink) == 1; }, 90000));
    EXPECT_EQ(endsHeld.load(), 1) << "the end of stream came to the file sink and was held there";
    EXPECT_EQ(log.deletedCount(DELETE_SINK_OK, sink), 0);
    EXPECT_FALSE(graph->deleteSink(sink)) << "the output is gone";
    EXPECT_TRUE(waitEvents([&] { return graph->deleteEncoder(encoder); }, 10000));
    EXPECT_TRUE(waitEvents([&] { return graph->captureVideoTee() == nullptr; }, 10000));
    EXPECT_TRUE(graph->isGraphRunning());

    // The graph records on, and that recording ends as usual.
    const int encoder2 = graph->addEncoder(h264AacProfile(QSize(320, 180)));
    VexaGstRecordParam next(FILE_FORMAT_MKV, m_dir.filePath(QStringLiteral("next.mkv")));
    const int sink2 = graph->addRecord(next, encoder2);
    ASSERT_GE(sink2, 0);
    RecordedVideo nextTaken(graph->pipeline(), sink2, true);
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, sink2) == 1; }, 20000));
    ASSERT_TRUE(waitEvents([&] { return nextTaken.seconds() >= 1.0; }, 60000));
    EXPECT_TRUE(graph->deleteSink(sink2));
    EXPECT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, sink2) == 1; }, 30000));
    const ProbedFile probed = probeFile(m_dir.filePath(QStringLiteral("next.mkv")));
    EXPECT_EQ(probed.videoCodec.toStdString(), "h264") << probed.describe();
    EXPECT_GT(probed.duration, 0.5) << probed.describe();
}

} // namespace
