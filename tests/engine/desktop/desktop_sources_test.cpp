// The painted-text, window, screen and widget sources: each built into a pipeline of the test's
// own and read at its output, and the screen source mixed into a running picture-in-picture
// graph. Real windows of a small X client on the test's X server (xvfb-run, 1920 x 1080).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <malloc.h>
#include <optional>

#include "BlackOpenGlOutput.h"
#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "EventWait.h"
#include "GraphHelper.h"
#include "GraphOutputTap.h"
#include "QWidgetSource.h"
#include "ScreenCaptureSource.h"
#include "TextSource2.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "WindowCaptureSource.h"
#include "XTestWindow.h"

namespace {

template <typename Pred>
bool waitFor(Pred pred, int timeoutMs)
{
    return lumi::test::waitEvents(pred, timeoutMs, {20, 10});
}

// Runs a picture-in-picture graph drawn with OpenGL on a black background at 30 frames a
// second; false when it does not run within the time.
template <typename Graph>
bool runOnBlack(Graph& graph, int timeoutMs)
{
    lumi::test::setBlackOpenGlOutput(graph);
    return graph.runGraph() && waitFor([&] { return graph.isGraphRunning(); }, timeoutMs);
}

// A frame copied out of its sample, with its video info.
struct Frame {
    GstVideoInfo info;
    std::vector<uint8_t> bytes;
    explicit Frame(GstSample* sample)
    {
        gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        bytes.assign(map.data, map.data + map.size);
        gst_buffer_unmap(buffer, &map);
    }
    int stride() const
    {
        // Rows as the producer packed them: the bytes over the height.
        return info.height > 0 ? static_cast<int>(bytes.size() / static_cast<size_t>(info.height)) : 0;
    }
    const uint8_t* at(int x, int y, int bytesPerPixel) const
    {
        return bytes.data() + static_cast<size_t>(y) * stride() + static_cast<size_t>(x) * bytesPerPixel;
    }
};

// The frame's pixel format and size.
void expectFormatAndSize(const Frame& frame, GstVideoFormat format, int width, int height)
{
    EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&frame.info), format);
    EXPECT_EQ(frame.info.width, width);
    EXPECT_EQ(frame.info.height, height);
}

class DesktopSources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "engine_desktop_sources_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_NO_GLIB", "1");
        mallopt(M_ARENA_MAX, 1);
        if (!QCoreApplication::instance()) {
            static QApplication app(argc, argv);
        }
        lumi::test::ensureEngine();
    }
    void SetUp() override { m_pipeline = gst_pipeline_new(nullptr); }
    void TearDown() override
    {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        VexaGstLog::flush();
    }

    // An appsink after the source's output element; the pipeline plays.
    GstElement* tapAndPlay(Source& source)
    {
        GstElement* sink = GraphHelper::addElementToPipeline(m_pipeline, "appsink", nullptr);
        g_object_set(sink, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
        EXPECT_TRUE(gst_element_link(source.getDecodeOutputElement(), sink));
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        return sink;
    }

    // The next sample, with the Qt event loop turning while waiting.
    static GstSample* pull(GstElement* sink, int timeoutMs = 10000)
    {
        GstSample* sample = nullptr;
        waitFor(
            [&] {
                sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_MSECOND);
                return sample != nullptr;
            },
            timeoutMs);
        return sample;
    }
    // The next frame, with the Qt event loop turning while waiting; none when none came.
    static std::optional<Frame> pullFrame(GstElement* sink)
    {
        GstSample* sample = pull(sink);
        if (!sample) {
            return std::nullopt;
        }
        Frame frame(sample);
        gst_sample_unref(sample);
        return frame;
    }

    GstElement* m_pipeline = nullptr;
};

// --- Painted text ---------------------------------------------------------------------------

TEST(TextSource2Period, PushPeriodOfTheFrameRate)
{
    const struct {
        int n, d, us;
    } cases[] = {{30, 1, 33333}, {30000, 1001, 33366}, {60, 1, 16666}, {0, 1, 0}, {25, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TextSource2::pushPeriodUs(VexaGstFrameRate(c.n, c.d)), c.us) << c.n << "/" << c.d;
    }
}

