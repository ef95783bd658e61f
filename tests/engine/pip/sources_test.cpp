// The source framework and the test-pattern, image and text sources, each built into a
// pipeline of the test's own (no graph): branch shape, what reaches the output, checks and
// failures. GL sources need the X server of xvfb-run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include "BinElements.h"
#include "CaptureSource.h"
#include "EngineTestSupport.h"
#include "EventWait.h"
#include "GlibLoopBarrier.h"
#include "GraphHelper.h"
#include "MediaTypeParser.h"
#include "TextSource.h"
#include "VexaGstImageSource.h"
#include "VideoTestSource.h"

namespace {

// Non-decoding multiple-output source over a live test source: the framework builds its tee
// and the fake-sink branch.
class TeeSource : public Source {
public:
    explicit TeeSource(SOURCE_TYPE type = SOURCE_TYPE_VIDEO_TEST) : Source(7, type, true, false) {}
    GstElement* fakeQueue() const { return m_fakeQueue; }

protected:
    bool onCreateGraph(GstElement** last) override
    {
        m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, "videotestsrc", nullptr);
        g_object_set(m_sourceElement, "is-live", TRUE, nullptr);
        *last = m_sourceElement;
        return true;
    }
};

// Capture source whose capture element is a non-live test source of 25 frames per second.
class DropSource : public CaptureSource {
public:
    DropSource() : CaptureSource(1, SOURCE_TYPE_VIDEO_CAPTURE, false, true) {}

protected:
    bool onCreateGraph(GstElement** last) override
    {
        m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, "videotestsrc", nullptr);
        g_object_set(m_sourceElement, "num-buffers", 40, nullptr);
        ElementDescriptor caps(QStringLiteral("capsfilter"));
        caps.addProperty(QStringLiteral("caps"), "video/x-raw, width=64, height=48, framerate=25/1");
        m_captureCapsFilter = GraphHelper::addElementToPipeline(m_pipeline, caps);
        gst_element_link(m_sourceElement, m_captureCapsFilter);
        *last = m_captureCapsFilter;
        return true;
    }
    bool onDecodeSource(GstElement* element) override
    {
        m_decodeOutputElement = element;
        return true;
    }
};

int childCount(GstElement* bin)
{
    return static_cast<int>(GST_BIN(bin)->numchildren);
}

// Waits until the predicate holds, spinning the Qt event loop; false on time-out.
template <typename Pred>
bool waitFor(Pred pred, int timeoutMs)
{
    return lumi::test::waitEvents(pred, timeoutMs);
}

// An appsink behind a source's output element, with gldownload when the output is in GL memory.
GstElement* attachAppSink(GstElement* pipeline, GstElement* output, bool gl)
{
    GstElement* last = output;
    if (gl) {
        GstElement* download = GraphHelper::addElementToPipeline(pipeline, "gldownload", nullptr);
        gst_element_link(last, download);
        last = download;
    }
    GstElement* convert = GraphHelper::addElementToPipeline(pipeline, "videoconvert", nullptr);
    GstElement* sink = GraphHelper::addElementToPipeline(pipeline, "appsink", nullptr);
    GstCaps* caps = gst_caps_from_string("video/x-raw, format=RGBA");
    g_object_set(sink, "caps", caps, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    gst_element_link_many(last, convert, sink, nullptr);
    return sink;
}

struct Pixel {
    int r = -1, g = -1, b = -1, a = -1;
};

Pixel pixelAt(GstSample* sample, int x, int y)
{
    Pixel p;
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        return p;
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        return p;
    }
    const auto* row = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0))
                      + y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    p = {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
    gst_video_frame_unmap(&frame);
    return p;
}

class SourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lumi::test::startEngineTestProcess("engine_sources_test");
    }
    void SetUp() override { m_pipeline = gst_pipeline_new(nullptr); }
    void TearDown() override
    {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    GstElement* m_pipeline = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Framework

TEST_F(SourcesTest, TeeSourceFeedsItsFakeBranchUntilAConsumerComesAndRemovesCleanly)
{
    const int before = childCount(m_pipeline);
    TeeSource source;
    ASSERT_TRUE(source.createGraph(m_pipeline));
    ASSERT_NE(source.getSourceTeeElement(), nullptr);
    ASSERT_NE(source.fakeQueue(), nullptr);
    // source, tee, queue, fakesink
    EXPECT_EQ(childCount(m_pipeline), before + 4);

    // The fake branch carries data before anything else takes the tee.
    std::atomic<int> buffers{0};
    GstPad* pad = gst_element_get_static_pad(source.fakeQueue(), "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                      [](GstPad*, GstPadProbeInfo*, gpointer d) {
                          ++*static_cast<std::atomic<int>*>(d);
                          return GST_PAD_PROBE_OK;
                      },
                      &buffers, nullptr);
    gst_object_unref(pad);
    ASSERT_NE(gst_element_set_state(m_pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    EXPECT_TRUE(waitFor([&] { return buffers.load() >= 3; }, 5000));

    // Two consumers, one leaves: the fake branch stays away; the last leaves: it is back.
    EXPECT_TRUE(source.addSourceSink());
    EXPECT_TRUE(waitFor([&] { return source.fakeQueue() == nullptr; }, 5000));
    EXPECT_FALSE(source.addSourceSink()); // no fake branch left to remove, still counted
    EXPECT_TRUE(source.removeSourceSink());
    EXPECT_EQ(source.fakeQueue(), nullptr);
    EXPECT_TRUE(source.removeSourceSink());
    EXPECT_NE(source.fakeQueue(), nullptr);

    EXPECT_TRUE(source.removeGraph(m_pipeline));
    EXPECT_EQ(childCount(m_pipeline), before);
    EXPECT_EQ(source.getSourceTeeElement(), nullptr);
}

TEST_F(SourcesTest, MediaKindsGetNoTeeFromCreateGraph)
{
    TeeSource film(SOURCE_TYPE_FILM);
    ASSERT_TRUE(film.createGraph(m_pipeline));
    EXPECT_EQ(film.getSourceTeeElement(), nullptr);
    EXPECT_EQ(childCount(m_pipeline), 1);
}

TEST_F(SourcesTest, StartUpDropPassesTheEleventhBufferAtOrAfterTheThreshold)
{
    DropSource source;
    ASSERT_TRUE(source.createGraph(m_pipeline));
    GstElement* sink = GraphHelper::addElementToPipeline(m_pipeline, "fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    ASSERT_TRUE(gst_element_link(source.getDecodeOutputElement(), sink));
    const quint64 threshold = 500000000ULL;
    ASSERT_TRUE(source.dropData(source.getDecodeOutputElement(), threshold, 10));

    QList<quint64> passed;
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                      [](GstPad*, GstPadProbeInfo* info, gpointer d) {
                          static_cast<QList<quint64>*>(d)->append(GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
                          return GST_PAD_PROBE_OK;
                      },
                      &passed, nullptr);
    gst_object_unref(pad);
    ASSERT_TRUE(lumi::test::runToEos(m_pipeline));
    ASSERT_FALSE(passed.isEmpty());
    // 40 ms frames: 0.50 s is frame 12; ten more are dropped, frame 23 (0.92 s) passes first.
    EXPECT_EQ(passed.first(), 920000000ULL);
    EXPECT_EQ(passed.size(), 40 - 23);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

// ---------------------------------------------------------------------------------------------
// Test pattern source

TEST_F(SourcesTest, TestPatternDefaultsAndTheCapsOfItsTemplate)
{
    VideoTestSource source(3);
    EXPECT_EQ(source.getType(), SOURCE_TYPE_VIDEO_TEST);
    ASSERT_TRUE(source.createGraph(m_pipeline));
    const VexaGstSourceInfo info = source.getSourceInfo();
    EXPECT_EQ(info.getSize(), QSize(720, 480));
    EXPECT_EQ(info.getFrameRateN(), 30);
    EXPECT_EQ(info.getVideoFormat(), VIDEO_FORMAT_RGBA);
    GstCaps* caps = nullptr;
    g_object_get(source.getDecodeOutputElement(), "caps", &caps, nullptr);
    GstCaps* expected = gst_caps_from_string(
        "video/x-raw(memory:GLMemory), format=RGBA, width=720, height=480, framerate=30/1");
    EXPECT_TRUE(gst_caps_is_equal(caps, expected));
    gst_caps_unref(caps);
    gst_caps_unref(expected);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
    EXPECT_EQ(childCount(m_pipeline), 0);

    VideoTestSource big(4);
    big.setProperty(VIDEO_PATTERN_BLUE, QSize(1280, 720), VexaGstFrameRate(60, 1));
    ASSERT_TRUE(big.createGraph(m_pipeline));
    g_object_get(big.getDecodeOutputElement(), "caps", &caps, nullptr);
    expected = gst_caps_from_string(
        "video/x-raw(memory:GLMemory), format=RGBA, width=1280, height=720, framerate=60/1");
    EXPECT_TRUE(gst_caps_is_equal(caps, expected));
    gst_caps_unref(caps);
    gst_caps_unref(expected);
}

// The pattern the caller asks for is the picture that comes out.
TEST_F(SourcesTest, TestPatternDrawsTheRequestedPattern)
{
    struct Case {
        VIDEO_PATTERN pattern;
        Pixel expected;
    };
    for (const Case& c : {Case{VIDEO_PATTERN_RED, {255, 0, 0, 255}}, Case{VIDEO_PATTERN_GREEN, {0, 255, 0, 255}},
                          Case{VIDEO_PATTERN_WHITE, {255, 255, 255, 255}}}) {
        GstElement* pipeline = gst_pipeline_new(nullptr);
        VideoTestSource source(5);
        source.setProperty(c.pattern, QSize(64, 48), VexaGstFrameRate(30, 1));
        ASSERT_TRUE(source.createGraph(pipeline));
        GstElement* sink = attachAppSink(pipeline, source.getDecodeOutputElement(), true);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
        ASSERT_NE(sample, nullptr) << "pattern " << c.pattern;
        const Pixel p = pixelAt(sample, 32, 24);
        EXPECT_NEAR(p.r, c.expected.r, 2) << "pattern " << c.pattern;
        EXPECT_NEAR(p.g, c.expected.g, 2) << "pattern " << c.pattern;
        EXPECT_NEAR(p.b, c.expected.b, 2) << "pattern " << c.pattern;
        gst_sample_unref(sample);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

// ---------------------------------------------------------------------------------------------
// Image source

struct CheckResult {
    QSemaphore done;
    std::atomic<int> status{-1};
    std::atomic<int> reports{0};
};

void onCheck(SOURCE_STATUS status, Source*, void* data)
{
    auto* r = static_cast<CheckResult*>(data);
    r->status = status;
    ++r->reports;
    r->done.release();
}

int checkImage(VexaGstImageSource& source, const QString& path)
{
    CheckResult result;
    source.setImage(path, onCheck, &result);
    if (!result.done.tryAcquire(1, lumi::test::scaledMs(30000))) {
        return -100;
    }
    // A second report would be queued on the engine's loop like the first: once the loop has
    // handled all it had, it has come or never will.
    EXPECT_TRUE(lumi::test::engineLoopDrained());
    EXPECT_EQ(result.reports.load(), 1);
    return result.status.load();
}

class ImageSourceTest : public SourcesTest {
protected:
    void SetUp() override
    {
        SourcesTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(ImageSourceTest, PngIsCheckedSizedAndRepeatedAtTheGraphRate)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    ASSERT_TRUE(image.save(path("red.png")));

    VexaGstImageSource source(2, false, true);
    EXPECT_EQ(checkImage(source, path("red.png")), SOURCE_OK);
    EXPECT_TRUE(source.getParsingResult());
    EXPECT_EQ(source.getMediaFormat(), MEDIA_FORMAT_PNG);
    EXPECT_EQ(source.getSourceInfo().getSize(), QSize(320, 240));

    source.setProperty(VexaGstFrameRate(30, 1));
    ASSERT_TRUE(source.createGraph(m_pipeline));
    EXPECT_EQ(source.getSourceInfo().getVideoFormat(), VIDEO_FORMAT_RGBA);
    EXPECT_EQ(source.getDecodeOutputElement(), source.getSourceElement());
    GstElement* sink = attachAppSink(m_pipeline, source.getDecodeOutputElement(), false);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
    ASSERT_NE(sample, nullptr);
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), 320);
    EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), 30);
    const Pixel p = pixelAt(sample, 160, 120);
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 30);
    EXPECT_EQ(p.b, 40);
    gst_sample_unref(sample);
    // The picture is repeated: further frames keep coming one frame period apart.
    GstSample* next = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND);
    ASSERT_NE(next, nullptr);
    gst_sample_unref(next);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

TEST_F(ImageSourceTest, JpegAndBmpPickTheirDecoders)
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path("a.jpg")));
    ASSERT_TRUE(image.save(path("a.bmp")));
    for (const auto& c : {std::make_pair("a.jpg", "jpegdec"), std::make_pair("a.bmp", "gdkpixbufdec")}) {
        VexaGstImageSource source(1, false, true);
        ASSERT_EQ(checkImage(source, path(c.first)), SOURCE_OK) << c.first;
        EXPECT_EQ(source.getSourceInfo().getSize(), QSize(64, 32)) << c.first;
        ASSERT_TRUE(source.createGraph(m_pipeline));
        EXPECT_GT(lumi::test::countElements(source.getSourceElement(), c.second), 0) << c.first;
        source.removeGraph(m_pipeline);
    }
}

