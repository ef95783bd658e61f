// Capture cards that send an MPEG transport stream, in the picture-in-picture graph: test
// cameras of the KR22 kind whose streams are files the test makes with gst-launch-1.0 (a
// colour-bar picture in H.264 and a sine in AAC, muxed with mpegtsmux), sent live by the
// platform's stand-in device. What the graph mixes is read on its video and audio tees.
// Runs under xvfb-run (OpenGL mixer) with a private PulseAudio server for the monitor sinks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>
#include <atomic>
#include <cmath>
#include <functional>
#include <gst/audio/audio.h>
#include <memory>

#include "AttachAndWait.h"
#include "CameraTestMain.h"
#include "AudioTap.h"
#include "EngineFixtures.h"
#include "GraphOutputTap.h"
#include "MediaTestSupport.h"
#include "PipTestSupport.h"
#include "PulseAudioServer.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstPipGraph.h"
#include "VideoAudioCaptureSource.h"

namespace {

using lumi::test::OutputTap;
using lumi::test::countElements;
using lumi::test::waitEvents;

QTemporaryDir* g_fixtures = nullptr;

QString fixture(const char* name)
{
    return g_fixtures->filePath(QLatin1String(name));
}

bool launch(const QString& description)
{
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gst-launch-1.0 -q ") + description});
    return process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Twenty seconds of 640x480 colour bars at 30/1 in H.264, with a sine of that frequency (half
// scale, stereo, 48 kHz) in AAC unless it is 0.
bool makeStream(const QString& path, int frequency)
{
    QString description = QStringLiteral(
                              "videotestsrc num-buffers=600 pattern=smpte ! video/x-raw,format=I420,width=640,height=480,"
                              "framerate=30/1 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=30 ! "
                              "h264parse ! mpegtsmux name=m ! filesink location=%1")
                              .arg(path);
    if (frequency > 0) {
        description += QStringLiteral(" audiotestsrc num-buffers=938 samplesperbuffer=1024 wave=sine freq=%1 "
                                      "volume=0.5 ! audio/x-raw,rate=48000,channels=2 ! avenc_aac ! aacparse ! m.")
                           .arg(frequency);
    }
    return launch(description);
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool makeFixtures()
{
    if (!makeStream(fixture("tone1000.ts"), 1000) || !makeStream(fixture("tone1500.ts"), 1500)
        || !makeStream(fixture("video.ts"), 0)) {
        return false;
    }
    // The first quarter of a stream, cut inside a packet: about five seconds, then nothing.
    QFile whole(fixture("tone1000.ts"));
    if (!whole.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray all = whole.readAll();
    // Six MiB of noise: more than the codec parser's five seconds at the stand-in's pace.
    QByteArray noise(6 * 1024 * 1024, '\0');
    QRandomGenerator random(30);
    for (char& byte : noise) {
        byte = static_cast<char>(random.bounded(256));
    }
    return writeFile(fixture("truncated.ts"), all.left(all.size() / 4 + 100))
           && writeFile(fixture("noise.ts"), noise);
}

// The cards and the files they send (the card named "KR22 Unplugged" has none).
const char* const kCards[][2] = {
    {"KR22 Tone A", "tone1000.ts"}, {"KR22 Tone B", "tone1500.ts"}, {"KR22 Video Only", "video.ts"},
    {"KR22 Noise", "noise.ts"},     {"KR22 Truncated", "truncated.ts"},
};

QByteArray cameraEntries()
{
    QByteArray entries;
    int product = 0x5101;
    for (const auto& card : kCards) {
        entries += QByteArray(card[0]) + ":1234:" + QByteArray::number(product++, 16) + ":MPEGTS/640x480@30;";
    }
    return entries + "KR22 Unplugged:1234:5201:MPEGTS/640x480@30;Plain Camera:1234:5202:YUY2/640x480@30";
}

QByteArray streamEntries()
{
    QByteArray entries;
    for (const auto& card : kCards) {
        entries += QByteArray(card[0]) + "=" + fixture(card[1]).toUtf8() + ";";
    }
    return entries;
}

QString devicePath(const QString& name)
{
    return lumi::test::cameraNamed(name).getPath();
}

using CardGraph = lumi::test::PipGraphView;

// Creates a card in the Async form and waits for its creation status; -1 when none came.
struct Created {
    int id = -1;
    int status = -1;
    int reports = 0;
};
Created createCard(CardGraph& graph, const QString& name, VIDEO_FORMAT format = VIDEO_FORMAT_MPEGTS)
{
    Created created;
    auto reports = std::make_shared<QList<QPair<int, int>>>();
    const QMetaObject::Connection connection =
        QObject::connect(&graph, &VexaGstBaseGraph::createSourceStatus,
                         [reports](SOURCE_STATUS status, int id) { reports->append({static_cast<int>(status), id}); });
    created.id = graph.createVideoCaptureDeviceAsync(devicePath(name), QSize(640, 480), format,
                                                     VexaGstFrameRate(30, 1), VIDEO_DECODER_SOFTWARE,
                                                     QStringLiteral("default"), false);
    auto mine = [&] {
        int count = 0;
        for (const auto& report : *reports) {
            if (report.second == created.id) {
                created.status = report.first;
                ++count;
            }
        }
        return count;
    };
    if (created.id >= 0 && waitEvents([&] { return mine() > 0; }, 30000)) {
        // Reported once: nothing more comes a little later.
        QElapsedTimer settle;
        settle.start();
        waitEvents([&] { return settle.elapsed() > 500; }, 2000);
        created.reports = mine();
    }
    QObject::disconnect(connection);
    return created;
}

using lumi::test::AudioTap;
using lumi::test::amplitudeAt;

// The seven bars of videotestsrc's SMPTE picture across the top of a 640x480 frame, by which
// primaries are lit: grey-white, yellow, cyan, green, magenta, red, blue.
bool showsColourBars(const QImage& frame)
{
    static const bool lit[7][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
    if (frame.size() != QSize(640, 480)) {
        return false;
    }
    for (int bar = 0; bar < 7; ++bar) {
        const QColor c = QColor::fromRgba(frame.pixel((2 * bar + 1) * 640 / 14, 100));
        const int values[3] = {c.red(), c.green(), c.blue()};
        for (int i = 0; i < 3; ++i) {
            if (lit[bar][i] ? values[i] < 150 : values[i] > 70) {
                return false;
            }
        }
    }
    return true;
}

class TsCaptureTest : public lumi::test::PipGraphFixture<CardGraph> {
protected:
    TsCaptureTest() : PipGraphFixture(QSize(640, 480)) {}
    std::unique_ptr<CardGraph> makeCardGraph()
    {
        auto graph = makeGraph();
        graph->setAudioMixerOutputProperty(48000, 2);
        return graph;
    }
};

// What the codec parser reports for each kind of stream a card may send, once, and its
// codecs for the one stream the source takes.
TEST_F(TsCaptureTest, CodecParserReportsEachStreamOnce)
{
    auto graph = makeCardGraph();
    struct Case {
        const char* card;
        int status;
    };
    const Case cases[] = {
        {"KR22 Tone A", SOURCE_OK},
        {"KR22 Video Only", SOURCE_MEDIA_TYPE_NOT_ACCEPTED}, // H.264 alone
        {"KR22 Noise", SOURCE_DETECTION_FAILED},             // nothing found within the bound
        {"KR22 Unplugged", SOURCE_DETECTION_FAILED},         // the device cannot be opened
    };
    for (const Case& c : cases) {
        const Created created = createCard(*graph, QString::fromLatin1(c.card));
        ASSERT_GE(created.id, 0) << c.card;
        EXPECT_EQ(created.status, c.status) << c.card;
        EXPECT_EQ(created.reports, 1) << c.card;
        auto* card = dynamic_cast<VideoAudioCaptureSource*>(graph->findVideoSource(created.id));
        ASSERT_NE(card, nullptr) << c.card;
        EXPECT_TRUE(waitEvents([&] { return !card->isCodecParserRunning(); }, 5000)) << c.card;
        if (c.status == SOURCE_OK) {
            EXPECT_EQ(card->getVideoCodec(), MEDIA_CODEC_H264);
            EXPECT_EQ(card->getAudioCodec(), MEDIA_CODEC_AAC);
        }
        EXPECT_EQ(graph->getVideoAudioCaptureSourceSize(), 1) << c.card;
        EXPECT_TRUE(graph->deleteSource(created.id));
    }
    // A card is made in the Async form only.
    EXPECT_EQ(graph->createVideoCaptureDeviceSync(devicePath(QStringLiteral("KR22 Tone A")), QSize(640, 480),
                                                  VIDEO_FORMAT_MPEGTS, VexaGstFrameRate(30, 1), false, false,
                                                  VIDEO_DECODER_SOFTWARE, QString(), false),
              -1);
}

// A card attached to a running graph: its picture in the video mix, its tone in the audio mix
// with its level reported; detached, nothing of its branch stays and the graph runs on.
TEST_F(TsCaptureTest, PictureAndToneReachTheMixersAndLeaveWithTheCard)
{
    auto graph = makeCardGraph();
    ASSERT_TRUE(run(*graph));
    OutputTap video(graph->videoTee());
    AudioTap audio(graph->audioTee());
    const int mixerPadsBefore = graph->audioMixer()->numsinkpads;
    const int elementsBefore = lumi::test::elementCount(graph->pipeline());

    const Created created = createCard(*graph, QStringLiteral("KR22 Tone A"));
    ASSERT_EQ(created.status, SOURCE_OK);
    ASSERT_TRUE(graph->enableCalculatingAudioLevels(created.id, 0, true));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, created.id));
    EXPECT_EQ(graph->audioMixer()->numsinkpads, mixerPadsBefore + 1);

    EXPECT_TRUE(waitEvents([&] { return showsColourBars(video.lastFrame()); }, 30000));
    // The tone stands out in the mix; nothing is at a neighbouring frequency.
    bool heard = false;
    QVector<float> samples;
    waitEvents(
        [&] {
            samples = audio.collect(9600, 30000);
            heard = amplitudeAt(samples, 1000) > 0.3;
            return heard;
        },
        30000);
    EXPECT_TRUE(heard);
    EXPECT_LT(amplitudeAt(samples, 1500), 0.05);
    // Half-scale sine: about -9 dB on both channels.
    QList<double> levels;
    EXPECT_TRUE(waitEvents(
        [&] { return graph->getAudioLevels(created.id, 0, levels) && levels.size() == 2 && levels.first() > -15.0; },
        30000));
    for (double level : levels) {
        EXPECT_NEAR(level, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 3.0);
    }

    ASSERT_TRUE(graph->removeSourceFromGraphSync(created.id));
    EXPECT_EQ(graph->audioMixer()->numsinkpads, mixerPadsBefore);
    EXPECT_EQ(lumi::test::elementCount(graph->pipeline()), elementsBefore);
    for (const char* factory : {"tsdemux", "h264parse", "avdec_h264", "aacparse", "avdec_aac", "level"}) {
        EXPECT_EQ(countElements(graph->pipeline(), factory), 0) << factory;
    }
    samples = audio.collect(9600, 30000);
    EXPECT_LT(amplitudeAt(samples, 1000), 0.05);
    const int frames = video.frames();
    EXPECT_TRUE(waitEvents([&] { return video.frames() > frames + 10; }, 30000));

    // Attached again, the same card shows again.
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, created.id));
    EXPECT_TRUE(waitEvents([&] { return showsColourBars(video.lastFrame()); }, 30000));
    ASSERT_TRUE(graph->removeSourceFromGraphSync(created.id));
    EXPECT_EQ(lumi::test::elementCount(graph->pipeline()), elementsBefore);
    graph->stopGraph();
}

// Cards attached before the graph runs all bring their audio, also behind a camera that has
// none.
TEST_F(TsCaptureTest, EveryCardAttachedBeforeTheRunIsMixed)
{
    auto graph = makeCardGraph();
    const int camera = graph->createVideoCaptureDeviceSync(devicePath(QStringLiteral("Plain Camera")), QSize(640, 480),
                                                           VIDEO_FORMAT_YUY2, VexaGstFrameRate(30, 1), false, false,
                                                           VIDEO_DECODER_SOFTWARE, QString(), false);
    ASSERT_GE(camera, 0);
    const Created first = createCard(*graph, QStringLiteral("KR22 Tone A"));
    const Created second = createCard(*graph, QStringLiteral("KR22 Tone B"));
    ASSERT_EQ(first.status, SOURCE_OK);
    ASSERT_EQ(second.status, SOURCE_OK);
    for (int id : {camera, first.id, second.id}) {
        ASSERT_TRUE(graph->addSourceToGraphSync(id));
    }
    ASSERT_TRUE(run(*graph));
    AudioTap audio(graph->audioTee());
    bool both = false;
    waitEvents(
        [&] {
            const QVector<float> samples = audio.collect(9600, 30000);
            both = amplitudeAt(samples, 1000) > 0.3 && amplitudeAt(samples, 1500) > 0.3;
            return both;
        },
        30000);
    EXPECT_TRUE(both);
    graph->stopGraph();
}

// A card whose stream stops (cut mid-way) is reported as a stopped device; the graph runs on
// and the card leaves cleanly.
TEST_F(TsCaptureTest, AStreamThatStopsIsAStoppedDevice)
{
    auto graph = makeCardGraph();
    ASSERT_TRUE(run(*graph));
    OutputTap video(graph->videoTee());
    const int elementsBefore = lumi::test::elementCount(graph->pipeline());
    const Created created = createCard(*graph, QStringLiteral("KR22 Truncated"));
    ASSERT_EQ(created.status, SOURCE_OK);
    std::atomic<int> stopped{-1};
    QObject::connect(graph.get(), &VexaGstBaseGraph::sourceStopped, [&](int id) { stopped = id; });
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, created.id));
    EXPECT_TRUE(waitEvents([&] { return stopped.load() == created.id; }, 60000));
    const int frames = video.frames();
    EXPECT_TRUE(waitEvents([&] { return video.frames() > frames + 10; }, 30000));
    ASSERT_TRUE(graph->removeSourceFromGraphSync(created.id));
    EXPECT_EQ(lumi::test::elementCount(graph->pipeline()), elementsBefore);
    graph->stopGraph();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir fixtures;
    g_fixtures = &fixtures;
    if (!fixtures.isValid() || !makeFixtures()) {
        fprintf(stderr, "the transport stream fixtures could not be made\n");
        return 1;
    }
    qputenv("LUMISCOPE_TEST_CAMERA_STREAMS", streamEntries());
    lumi::test::PulseAudioServer pulse;
    if (!pulse.start({QStringLiteral("lumi_spk:2")})) {
        fprintf(stderr, "the private PulseAudio server did not start\n");
        return 1;
    }
    return lumi::test::runWithTestCameras(argc, argv, cameraEntries());
}