TEST_F(DesktopSources, PaintedTextIsCentredOnATransparentCanvas)
{
    TextSource2 source(5, VexaGstFrameRate(30, 1), false, true);
    source.setGraphParam(QSize(1920, 1080), VIDEO_OUTPUT_OPENGL);
    VexaGstOverlayParam overlay;
    overlay.width = 200;
    overlay.height = 100;
    source.setOverlayParam(overlay);
    VexaGstTextParam text;
    text.text = QStringLiteral("X");
    text.size = 64;
    text.bold = true;
    text.textColor = 0x00FF0000; // alpha byte 0: still opaque red
    text.horizontalAlignment = VexaGstTextParam::ALIGN_CENTER;
    text.verticalAlignment = VexaGstTextParam::ALIGN_MIDDLE;
    source.setTextParam(text);
    ASSERT_TRUE(source.createGraph(m_pipeline));
    GstElement* sink = tapAndPlay(source);

    const std::optional<Frame> frame = pullFrame(sink);
    ASSERT_TRUE(frame);
    expectFormatAndSize(*frame, GST_VIDEO_FORMAT_RGBA, 200, 100);
    EXPECT_EQ(frame->info.fps_n, 30);
    ASSERT_EQ(frame->bytes.size(), 200U * 100U * 4U);
    // Corners fully transparent; the opaque pixels red, their centre at the canvas centre.
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99)}) {
        EXPECT_EQ(frame->at(corner.x(), corner.y(), 4)[3], 0) << corner.x() << "," << corner.y();
    }
    long sumX = 0, sumY = 0, count = 0, notRed = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint8_t* p = frame->at(x, y, 4);
            if (p[3] == 255) {
                sumX += x;
                sumY += y;
                ++count;
                notRed += (p[0] != 255 || p[1] != 0 || p[2] != 0) ? 1 : 0;
            }
        }
    }
    ASSERT_GT(count, 100);
    EXPECT_EQ(notRed, 0);
    EXPECT_NEAR(static_cast<double>(sumX) / count, 99.5, 4.0);
    EXPECT_NEAR(static_cast<double>(sumY) / count, 49.5, 6.0);

    // A new parameter repaints: blue text from the next frames on.
    text.textColor = 0xFF0000FF;
    source.setTextParam(text);
    bool blue = false;
    for (int i = 0; i < 30 && !blue; ++i) {
        const std::optional<Frame> f = pullFrame(sink);
        ASSERT_TRUE(f);
        for (size_t o = 0; o + 3 < f->bytes.size() && !blue; o += 4) {
            blue = f->bytes[o + 3] == 255 && f->bytes[o] == 0 && f->bytes[o + 2] == 255;
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

// A graph that falls behind (here an output nobody reads for a while) must not make the
// caption pile up frames: they would cost memory without end, and a new text or size would
// only reach the graph after every frame queued before it.
TEST_F(DesktopSources, PaintedTextQueuesNoBacklogBehindAStalledOutputAndShowsANewSizeSoon)
{
    TextSource2 source(6, VexaGstFrameRate(30, 1), false, true);
    source.setGraphParam(QSize(1920, 1080), VIDEO_OUTPUT_OPENGL);
    VexaGstOverlayParam overlay;
    overlay.width = 320;
    overlay.height = 180;
    source.setOverlayParam(overlay);
    VexaGstTextParam text;
    text.text = QStringLiteral("No camera");
    text.size = 20;
    source.setTextParam(text);
    ASSERT_TRUE(source.createGraph(m_pipeline));
    GstElement* appsrc = source.getDecodeOutputElement();
    ASSERT_NE(appsrc, nullptr);
    GstElement* sink = GraphHelper::addElementToPipeline(m_pipeline, "appsink", nullptr);
    // One frame held and none dropped: while the test does not pull, the output stalls.
    g_object_set(sink, "sync", FALSE, "max-buffers", 1, "drop", FALSE, nullptr);
    ASSERT_TRUE(gst_element_link(appsrc, sink));
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    GstSample* first = pull(sink);
    ASSERT_NE(first, nullptr);
    gst_sample_unref(first);

    // Stalled for a while (the worker pushes about 45 frames meanwhile): the caption's queue
    // stays as short as it was.
    auto queued = [&] {
        guint64 level = 0;
        g_object_get(appsrc, "current-level-buffers", &level, nullptr);
        return level;
    };
    guint64 highest = 0;
    waitFor(
        [&] {
            highest = std::max(highest, queued());
            return false;
        },
        1500);
    EXPECT_LE(highest, 2U);

    // A new size arrives after the few frames already on their way, not after a backlog.
    overlay.width = 160;
    overlay.height = 90;
    source.setOverlayParam(overlay);
    int pulled = 0;
    bool resized = false;
    while (!resized && pulled < 60) {
        const std::optional<Frame> frame = pullFrame(sink);
        ASSERT_TRUE(frame);
        ++pulled;
        resized = frame->info.width == 160 && frame->info.height == 90;
    }
    EXPECT_TRUE(resized);
    EXPECT_LE(pulled, 5);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

// --- Window capture -------------------------------------------------------------------------

TEST_F(DesktopSources, WindowSourceCapturesTheWindowAndFollowsItsSize)
{
    XTestWindow window(100, 100, 64, 48, 0xFF0000, "Capture – fenêtre", "LumiTest");
    ASSERT_TRUE(window.ok());
    VexaGstWindow which;
    which.owner = QStringLiteral("LumiTest");
    which.name = QStringLiteral("Capture – fenêtre"); // passed on as UTF-8
    WindowCaptureSource source(3, which, 20);
    std::atomic<int> changes{0};
    QObject::connect(&source, &WindowCaptureSource::windowSizeChanged, &source, [&](Source*) { ++changes; },
                     Qt::DirectConnection);
    ASSERT_TRUE(source.createGraph(m_pipeline));
    EXPECT_EQ(source.getSourceInfo().getSize(), QSize(64, 48));
    GstElement* sink = tapAndPlay(source);
    const std::optional<Frame> frame = pullFrame(sink);
    ASSERT_TRUE(frame);
    expectFormatAndSize(*frame, GST_VIDEO_FORMAT_RGB, 64, 48);
    const uint8_t* centre = frame->at(32, 24, 3);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 0);

    ASSERT_TRUE(window.resize(80, 60));
    EXPECT_TRUE(waitFor([&] { return changes.load() > 0; }, 30000));
    // Real time passes on purpose: a second report of the same change would come in it (the
    // branch's frames stop at the new size, so there is nothing to count instead).
    QThread::msleep(300);
    EXPECT_EQ(changes.load(), 1);
    EXPECT_EQ(source.getSourceInfo().getSize(), QSize(80, 60));
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

TEST_F(DesktopSources, ClosedWindowEndsItsBranchWithEndOfStream)
{
    auto window = std::make_unique<XTestWindow>(100, 100, 32, 32, 0x00FF00, "Closing", "LumiTest");
    VexaGstWindow which;
    which.owner = QStringLiteral("LumiTest");
    which.name = QStringLiteral("Closing");
    WindowCaptureSource source(9, which, 20);
    ASSERT_TRUE(source.createGraph(m_pipeline));
    GstElement* sink = tapAndPlay(source);
    g_object_set(sink, "wait-on-eos", FALSE, nullptr);
    GstSample* sample = pull(sink);
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
    window.reset();
    GstBus* bus = gst_element_get_bus(m_pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_EOS);
    gst_message_unref(msg);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

TEST_F(DesktopSources, MissingWindowRefusesTheBuild)
{
    VexaGstWindow which;
    which.owner = QStringLiteral("LumiTest");
    which.name = QStringLiteral("No such window");
    WindowCaptureSource source(4, which, 40);
    EXPECT_FALSE(source.createGraph(m_pipeline));
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

// --- Screen capture -------------------------------------------------------------------------

TEST(ScreenCaptureSizes, DisplaysBeyond1920x1080AreScaledDown)
{
    const struct {
        QSize display, captured;
    } cases[] = {
        {{3840, 2160}, {1920, 1080}}, {{2560, 1600}, {1920, 1200}}, {{1080, 1920}, {607, 1080}},
        {{1920, 1080}, {1920, 1080}}, {{1280, 720}, {1280, 720}},   {{1920, 1200}, {1920, 1200}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenCaptureSource::scaledSize(c.display), c.captured)
            << c.display.width() << "x" << c.display.height();
    }
}

TEST_F(DesktopSources, ScreenSourceListsAndCapturesTheDisplay)
{
    QList<VexaGstScreen> screens;
    ASSERT_TRUE(ScreenCaptureSource::getScreens(screens));
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_EQ(screens[0].id, 0);
    EXPECT_EQ(screens[0].name, QStringLiteral("0"));
    EXPECT_EQ(screens[0].width, 1920);
    EXPECT_EQ(screens[0].height, 1080);

    XTestWindow marker(300, 200, 40, 30, 0xFFFF00, "Marker", "LumiTest");
    VexaGstScreen screen;
    screen.id = 7; // not listed: the first display, after a warning
    ScreenCaptureSource source(6, screen, 33);
    ASSERT_TRUE(source.createGraph(m_pipeline));
    const VexaGstSourceInfo info = source.getSourceInfo();
    EXPECT_EQ(info.getSize(), QSize(1920, 1080));
    EXPECT_EQ(info.getFrameRateN(), 30);
    EXPECT_EQ(info.getVideoFormat(), VIDEO_FORMAT_BGRA);
    GstElement* sink = tapAndPlay(source);
    const std::optional<Frame> frame = pullFrame(sink);
    ASSERT_TRUE(frame);
    EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&frame->info), GST_VIDEO_FORMAT_BGRA);
    EXPECT_EQ(frame->info.width, 1920);
    const uint8_t* inside = frame->at(320, 215, 4);
    EXPECT_EQ(inside[0], 0);   // blue
    EXPECT_EQ(inside[1], 255); // green
    EXPECT_EQ(inside[2], 255); // red
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

using TapPipGraph = lumi::test::PipGraphView;

TEST_F(DesktopSources, ScreenMixedIntoTheGraphShowsTheDisplay)
{
    // A yellow window at (600, 300), 240 x 180 on the 1920 x 1080 display; the display fills
    // the 1280 x 720 output, so the window shows at (400, 200), 160 x 120.
    XTestWindow marker(600, 300, 240, 180, 0xFFFF00, "Marker", "LumiTest");
    TapPipGraph graph(QSize(1280, 720), false);
    ASSERT_TRUE(runOnBlack(graph, 10000));
    lumi::test::OutputTap tap(graph.videoTee());

    VexaGstScreen screen;
    screen.id = 0;
    const int id = graph.createScreenCaptureSourceSync(screen, 33);
    ASSERT_GE(id, 0);
    VexaGstOverlayParam place;
    place.width = 1280;
    place.height = 720;
    ASSERT_TRUE(graph.setOverlayInfo(id, place));
    // Attached without the blocking form's 3 s wait for a first frame: a loaded machine may
    // take longer to start the capture; the picture is waited for below.
    ASSERT_TRUE(graph.addSourceToGraphAsync(id));
    auto yellowAt = [](const QImage& image, int x, int y) {
        const QColor c = QColor::fromRgba(image.pixel(x, y));
        return c.red() > 200 && c.green() > 200 && c.blue() < 60;
    };
    QImage frame;
    waitFor(
        [&] {
            frame = tap.lastFrame();
            return frame.size() == QSize(1280, 720) && yellowAt(frame, 480, 260);
        },
        30000);
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    EXPECT_TRUE(yellowAt(frame, 480, 260));
    EXPECT_TRUE(yellowAt(frame, 410, 210));
    EXPECT_TRUE(yellowAt(frame, 550, 310));
    EXPECT_FALSE(yellowAt(frame, 380, 180));
    EXPECT_FALSE(yellowAt(frame, 580, 340));
    graph.stopGraph();
}

TEST_F(DesktopSources, ResizedWindowIsRebuiltInTheGraph)
{
    XTestWindow window(50, 50, 64, 48, 0xFF0000, "Growing", "LumiTest");
    TapPipGraph graph(QSize(1280, 720), false);
    ASSERT_TRUE(runOnBlack(graph, 10000));
    lumi::test::OutputTap tap(graph.videoTee());
    VexaGstWindow which;
    which.owner = QStringLiteral("LumiTest");
    which.name = QStringLiteral("Growing");
    const int id = graph.createWindowCaptureSourceSync(which, 20);
    ASSERT_GE(id, 0);
    VexaGstOverlayParam place;
    place.xpos = 100;
    place.ypos = 100;
    place.width = 320;
    place.height = 240;
    ASSERT_TRUE(graph.setOverlayInfo(id, place));
    ASSERT_TRUE(graph.addSourceToGraphAsync(id));
    auto redAt = [](const QImage& image, int x, int y) {
        const QColor c = QColor::fromRgba(image.pixel(x, y));
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    QImage frame;
    ASSERT_TRUE(waitFor(
        [&] {
            frame = tap.lastFrame();
            return frame.size() == QSize(1280, 720) && redAt(frame, 260, 220);
        },
        30000));
    // The window grows and turns blue: the branch is built again for the new size (a new mixer
    // pad), and the new picture shows in the same place.
    auto padName = [&]() -> std::string {
        Source* source = graph.findSource(id, -1);
        GstPad* pad = source ? source->getMixerSinkPad() : nullptr;
        return pad ? GST_PAD_NAME(pad) : "";
    };
    const std::string firstPad = padName();
    ASSERT_FALSE(firstPad.empty());
    window.setColour(0x0000FF);
    ASSERT_TRUE(window.resize(128, 96));
    EXPECT_TRUE(waitFor(
        [&] {
            VexaGstSourceInfo now;
            const std::string pad = padName();
            return graph.getSourceInfo(id, now) && now.getSize() == QSize(128, 96) && !pad.empty() && pad != firstPad;
        },
        30000));
    auto blueAt = [](const QImage& image, int x, int y) {
        const QColor c = QColor::fromRgba(image.pixel(x, y));
        return c.blue() > 200 && c.red() < 60 && c.green() < 60;
    };
    EXPECT_TRUE(waitFor(
        [&] {
            frame = tap.lastFrame();
            return frame.size() == QSize(1280, 720) && blueAt(frame, 260, 220) && blueAt(frame, 410, 330);
        },
        30000));
    VexaGstSourceInfo info;
    EXPECT_TRUE(graph.getSourceInfo(id, info));
    EXPECT_EQ(info.getSize(), QSize(128, 96));
    graph.stopGraph();
}

// A caption placed again at another size while the graph runs (a child's message when the
// child grows, shrinks or moves): its frames are painted at the new size and the mixer shows
// them at that size, the text at its own font size where its alignment puts it in the new
// rectangle. Each new placement reaches the mixer before the caption's frames of the new size
// (they are held at the mixer's input meanwhile): the mixer has already placed the old-size
// frames at the new position, and must still take the new size when it comes rather than keep
// drawing the caption in a box of its old size.
TEST_F(DesktopSources, PaintedTextInTheGraphFollowsANewSize)
{
    TapPipGraph graph(QSize(640, 360), false);
    ASSERT_TRUE(runOnBlack(graph, 30000));
    lumi::test::OutputTap tap(graph.videoTee());

    VexaGstTextParam text;
    text.text = QStringLiteral("LUMISCOPE");
    text.size = 32;
    text.horizontalAlignment = VexaGstTextParam::ALIGN_CENTER;
    text.verticalAlignment = VexaGstTextParam::ALIGN_MIDDLE;
    const int id = graph.createTextSourceSync(text);
    ASSERT_GE(id, 0);
    // The width of the text's ink, from Qt's metrics of the same font: it does not depend on
    // the rectangle, which is larger than the text in every placement below.
    QFont font(text.family);
    font.setPixelSize(text.size);
    const double inkWidth = QFontMetricsF(font).tightBoundingRect(text.text).width();
    ASSERT_GT(inkWidth, 100.0);

    auto placed = [](int x, int y, int width, int height) {
        VexaGstOverlayParam p;
        p.xpos = x;
        p.ypos = y;
        p.width = width;
        p.height = height;
        return p;
    };
    // The bright pixels of the output (white text over black).
    auto inkBounds = [](const QImage& frame) {
        QRect bounds;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                if (qGray(frame.pixel(x, y)) > 128) {
                    bounds |= QRect(x, y, 1, 1);
                }
            }
        }
        return bounds;
    };
    auto framesAtPad = [&]() -> QSize {
        Source* source = graph.getSourceFromGraph(id);
        GstPad* pad = source ? source->getMixerSinkPad() : nullptr;
        GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
        GstVideoInfo info;
        QSize size;
        if (caps && gst_video_info_from_caps(&info, caps)) {
            size = QSize(info.width, info.height);
        }
        if (caps) {
            gst_caps_unref(caps);
        }
        return size;
    };

    const VexaGstOverlayParam steps[] = {
        placed(320, 180, 320, 180), // the corner of a picture in picture (first attach)
        placed(0, 0, 640, 360),     // the whole output
        placed(380, 20, 240, 100),  // smaller than the first, elsewhere
        placed(40, 200, 480, 120),  // wider, lower
    };
    bool attached = false;
    for (const VexaGstOverlayParam& p : steps) {
        if (!attached) {
            ASSERT_TRUE(graph.setOverlayInfo(id, p)) << p.width << "x" << p.height;
            ASSERT_TRUE(graph.addSourceToGraphAsync(id));
            attached = true;
        } else {
            Source* source = graph.getSourceFromGraph(id);
            GstPad* pad = source ? source->getMixerSinkPad() : nullptr;
            ASSERT_NE(pad, nullptr);
            const gulong hold = gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
            ASSERT_TRUE(graph.setOverlayInfo(id, p)) << p.width << "x" << p.height;
            // The mixer composes with the new placement and the old frames (it keeps the last one).
            const int composed = tap.frames();
            EXPECT_TRUE(waitFor([&] { return tap.frames() > composed + 5; }, 30000));
            gst_pad_remove_probe(pad, hold);
        }
        const QPointF centre(p.xpos + p.width / 2.0, p.ypos + p.height / 2.0);
        QRect ink;
        const bool shown = waitFor(
            [&] {
                const QImage frame = tap.lastFrame();
                if (frame.size() != QSize(640, 360)) {
                    return false;
                }
                ink = inkBounds(frame);
                return ink.isValid() && std::abs(ink.width() - inkWidth) <= 12.0
                       && std::abs(QRectF(ink).center().x() - centre.x()) <= 8.0
                       && std::abs(QRectF(ink).center().y() - centre.y()) <= 8.0;
            },
            30000);
        EXPECT_TRUE(shown) << "placed at " << p.xpos << "," << p.ypos << " " << p.width << "x" << p.height
                           << ": text seen at " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                           << ink.height() << ", expected " << inkWidth << " wide around " << centre.x() << ","
                           << centre.y();
        EXPECT_EQ(framesAtPad(), QSize(p.width, p.height));
        // Nothing of the text outside its rectangle.
        EXPECT_TRUE(QRect(p.xpos, p.ypos, p.width, p.height).contains(ink));
    }
    EXPECT_TRUE(graph.removeSourceFromGraphSync(id));
    graph.stopGraph();
}

// --- Widget capture -------------------------------------------------------------------------

TEST_F(DesktopSources, WidgetSourcePushesItsPictureAndFollowsItsSize)
{
    QWidget widget;
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 255));
    widget.setPalette(palette);
    widget.resize(320, 240);
    QWidgetSource source(8, &widget, 40);
    ASSERT_TRUE(source.createGraph(m_pipeline));
    EXPECT_EQ(source.getSourceInfo().getSize(), QSize(320, 240));
    EXPECT_EQ(source.getSourceInfo().getFrameRateN(), 25);
    GstElement* sink = tapAndPlay(source);
    const std::optional<Frame> frame = pullFrame(sink);
    ASSERT_TRUE(frame);
    expectFormatAndSize(*frame, GST_VIDEO_FORMAT_RGBA, 320, 240);
    const uint8_t* p = frame->at(160, 120, 4);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 255);

    // A new size comes with its own caps: every frame's bytes match its caps.
    widget.resize(200, 100);
    bool resized = false;
    for (int i = 0; i < 50 && !resized; ++i) {
        const std::optional<Frame> f = pullFrame(sink);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->bytes.size(), static_cast<size_t>(f->info.width) * f->info.height * 4);
        resized = f->info.width == 200 && f->info.height == 100;
    }
    EXPECT_TRUE(resized);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    EXPECT_TRUE(source.removeGraph(m_pipeline));
}

} // namespace