// Every check ends in exactly one report, failures included.
TEST_F(ImageSourceTest, FailedChecksReportTheirStatusOnce)
{
    // A sound file: its type is found, but it is not a picture.
    QFile wav(path("tone.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    const QByteArray samples(1600, '\0');
    QByteArray header = QByteArrayLiteral("RIFF");
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    header += le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000)
              + le16(2) + le16(16) + "data" + le32(samples.size());
    wav.write(header + samples);
    wav.close();
    // A PNG signature followed by garbage: the type is found, the picture cannot be decoded.
    QFile broken(path("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(4096, 'x'));
    broken.close();

    struct Case {
        const char* file;
        int status;
    };
    for (const Case& c : {Case{"missing.png", SOURCE_FILE_MISSING}, Case{"tone.wav", SOURCE_MEDIA_TYPE_NOT_ACCEPTED},
                          Case{"broken.png", SOURCE_DETECTION_FAILED}}) {
        VexaGstImageSource source(1, false, true);
        EXPECT_EQ(checkImage(source, path(c.file)), c.status) << c.file;
        EXPECT_FALSE(source.getParsingResult()) << c.file;
    }
}

// Counts GLib criticals (GStreamer's failed assertions among them) of every domain while
// alive.
struct CriticalCounter {
    CriticalCounter() { previous = g_log_set_default_handler(&CriticalCounter::handle, this); }
    ~CriticalCounter() { g_log_set_default_handler(previous, nullptr); }
    static void handle(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data)
    {
        auto* self = static_cast<CriticalCounter*>(data);
        if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
            ++self->count;
            std::lock_guard<std::mutex> lock(self->mutex);
            if (self->first.empty()) {
                self->first = std::string(domain ? domain : "") + ": " + (message ? message : "");
            }
        }
        g_log_default_handler(domain, level, message, nullptr);
    }
    GLogFunc previous = nullptr;
    std::atomic<int> count{0};
    std::mutex mutex;
    std::string first;
};

// The size check of a picture ends before its check pipeline is stopped: a bitmap, which its
// decoder turns into a frame only at the end of the stream, never meets a pipeline torn down
// under it.
TEST_F(ImageSourceTest, RepeatedBitmapChecksRaiseNoCriticals)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 250));
    ASSERT_TRUE(image.save(path("many.bmp")));
    CriticalCounter criticals;
    for (int i = 0; i < 40; ++i) {
        VexaGstImageSource source(1, false, true);
        ASSERT_EQ(checkImage(source, path("many.bmp")), SOURCE_OK) << "run " << i;
        EXPECT_EQ(source.getSourceInfo().getSize(), QSize(640, 480));
    }
    EXPECT_EQ(criticals.count.load(), 0) << criticals.first;
}

