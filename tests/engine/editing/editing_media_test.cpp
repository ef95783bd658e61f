// The editing graph's pictures and files: a timeline of two generated films (3 s and 2 s, the
// second mirrored) previewed in a widget, sought and captured, played to its end, rendered to
// MP4 and read back with ffprobe and ffmpeg, a render cancelled, and refused requests that
// leave the timeline and a running preview alone. GL under xvfb-run; a private PulseAudio
// server takes the preview's sound.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <atomic>

#include "EditingTestSupport.h"
#include "EngineTestSupport.h"
#include "GlibLoopBarrier.h"
#include "LogCapture.h"
#include "PulseAudioEnvironment.h"
#include "RecordTestSupport.h"
#include "VexaGstEditingGraph.h"
#include "VexaGstRenderer.h"

using namespace lumi::test;

namespace {

const auto* const g_pulse =
    ::testing::AddGlobalTestEnvironment(new PulseAudioEnvironment({QStringLiteral("lumi_edit:2")}));

// The frame of the timeline at a time: film a (codes 0 to 29) from 0 to 3 s, film b (codes 30
// to 49) mirrored from 3 to 5 s.
struct Expected {
    int code;
    bool mirrored;
};
Expected frameAt(int ms)
{
    if (ms < 3000) {
        return {ms / 100, false};
    }
    return {30 + (ms - 3000) / 100, true};
}

// Checks a picture of the timeline against the frame expected at that time: the code colour
// on one half and white on the other, across the whole picture height.
void expectFrame(const QImage& image, int ms)
{
    ASSERT_FALSE(image.isNull());
    const Expected expected = frameAt(ms);
    const int w = image.width();
    const int codeX = expected.mirrored ? w * 3 / 4 : w / 4;
    const int whiteX = expected.mirrored ? w / 4 : w * 3 / 4;
    for (const int y : {image.height() / 4, image.height() / 2, image.height() * 3 / 4}) {
        int distance = 0;
        EXPECT_EQ(nearestCode(image.pixel(codeX, y), &distance), expected.code) << "at " << ms << " ms, row " << y;
        EXPECT_LT(distance, 45) << "at " << ms << " ms, row " << y;
        EXPECT_TRUE(isWhite(image.pixel(whiteX, y))) << "at " << ms << " ms, row " << y;
    }
}

class EditingMediaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureEngine();
        dir = new QTemporaryDir();
        // LUMI_KEEP_RENDERS keeps the films, snapshots and renders for a look at them.
        dir->setAutoRemove(qEnvironmentVariableIsEmpty("LUMI_KEEP_RENDERS"));
        ASSERT_TRUE(writeFilm(dir->filePath(QStringLiteral("a.mp4")), 30, 0));
        ASSERT_TRUE(writeFilm(dir->filePath(QStringLiteral("b.mp4")), 20, 30));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        widget.resize(320, 240);
        widget.setAttribute(Qt::WA_NativeWindow);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        const int a = graph.loadFilm(dir->filePath(QStringLiteral("a.mp4")));
        const int b = graph.loadFilm(dir->filePath(QStringLiteral("b.mp4")));
        ASSERT_TRUE(waitEvents(
            [&] { return recorder.loadStatus(a) == LOAD_FILM_OK && recorder.loadStatus(b) == LOAD_FILM_OK; }, 30000));
        const int clipA = graph.createClip(a, 0, 3000);
        const int clipB = graph.createClip(b, 0, 2000);
        ASSERT_TRUE(graph.addClipToTimeline(clipA, 0));
        ASSERT_TRUE(graph.addClipToTimeline(clipB, 3000));
        VexaGstFlipEffect mirror;
        mirror.flipMode = 1;
        QList<VexaGstEditingEffect*> effects{&mirror};
        ASSERT_TRUE(graph.setFilmEffects(b, effects));
        ASSERT_EQ(graph.getTimelineDuration(), 5000);
    }
    void TearDown() override
    {
        graph.stop();
        VexaGstLog::flush();
    }

    bool startPreview(bool play)
    {
        const int before = recorder.previews.size();
        return graph.preview(play) && waitEvents([&] { return recorder.previews.size() > before; }, 30000)
               && recorder.previews.last() == PREVIEW_TIMELINE_OK;
    }

    // The shown picture, once the pipeline stands at the time.
    QImage snapshotAt(int ms, const QString& name)
    {
        graph.seek(ms);
        waitEvents([&] { return std::abs(graph.getPosition() - ms) <= 1; }, 10000);
        const QString file = dir->filePath(name);
        QFile::remove(file);
        if (!graph.takeSnapshot(320, 240, IMAGE_FORMAT_PNG, file)) {
            return QImage();
        }
        return QImage(file);
    }

    static inline QTemporaryDir* dir = nullptr;
    QWidget widget;
    VexaGstEditingGraph graph;
    EditingRecorder recorder{&graph};
};