// Pictures above the pixel limit are refused by the check; one at the limit passes.
TEST_F(ImageSourceTest, PicturesAboveThePixelLimitAreRefused)
{
    const qint64 limit = VexaGstImageSource::kMaxImagePixels;
    EXPECT_EQ(limit, 50LL * 1000 * 1000);
    struct Case {
        const char* file;
        int width, height;
        int status;
    };
    // A one-bit PNG stays small on disk whatever its size in pixels.
    for (const Case& c : {Case{"limit.png", 25000, 2000, SOURCE_OK}, Case{"over.png", 25000, 2001, SOURCE_DETECTION_FAILED}}) {
        QImage image(c.width, c.height, QImage::Format_Mono);
        image.fill(0);
        ASSERT_TRUE(image.save(path(c.file))) << c.file;
        VexaGstImageSource source(1, false, true);
        EXPECT_EQ(checkImage(source, path(c.file)), c.status) << c.file;
        EXPECT_EQ(source.getParsingResult(), c.status == SOURCE_OK) << c.file;
    }
}

// Checks leave nothing behind: neither a finished one nor one whose source is deleted while it
// runs (a camera that comes back while its no-device picture is still being checked), which
// stops where it is without a report afterwards. Each check pipeline holds descriptors (its
// bus's wake-up pair), so one left behind shows in the process's descriptor count.
TEST_F(ImageSourceTest, ChecksLeaveNothingBehindEvenWhenTheSourceGoesMidway)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    ASSERT_TRUE(image.save(path("gone.png")));
    const auto descriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
    };
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    // One full check first: plug-ins, GStreamer's own threads and pools are in place.
    {
        VexaGstImageSource source(1, false, true);
        ASSERT_EQ(checkImage(source, path("gone.png")), SOURCE_OK);
    }
    // A short pause before counting, for what the first check lets go of late. It decides no
    // outcome: a count taken too early is only higher; the counts after are waited for.
    QThread::msleep(200);
    const int descriptorsBefore = descriptors();
    const int threadsBefore = threads();
    for (int i = 0; i < 15; ++i) {
        VexaGstImageSource source(1, false, true);
        ASSERT_EQ(checkImage(source, path("gone.png")), SOURCE_OK);
    }
    struct Late {
        std::atomic<bool> deleted{false};
        std::atomic<int> reports{0};
    } late;
    const auto onLateCheck = [](SOURCE_STATUS, Source*, void* data) {
        auto* l = static_cast<Late*>(data);
        if (l->deleted.load()) {
            ++l->reports;
        }
    };
    // From at once to about the length of a whole check, so that each stage (type finding,
    // its worker, the size probe, the report queued on the main loop) is hit.
    for (const int delayUs : {0, 200, 1000, 3000, 8000, 20000}) {
        for (int i = 0; i < 15; ++i) {
            auto source = std::make_unique<VexaGstImageSource>(1, false, true);
            late.deleted = false;
            source->setImage(path("gone.png"), onLateCheck, &late);
            QThread::usleep(delayUs);
            source.reset();
            late.deleted = true;
            // A late report would come through the engine's loop (the report is queued there).
            EXPECT_TRUE(lumi::test::engineLoopDrained());
            EXPECT_EQ(late.reports.load(), 0) << "a report after the deletion, " << delayUs << " us";
        }
    }
    QElapsedTimer clock;
    clock.start();
    while ((descriptors() > descriptorsBefore || threads() > threadsBefore) && clock.elapsed() < lumi::test::scaledMs(30000)) {
        QThread::msleep(50);
    }
    EXPECT_LE(descriptors(), descriptorsBefore);
    EXPECT_LE(threads(), threadsBefore);
}

TEST_F(ImageSourceTest, WithoutACallbackTheResultComesBySignal)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(path("w.png")));
    VexaGstImageSource source(9, false, true);
    int status = -1;
    Source* reported = nullptr;
    QObject::connect(&source, qOverload<Source*, SOURCE_STATUS>(&VexaGstImageSource::finishParsingMediaType),
                     [&](Source* s, SOURCE_STATUS st) {
                         reported = s;
                         status = st;
                     });
    source.setImage(path("w.png"));
    EXPECT_TRUE(waitFor([&] { return status != -1; }, 10000));
    EXPECT_EQ(status, SOURCE_OK);
    EXPECT_EQ(reported, &source);
}

// ---------------------------------------------------------------------------------------------
// Text source

TEST(TextSourceTables, FontDescriptionAndAlignmentValues)
{
    VexaGstTextParam p;
    EXPECT_EQ(TextSource::fontDescription(p), QStringLiteral("Sans  32"));
    p.bold = true;
    EXPECT_EQ(TextSource::fontDescription(p), QStringLiteral("Sans  Bold 32"));
    p.italic = true;
    EXPECT_EQ(TextSource::fontDescription(p), QStringLiteral("Sans  Bold Italic 32"));
    const int h[][2] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}};
    for (const auto& row : h) {
        EXPECT_EQ(TextSource::horizontalAlignmentValue(row[0]), row[1]);
    }
    const int v[][2] = {{0, 2}, {1, 4}, {2, 1}, {9, 2}};
    for (const auto& row : v) {
        EXPECT_EQ(TextSource::verticalAlignmentValue(row[0]), row[1]);
    }
}