VexaGstEncodingProfile renderProfile(bool withAudio = true, VIDEO_ENCODER encoder = VIDEO_ENCODER_SOFTWARE_H264)
{
    VexaGstEncodingProfile profile;
    Medora::Encoder::SoftwareH264EncodingProfile softwareVideo;
    Medora::Encoder::PassThroughVideoEncodingProfile passThrough;
    Medora::Encoder::VideoEncodingProfile& video =
        encoder == VIDEO_ENCODER_PASSTHROUGH ? static_cast<Medora::Encoder::VideoEncodingProfile&>(passThrough) : softwareVideo;
    video.setResolution(QSize(320, 240));
    video.setFrameRate(VexaGstFrameRate(30, 1));
    video.setBitrate(1500);
    video.setKeyFrameInterval(30);
    profile.addVideoProfile(&video);
    if (withAudio) {
        Medora::Encoder::SoftwareAacEncodingProfile audio;
        audio.setBitrate(128000);
        profile.addAudioProfile(&audio);
    }
    return profile;
}

// The frame of a file at a time, decoded by ffmpeg (RGB, the file's own size).
QImage decodeFrame(const QString& path, int ms, QSize size)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                                            QString::number(ms / 1000.0, 'f', 3), QStringLiteral("-i"), path,
                                            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                            QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                            QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000)) {
        return QImage();
    }
    const QByteArray data = ffmpeg.readAllStandardOutput();
    if (data.size() != size.width() * size.height() * 3) {
        return QImage();
    }
    return QImage(reinterpret_cast<const uchar*>(data.constData()), size.width(), size.height(), size.width() * 3,
                  QImage::Format_RGB888)
        .copy();
}

TEST_F(EditingMediaTest, PausedPreviewShowsTheTimelineAtEverySoughtTime)
{
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(graph.setVideoRenderer(&renderer));
    ASSERT_TRUE(startPreview(false));
    // Paused at the start, and it stays there: a little real time passes in which a preview
    // that played on would have moved.
    QTest::qWait(300);
    EXPECT_EQ(graph.getPosition(), 0);
    expectFrame(snapshotAt(0, QStringLiteral("at0.png")), 0);
    // Times inside both films, the mirrored one included, out of order.
    for (const int ms : {3550, 1250, 4850, 2950, 3050}) {
        SCOPED_TRACE(ms);
        const QImage image = snapshotAt(ms, QStringLiteral("at%1.png").arg(ms));
        EXPECT_EQ(image.size(), QSize(320, 240));
        expectFrame(image, ms);
    }
    // A JPEG of another size.
    const QString jpeg = dir->filePath(QStringLiteral("small.jpg"));
    ASSERT_TRUE(graph.takeSnapshot(160, 120, IMAGE_FORMAT_JPEG, jpeg));
    const QImage small(jpeg);
    EXPECT_EQ(small.size(), QSize(160, 120));
    expectFrame(small, 3050);

    // Played from there, the preview ends once.
    ASSERT_TRUE(graph.play());
    ASSERT_TRUE(waitEvents([&] { return recorder.playCompleted.load() == 1; }, 60000));
    // A second end would come from the bus watch on the engine's loop: once the loop has
    // handled all it had, it has come or never will.
    ASSERT_TRUE(lumi::test::engineLoopDrained());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.playCompleted.load(), 1);
    graph.stop();
    EXPECT_EQ(graph.getPosition(), 0);
    EXPECT_FALSE(graph.takeSnapshot(320, 240, IMAGE_FORMAT_PNG, dir->filePath(QStringLiteral("none.png"))));
    // A second preview builds a new timeline.
    ASSERT_TRUE(startPreview(false));
    expectFrame(snapshotAt(4250, QStringLiteral("again.png")), 4250);
}

TEST_F(EditingMediaTest, PlayingPreviewStartsFromTheBeginningAndRunsToTheEnd)
{
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(graph.setVideoRenderer(&renderer));
    ASSERT_TRUE(startPreview(true));
    // Sought back to the start on readiness, it is playing: the position moves on.
    // About 500 ms after the seek to the start (a loaded machine may take longer).
    const int first = graph.getPosition();
    EXPECT_LT(first, 4000);
    ASSERT_TRUE(waitEvents([&] { return graph.getPosition() > first + 300; }, 20000));
    ASSERT_TRUE(waitEvents([&] { return recorder.playCompleted.load() == 1; }, 60000));
    EXPECT_EQ(recorder.previews, QList<int>{PREVIEW_TIMELINE_OK});
}