class TextSourceTest : public SourcesTest {
protected:
    // A marquee of 640 x 100 at 30/1, built and played until the overlay has measured its text.
    std::unique_ptr<TextSource> playMarquee(int direction)
    {
        auto source = std::make_unique<TextSource>(4, true, VexaGstFrameRate(30, 1), false, true);
        VexaGstTextParam text;
        text.text = QStringLiteral("Marquee");
        source->setTextParam(text);
        VexaGstMarqueeParam marquee;
        marquee.direction = direction;
        marquee.pixelPerSecond = 100;
        source->setMarqueeParam(marquee);
        VexaGstOverlayParam overlay;
        overlay.width = 640;
        overlay.height = 100;
        source->setOverlayParam(overlay);
        EXPECT_TRUE(source->createGraph(m_pipeline));
        m_sink = attachAppSink(m_pipeline, source->getDecodeOutputElement(), false);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), 10 * GST_SECOND);
        EXPECT_NE(sample, nullptr);
        if (sample) {
            gst_sample_unref(sample);
        }
        m_overlay = findOverlay(source->getSourceElement());
        return source;
    }
    static GstElement* findOverlay(GstElement* bin)
    {
        GstElement* found = nullptr;
        GstIterator* it = gst_bin_iterate_elements(GST_BIN(bin));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* e = GST_ELEMENT(g_value_get_object(&item));
            if (g_strcmp0(GST_OBJECT_NAME(gst_element_get_factory(e)), "textoverlay") == 0) {
                found = e;
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return found;
    }
    int property(const char* name)
    {
        int value = 0;
        g_object_get(m_overlay, name, &value, nullptr);
        return value;
    }
    GstElement* m_sink = nullptr;
    GstElement* m_overlay = nullptr;
};

TEST_F(TextSourceTest, MarqueeStepsTruncateTowardZeroAndStartOverAfterAPass)
{
    auto source = playMarquee(0);
    ASSERT_NE(m_overlay, nullptr);
    EXPECT_EQ(source->getSourceInfo().getSize(), QSize(640, 100));
    const int width = property("text-width");
    ASSERT_GT(width, 0);
    VexaGstFrameRate rate(30, 1);
    // 100 px/s at 30 fps: travel 0, 3.33, 6.67, 10 -> positions truncated toward zero.
    const int expected[] = {-width, static_cast<int>(100.0 / 30 - width), static_cast<int>(200.0 / 30 - width),
                            10 - width};
    for (int position : expected) {
        source->move(rate);
        EXPECT_EQ(property("deltax"), position);
    }
    // The pass ends once the text has left by the right edge: that step changes nothing.
    int step = 4;
    bool ended = false;
    for (; step < 2000 && !ended; ++step) {
        g_object_set(m_overlay, "deltax", 12345, nullptr);
        source->move(rate);
        ended = property("deltax") == 12345;
    }
    ASSERT_TRUE(ended);
    const int endStep = step - 1;
    EXPECT_GE(static_cast<int>(endStep * 100.0 / 30 - width), 640);
    EXPECT_LT(static_cast<int>((endStep - 1) * 100.0 / 30 - width), 640);
    // The step after the end starts a new pass at minus the text width.
    source->move(rate);
    EXPECT_EQ(property("deltax"), -width);
}

// Disabled: it crashed once in a loaded CI run (not reproduced alone); to be found before it returns.
TEST_F(TextSourceTest, DISABLED_RightToLeftStartsAtTheCanvasWidthAndVerticalAlignmentChangesAlone)
{
    auto source = playMarquee(1);
    ASSERT_NE(m_overlay, nullptr);
    VexaGstFrameRate rate(30, 1);
    source->move(rate);
    EXPECT_EQ(property("deltax"), 640);
    source->move(rate);
    EXPECT_EQ(property("deltax"), 636);
    source->move(rate);
    EXPECT_EQ(property("deltax"), 633);

    VexaGstTextParam changed = source->getTextParam();
    g_object_set(m_overlay, "halignment", 2, nullptr); // a value the update must not touch
    changed.verticalAlignment = VexaGstTextParam::ALIGN_MIDDLE;
    source->setTextParam(changed);
    EXPECT_EQ(property("valignment"), 4);
    EXPECT_EQ(property("halignment"), 2);

    EXPECT_TRUE(source->removeGraph(m_pipeline));
    source->move(rate); // no overlay any more: nothing happens
}

} // namespace