// The start's outcome goes out on the starting thread with the graph's mutex released: a
// receiver there may use the graph (under the mutex it would hang, which CTest's time-out
// reports), and the preview still becomes ready.
TEST_F(EditingMediaTest, AReceiverOfThePreviewStartMayUseTheGraphOnTheStartingThread)
{
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(graph.setVideoRenderer(&renderer));
    std::atomic<int> positionAsked{-2};
    QObject receiver;
    QObject::connect(
        &graph, &VexaGstEditingGraph::previewReady, &receiver, [&] { positionAsked = graph.getPosition(); },
        Qt::DirectConnection);
    ASSERT_TRUE(startPreview(false));
    EXPECT_GE(positionAsked.load(), 0);
}

TEST_F(EditingMediaTest, RefusedPreviewsAndSnapshotsLeaveThingsAsTheyWere)
{
    {
        LogCapture log;
        EXPECT_FALSE(graph.preview(true));
        const QStringList errors = log.texts(QStringLiteral("ERROR"), QStringLiteral("EditingGraph"));
        EXPECT_EQ(errors, (QStringList{QStringLiteral("Video renderer not set"), QStringLiteral("Failed to create video sink")}));
    }
    EXPECT_FALSE(graph.setVideoRenderer(nullptr));
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(graph.setVideoRenderer(&renderer));
    ASSERT_TRUE(startPreview(false));
    {
        LogCapture log;
        EXPECT_FALSE(graph.takeSnapshot(320, 240, IMAGE_FORMAT_BMP, dir->filePath(QStringLiteral("x.bmp"))));
        EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("EditingGraph")),
                  QStringList{QStringLiteral("image format[3] is not supported")});
    }
    // While previewing: a second preview, a render and timeline removals are refused, and the
    // preview goes on showing the timeline.
    const QString busy = QStringLiteral("Wait for the graph to stop before performing the operation");
    LogCapture log;
    EXPECT_FALSE(graph.preview(true));
    VexaGstEncodingProfile profile = renderProfile();
    VexaGstRecordParam param(FILE_FORMAT_MP4, dir->filePath(QStringLiteral("never.mp4")));
    EXPECT_FALSE(graph.save(profile, param));
    EXPECT_FALSE(graph.removeClipFromTimeline(0));
    EXPECT_FALSE(graph.deleteClip(1));
    EXPECT_FALSE(graph.removeFilm(0));
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("EditingGraph")), (QStringList{busy, busy, busy, busy, busy}));
    EXPECT_FALSE(QFile::exists(param.getOutputPath()));
    EXPECT_EQ(graph.getTimelineDuration(), 5000);
    expectFrame(snapshotAt(3750, QStringLiteral("still.png")), 3750);
}

TEST_F(EditingMediaTest, RenderToMp4HoldsTheTimelineWithRisingProgress)
{
    const QString path = dir->filePath(QStringLiteral("out.mp4"));
    QFile::remove(path);
    VexaGstEncodingProfile profile = renderProfile();
    VexaGstRecordParam param(FILE_FORMAT_MP4, path);
    ASSERT_TRUE(graph.save(profile, param));
    QList<int> progress;
    ASSERT_TRUE(waitEvents(
        [&] {
            progress << graph.getProgress();
            return recorder.saveCompleted.load() > 0 || recorder.saveFailed.load() > 0;
        },
        240000));
    EXPECT_EQ(recorder.saveFailed.load(), 0);
    EXPECT_EQ(recorder.saveCompleted.load(), 1);
    EXPECT_EQ(graph.getProgress(), 100);
    // Rising, never falling, and 100 only at the end.
    ASSERT_FALSE(progress.isEmpty());
    const int firstFull = progress.indexOf(100);
    for (int i = 1; i < progress.size(); ++i) {
        EXPECT_LE(progress[i - 1], progress[i]);
    }
    EXPECT_TRUE(firstFull < 0 || progress.count(100) == progress.size() - firstFull);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int v) { return v > 0 && v < 100; }));
    graph.stop();
    EXPECT_EQ(graph.getProgress(), 100);
    ASSERT_TRUE(QFile::exists(path));

    const ProbedFile probed = probeFile(path);
    ASSERT_TRUE(probed.ok);
    SCOPED_TRACE(probed.describe());
    EXPECT_TRUE(probed.formatName.contains(QLatin1String("mp4")));
    EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(probed.width, 320);
    EXPECT_EQ(probed.height, 240);
    EXPECT_NEAR(probed.videoDuration, 5.0, 0.2);
    EXPECT_NEAR(probed.audioDuration, 5.0, 0.2);
    // The pictures are the timeline's, the mirrored film included. The 30 fps output repeats
    // each 10 fps film frame; an output frame between two film frames shows one or the other
    // (now and then the next one, up to two output frames before it begins), so
    // the frames looked at are output frames that begin together with a film frame. ffmpeg
    // takes the first frame at or after the time asked for: 5 ms before it.
    for (const int ms : {400, 2600, 3300, 4700}) {
        SCOPED_TRACE(ms);
        expectFrame(decodeFrame(path, ms - 5, QSize(320, 240)), ms);
    }
}

TEST_F(EditingMediaTest, CancelledRenderLeavesNoFile)
{
    const QString path = dir->filePath(QStringLiteral("cancelled.mp4"));
    QFile::remove(path);
    VexaGstEncodingProfile profile = renderProfile();
    VexaGstRecordParam param(FILE_FORMAT_MP4, path);
    ASSERT_TRUE(graph.save(profile, param));
    ASSERT_TRUE(waitEvents([&] { return QFile::exists(path) || recorder.saveCompleted.load() > 0; }, 60000));
    graph.stop();
    // The stop has taken the bus watch away and the output with it; a report already on its
    // way on the engine's loop is through once the loop has handled all it had.
    ASSERT_TRUE(lumi::test::engineLoopDrained());
    QCoreApplication::processEvents();
    // Unless the render managed to finish before the stop, nothing is left of it.
    if (recorder.saveCompleted.load() == 0) {
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_LT(graph.getProgress(), 100);
    }
    EXPECT_EQ(recorder.saveFailed.load(), 0);
    // The graph is free for the next render.
    ASSERT_TRUE(graph.save(profile, param));
    ASSERT_TRUE(waitEvents([&] { return recorder.saveCompleted.load() > 0; }, 240000));
}

// A render whose writes fail (a full device) is reported failed, never completed, and what
// it wrote to is left alone.
TEST_F(EditingMediaTest, FailedRenderIsReportedAndNotCompleted)
{
    VexaGstEncodingProfile profile = renderProfile();
    VexaGstRecordParam param(FILE_FORMAT_MKV, QStringLiteral("/dev/full"));
    ASSERT_TRUE(graph.save(profile, param));
    ASSERT_TRUE(
        waitEvents([&] { return recorder.saveFailed.load() > 0 || recorder.saveCompleted.load() > 0; }, 240000));
    // Any further report would come from the bus watch on the engine's loop.
    ASSERT_TRUE(lumi::test::engineLoopDrained());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.saveFailed.load(), 1);
    EXPECT_EQ(recorder.saveCompleted.load(), 0);
    EXPECT_LT(graph.getProgress(), 100);
    graph.stop();
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
    // The graph is free again.
    VexaGstRecordParam next(FILE_FORMAT_MKV, dir->filePath(QStringLiteral("next.mkv")));
    EXPECT_TRUE(graph.save(profile, next));
}

TEST_F(EditingMediaTest, RefusedRendersLeaveNoFileAndTheGraphFree)
{
    struct Case {
        const char* name;
        VexaGstEncodingProfile profile;
        FILE_FORMAT format;
        QString path;
        QStringList errors;
    };
    const QString out = dir->filePath(QStringLiteral("refused.mp4"));
    QFile::remove(out);
    const QString noFolder = dir->filePath(QStringLiteral("no-such-folder/out.mp4"));
    Case cases[] = {
        {"no audio profile", renderProfile(false), FILE_FORMAT_MP4, out, {QStringLiteral("Invalid encoding parameters")}},
        {"pass-through video", renderProfile(true, VIDEO_ENCODER_PASSTHROUGH), FILE_FORMAT_MP4, out,
         {QStringLiteral("Failed to create video profile")}},
        {"unknown format", renderProfile(), static_cast<FILE_FORMAT>(9), out,
         {QStringLiteral("Does not support recording format 9")}},
        {"missing folder", renderProfile(), FILE_FORMAT_MP4, noFolder,
         {QStringLiteral("Output file cannot be written [path: %1]").arg(noFolder)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        VexaGstRecordParam param(c.format, c.path);
        EXPECT_FALSE(graph.save(c.profile, param));
        EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("EditingGraph")), c.errors);
        EXPECT_FALSE(QFile::exists(c.path));
    }
    EXPECT_EQ(graph.getTimelineDuration(), 5000);
    // Nothing was left running: a render starts.
    VexaGstEncodingProfile profile = renderProfile();
    VexaGstRecordParam param(FILE_FORMAT_MKV, dir->filePath(QStringLiteral("after.mkv")));
    ASSERT_TRUE(graph.save(profile, param));
    ASSERT_TRUE(waitEvents([&] { return recorder.saveCompleted.load() > 0; }, 240000));
    const ProbedFile probed = probeFile(param.getOutputPath());
    EXPECT_NEAR(probed.duration, 5.0, 0.2) << probed.describe();
}

} // namespace
