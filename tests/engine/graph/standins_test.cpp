// The platform stand-in elements (lumiplatform): what gst-inspect shows, the OpenGL mixer's
// backgrounds, the transformation stage's orientations, crop, region and scale, the window
// sink's drawing switch and pointer reports, and the face landmark element's pass-through.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <gst/app/gstappsink.h>
#include <gst/base/gstbasetransform.h>
#include <gst/app/gstappsrc.h>
#include <gst/check/gstharness.h>
#include <gst/video/navigation.h>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GraphTestSupport.h"
#include "LaunchedPipeline.h"
#include "Notifier.h"
#include "TestTimeScale.h"

namespace {

class StandIns : public ::testing::Test {
protected:
    void SetUp() override { lumi::test::ensureEngine(); }
};

QImage sampleToImage(GstSample* sample)
{
    GstVideoInfo info;
    gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
    GstVideoFrame frame;
    QImage image;
    if (gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_INFO_WIDTH(&info),
                       GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                       QImage::Format_RGBA8888)
                    .copy();
        gst_video_frame_unmap(&frame);
    }
    return image;
}

// Runs "<head> ! gldownload ! RGBA ! appsink", feeding `input` (RGBA) through an appsrc named
// "in" when given, and returns the first output frame.
QImage renderFirstFrame(const QString& head, const QImage& input = QImage(),
                        const std::function<void(GstElement*)>& prepare = nullptr)
{
    const QString launch = head + QStringLiteral(" ! gldownload ! video/x-raw,format=RGBA ! appsink name=out sync=false");
    lumi::test::Launched launched(launch.toStdString());
    GstElement* pipeline = launched.pipeline();
    if (!pipeline) {
        ADD_FAILURE() << launch.toStdString() << ": " << launched.error();
        return {};
    }
    if (prepare) {
        prepare(pipeline);
    }
    GstElement* in = launched.element("in");
    GstElement* out = launched.element("out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (in) {
        const QImage rgba = input.convertToFormat(QImage::Format_RGBA8888);
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT,
                                            rgba.width(), "height", G_TYPE_INT, rgba.height(), "framerate",
                                            GST_TYPE_FRACTION, 1, 1, nullptr);
        g_object_set(in, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
        gst_caps_unref(caps);
        GstBuffer* buffer = gst_buffer_new_memdup(rgba.constBits(), static_cast<gsize>(rgba.sizeInBytes()));
        GST_BUFFER_PTS(buffer) = 0;
        GST_BUFFER_DURATION(buffer) = GST_SECOND;
        gst_app_src_push_buffer(GST_APP_SRC(in), buffer);
        gst_app_src_end_of_stream(GST_APP_SRC(in));
    }
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), lumi::test::scaledMs(10000) * GST_MSECOND);
    QImage image;
    if (sample) {
        image = sampleToImage(sample);
        gst_sample_unref(sample);
    } else {
        ADD_FAILURE() << "no frame from " << launch.toStdString();
    }
    return image;
}

::testing::AssertionResult near(QRgb actual, const QColor& expected, int tolerance = 6, bool checkAlpha = true)
{
    const QColor a = QColor::fromRgba(actual);
    const bool ok = std::abs(a.red() - expected.red()) <= tolerance && std::abs(a.green() - expected.green()) <= tolerance
                    && std::abs(a.blue() - expected.blue()) <= tolerance
                    && (!checkAlpha || std::abs(a.alpha() - expected.alpha()) <= tolerance);
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel " << a.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// 64x32: top-left red, top-right green, bottom-left blue, bottom-right white.
QImage quadrants()
{
    QImage image(64, 32, QImage::Format_RGBA8888);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool right = x >= 32;
            const bool bottom = y >= 16;
            image.setPixelColor(x, y, !bottom ? (right ? Qt::green : Qt::red) : (right ? Qt::white : Qt::blue));
        }
    }
    return image;
}

// Pulls frames from the appsink `sink` until one satisfies `wanted`, for at most `timeoutMs`
// (scaled); the last frame seen goes to `last`. Whether one did.
bool pullUntil(GstElement* sink, int timeoutMs, const std::function<bool(const QImage&)>& wanted, QImage* last)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 bound = lumi::test::scaledMs(timeoutMs);
    while (clock.elapsed() < bound) {
        const GstClockTime left = static_cast<GstClockTime>(bound - clock.elapsed()) * GST_MSECOND;
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), left);
        if (!sample) {
            break;
        }
        *last = sampleToImage(sample);
        gst_sample_unref(sample);
        if (wanted(*last)) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST_F(StandIns, InspectListsEveryElementWithItsProperties)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "gst-inspect-1.0 cannot load a sanitized plug-in";
#endif
    const struct {
        const char* element;
        QStringList expected;
    } cases[] = {
        {"vexaglvideomixer", {"background", "custom-colors", "background-image", "sink_%u", "xpos", "zorder"}},
        {"vexaglimagesink", {"do-render", "mouse-move", "client-reshape", "sync", "ts-offset", "GstVideoOverlay"}},
        {"vexatransformation", {"method", "crop-top", "crop-right", "translation-x", "scale-y", "background"}},
        {"vexagltransformation", {"method", "translation-y", "scale-x", "custom-colors", "background-image"}},
        {"vexagldrawrect", {"uniforms"}},
        {"facesight",
         {"enable-face-landmark-detection", "flip-mode", "res-folder", "face-detect-performance", "face-detect-interval",
          "face-landmark-info"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        QProcess inspect;
        inspect.start(QStringLiteral("gst-inspect-1.0"), {QString::fromLatin1(c.element)});
        ASSERT_TRUE(inspect.waitForFinished(30000));
        EXPECT_EQ(inspect.exitCode(), 0);
        const QString text = QString::fromUtf8(inspect.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QLatin1String("lumiplatform")));
        for (const QString& word : c.expected) {
            EXPECT_TRUE(text.contains(word)) << word.toStdString();
        }
    }
}

TEST_F(StandIns, MixerPaintsEachBackgroundWhereNoPictureIs)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("background.png"));
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    ASSERT_TRUE(green.save(picture));

    const struct {
        int background;
        QString extra;
        QColor expected;
    } cases[] = {
        {6, QStringLiteral("custom-colors=\"custom-colors,red=(double)1.0,green=(double)0.5,blue=(double)0.0,"
                           "alpha=(double)1.0\""),
         QColor(255, 128, 0)},
        {1, QString(), QColor(0, 0, 0)},
        {2, QString(), QColor(255, 255, 255)},
        {3, QString(), QColor(0, 0, 0, 0)},
        {4, QString(), QColor(128, 128, 128)},
        {5, QString(), QColor(0, 177, 64)},
        {7, QStringLiteral("background-image=\"%1\"").arg(picture), QColor(0, 200, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background);
        const QImage out = renderFirstFrame(
            QStringLiteral("videotestsrc num-buffers=1 pattern=blue ! m. "
                           "vexaglvideomixer name=m background=%1 %2 sink_0::xpos=16 sink_0::ypos=8 "
                           "sink_0::width=16 sink_0::height=16 ! capsfilter "
                           "caps=\"video/x-raw(memory:GLMemory),width=64,height=48\"")
                .arg(c.background)
                .arg(c.extra));
        ASSERT_EQ(out.size(), QSize(64, 48));
        EXPECT_TRUE(near(out.pixel(2, 2), c.expected));
        EXPECT_TRUE(near(out.pixel(60, 44), c.expected));
        EXPECT_TRUE(near(out.pixel(24, 16), QColor(0, 0, 255)));
    }
}

TEST_F(StandIns, MixerPadsCarryPlacementAndAreReleased)
{
    GstElement* mixer = gst_element_factory_make("vexaglvideomixer", nullptr);
    ASSERT_NE(mixer, nullptr);
    gst_object_ref_sink(mixer);
    GstPad* first = gst_element_request_pad_simple(mixer, "sink_%u");
    GstPad* second = gst_element_request_pad_simple(mixer, "sink_%u");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    guint z1 = 0, z2 = 0;
    g_object_get(first, "zorder", &z1, nullptr);
    g_object_get(second, "zorder", &z2, nullptr);
    EXPECT_LT(z1, z2); // each new pad has its own place in the stack
    g_object_set(first, "xpos", -60, "width", 640, "alpha", 0.5, nullptr);
    gint xpos = 0, width = 0;
    gdouble alpha = 0;
    g_object_get(first, "xpos", &xpos, "width", &width, "alpha", &alpha, nullptr);
    EXPECT_EQ(xpos, -60);
    EXPECT_EQ(width, 640);
    EXPECT_DOUBLE_EQ(alpha, 0.5);
    gst_element_release_request_pad(mixer, first);
    EXPECT_EQ(GST_ELEMENT(mixer)->numsinkpads, 1);
    gst_object_unref(first);
    gst_object_unref(second);
    gst_object_unref(mixer); // releases the remaining pad on the way
}

// Pads released while the mixer composes frame after frame (a graph behind its clock, as on a
// loaded machine, where each frame starts as soon as the last is out): every release ends and
// the mixer goes on composing. The composing thread gives its lock back only for the moment it
// hands a frame on, so a release that merely waited for the lock could wait for many seconds.
TEST_F(StandIns, MixerPadsAreReleasedWhileTheMixerComposesWithoutPause)
{
    constexpr int kReleased = 8;
    // One endless picture keeps the mixer busy; the others end after one frame, so that the
    // mixer does not wait for them and their pads can go one by one.
    QString launch = QStringLiteral("vexaglvideomixer name=m ! video/x-raw(memory:GLMemory),width=1280,height=720 "
                                    "! fakesink name=out sync=false "
                                    "videotestsrc ! video/x-raw,width=640,height=360 ! glupload ! m.sink_0 ");
    for (int i = 0; i < kReleased; ++i) {
        launch += QStringLiteral("videotestsrc num-buffers=1 ! video/x-raw,width=160,height=90 ! glupload ! m.sink_%1 ")
                      .arg(i + 1);
    }
    lumi::test::Launched launched(launch.toStdString());
    GstElement* pipeline = launched.pipeline();
    ASSERT_NE(pipeline, nullptr) << launched.error();
    GstElement* mixer = launched.element("m");
    GstElement* out = launched.element("out");
    GstPad* outPad = gst_element_get_static_pad(out, "sink");
    static std::atomic<int> frames;
    static lumi::test::Notifier framesOut;
    frames = 0;
    gst_pad_add_probe(outPad, GST_PAD_PROBE_TYPE_BUFFER,
                      [](GstPad*, GstPadProbeInfo*, gpointer) {
                          ++frames;
                          framesOut.notify();
                          return GST_PAD_PROBE_OK;
                      },
                      nullptr, nullptr);
    QVector<GstPad*> released;
    for (int i = 1; i <= kReleased; ++i) {
        GstPad* pad = gst_element_get_static_pad(mixer, QStringLiteral("sink_%1").arg(i).toUtf8().constData());
        if (pad) {
            released.append(pad);
        }
    }
    ASSERT_EQ(released.size(), kReleased);

    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    auto framesBeyond = [&](int count) {
        return framesOut.waitFor([&] { return frames.load() >= count; }, lumi::test::scaledMs(60000));
    };
    ASSERT_TRUE(framesBeyond(30)) << frames.load() << " frames";

    // Each release on a thread of its own: one that does not end within a minute fails the
    // test instead of hanging it (stopping the pipeline then lets it finish).
    int ended = 0;
    for (GstPad* pad : released) {
        struct Release {
            std::atomic<bool> done{false};
            lumi::test::Notifier ended;
        };
        auto state = std::make_shared<Release>();
        std::thread release([mixer, pad, state] {
            gst_element_release_request_pad(mixer, pad);
            state->done = true;
            state->ended.notify();
        });
        const bool finished =
            state->ended.waitFor([&] { return state->done.load(); }, lumi::test::scaledMs(60000));
        if (!finished) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
        }
        release.join();
        if (!finished) {
            ADD_FAILURE() << "a pad release did not end while the mixer composed (" << ended << " ended)";
            break;
        }
        ++ended;
    }
    EXPECT_EQ(ended, kReleased);
    if (ended == kReleased) {
        EXPECT_EQ(GST_ELEMENT(mixer)->numsinkpads, 1);
        // The mixer goes on composing the remaining picture.
        const int before = frames.load();
        EXPECT_TRUE(framesBeyond(before + 10)) << frames.load() - before << " frames after the releases";
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    for (GstPad* pad : released) {
        gst_object_unref(pad);
    }
    gst_object_unref(outPad);
}

// The mixer's only pad is released while its picture flows, and a new pad gets a picture of its
// own: the mixer composes the new picture in its place (a release used to stop the mixer and
// its output for good when the pad was its last).
TEST_F(StandIns, MixerComposesANewPadAfterItsLastPadIsReleased)
{
    lumi::test::Launched launched(
        "vexaglvideomixer name=m ! video/x-raw(memory:GLMemory),width=128,height=128 ! gldownload "
        "! video/x-raw,format=RGBA ! appsink name=out sync=false max-buffers=1 drop=true "
        "videotestsrc pattern=solid-color foreground-color=0xffff0000 ! video/x-raw,width=64,height=64 "
        "! glupload ! m.sink_0");
    GstElement* pipeline = launched.pipeline();
    ASSERT_NE(pipeline, nullptr) << launched.error();
    GstElement* mixer = launched.element("m");
    GstElement* out = launched.element("out");
    const QColor black(0, 0, 0), red(255, 0, 0), blue(0, 0, 255);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    QImage frame;
    EXPECT_TRUE(pullUntil(out, 30000, [&](const QImage& f) { return near(f.pixel(32, 32), red); }, &frame))
        << "the first picture never showed";

    GstPad* first = gst_element_get_static_pad(mixer, "sink_0");
    ASSERT_NE(first, nullptr);
    gst_element_release_request_pad(mixer, first);
    gst_object_unref(first);
    EXPECT_EQ(GST_ELEMENT(mixer)->numsinkpads, 0);

    GError* error = nullptr;
    GstElement* source = gst_parse_bin_from_description(
        "videotestsrc pattern=solid-color foreground-color=0xff0000ff ! video/x-raw,width=64,height=64 ! glupload",
        TRUE, &error);
    ASSERT_NE(source, nullptr) << (error ? error->message : "?");
    g_clear_error(&error);
    gst_bin_add(GST_BIN(pipeline), source);
    GstPad* second = gst_element_request_pad_simple(mixer, "sink_%u");
    ASSERT_NE(second, nullptr);
    g_object_set(second, "xpos", 64, "ypos", 64, nullptr);
    GstPad* sourcePad = gst_element_get_static_pad(source, "src");
    ASSERT_EQ(gst_pad_link(sourcePad, second), GST_PAD_LINK_OK);
    gst_object_unref(sourcePad);
    gst_element_sync_state_with_parent(source);

    // The new picture in its place, and nothing of the released one.
    EXPECT_TRUE(pullUntil(
        out, 30000,
        [&](const QImage& f) { return near(f.pixel(96, 96), blue) && near(f.pixel(32, 32), black); }, &frame))
        << "after the release: pixel " << std::hex << frame.pixel(96, 96) << " at the new place, "
        << frame.pixel(32, 32) << " at the old one";

    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(second);
}

// A pad is released while the thread feeding it waits inside the mixer (the mixer's output is
// held, so the mixer takes nothing from its pads), and meanwhile another thread keeps moving
// the other pad, as a scene does: the release ends, and once the output moves again the mixer
// composes the remaining picture at its last place and nothing of the released one.
TEST_F(StandIns, MixerPadIsReleasedWhileItsFeedWaitsInsideTheHeldMixer)
{
    lumi::test::Launched launched(
        "vexaglvideomixer name=m sink_1::xpos=64 sink_1::ypos=64 ! video/x-raw(memory:GLMemory),width=128,height=128 "
        "! gldownload ! video/x-raw,format=RGBA ! appsink name=out sync=false max-buffers=1 drop=true "
        "videotestsrc is-live=true pattern=solid-color foreground-color=0xffff0000 "
        "! video/x-raw,width=64,height=64,framerate=30/1 ! glupload ! m.sink_0 "
        "videotestsrc is-live=true pattern=solid-color foreground-color=0xff00ff00 "
        "! video/x-raw,width=64,height=64,framerate=30/1 "
        "! queue name=feed max-size-buffers=1 max-size-bytes=0 max-size-time=0 ! glupload ! m.sink_1");
    GstElement* pipeline = launched.pipeline();
    ASSERT_NE(pipeline, nullptr) << launched.error();
    GstElement* mixer = launched.element("m");
    GstElement* out = launched.element("out");
    GstElement* feed = launched.element("feed");
    GstPad* kept = gst_element_get_static_pad(mixer, "sink_0");
    GstPad* released = gst_element_get_static_pad(mixer, "sink_1");
    GstPad* output = gst_element_get_static_pad(mixer, "src");
    const QColor black(0, 0, 0), red(255, 0, 0), green(0, 255, 0);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    QImage frame;
    EXPECT_TRUE(pullUntil(
        out, 30000, [&](const QImage& f) { return near(f.pixel(32, 32), red) && near(f.pixel(96, 96), green); },
        &frame))
        << "the two pictures never showed";

    // Hold the output. The mixer keeps up with its live pictures, so the feed's queue overflows
    // once the mixer is held only when the thread leaving the queue is stuck further on: inside
    // the mixer, which takes nothing any more.
    struct Progress {
        std::mutex lock;
        std::condition_variable changed;
        bool held = false;
        bool fullWhileHeld = false;
    } progress;
    g_signal_connect(feed, "overrun", G_CALLBACK(+[](GstElement*, gpointer data) {
                         auto* p = static_cast<Progress*>(data);
                         std::lock_guard<std::mutex> guard(p->lock);
                         p->fullWhileHeld = p->held;
                         p->changed.notify_all();
                     }),
                     &progress);
    const gulong hold = gst_pad_add_probe(
        output, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            auto* p = static_cast<Progress*>(data);
            std::lock_guard<std::mutex> guard(p->lock);
            p->held = true;
            p->changed.notify_all();
            return GST_PAD_PROBE_OK;
        },
        &progress, nullptr);
    // (Full already when the mixer was held, on a loaded machine, it stays full.)
    auto feedFull = [&] {
        guint level = 0;
        g_object_get(feed, "current-level-buffers", &level, nullptr);
        return level >= 1;
    };
    {
        std::unique_lock<std::mutex> guard(progress.lock);
        EXPECT_TRUE(progress.changed.wait_for(guard, std::chrono::milliseconds(lumi::test::scaledMs(30000)), [&] {
            return progress.held && (progress.fullWhileHeld || feedFull());
        })) << "the feed never filled behind the held mixer (held: " << progress.held << ")";
    }

    std::atomic<bool> stopMoving{false};
    std::atomic<int> moves{0};
    std::thread mover([&] {
        for (int i = 0; !stopMoving; ++i) {
            g_object_set(kept, "xpos", i % 2 == 0 ? 0 : 64, "ypos", 0, nullptr);
            ++moves;
        }
        g_object_set(kept, "xpos", 64, "ypos", 0, nullptr);
    });
    // The release starts once the other pad is being moved (on a loaded machine the mover's
    // first move may come late; a release over by then would move nothing alongside).
    const auto moving = [&] {
        QElapsedTimer clock;
        clock.start();
        while (moves.load() == 0 && clock.elapsed() < lumi::test::scaledMs(30000)) {
            std::this_thread::yield();
        }
        return moves.load() > 0;
    };
    EXPECT_TRUE(moving()) << "the other pad was never moved";
    std::promise<void> releaseEnded;
    std::future<void> ended = releaseEnded.get_future();
    std::thread releaser([&] {
        gst_element_release_request_pad(mixer, released);
        releaseEnded.set_value();
    });
    const bool releasedInTime =
        ended.wait_for(std::chrono::milliseconds(lumi::test::scaledMs(60000))) == std::future_status::ready;
    stopMoving = true;
    if (!releasedInTime) {
        gst_element_set_state(pipeline, GST_STATE_NULL); // lets a waiting release end
    }
    releaser.join();
    mover.join();
    ASSERT_TRUE(releasedInTime) << "the release did not end (" << moves.load() << " moves meanwhile)";
    EXPECT_GT(moves.load(), 0);
    EXPECT_EQ(GST_ELEMENT(mixer)->numsinkpads, 1);

    gst_pad_remove_probe(output, hold);
    EXPECT_TRUE(pullUntil(out, 30000,
                          [&](const QImage& f) {
                              return near(f.pixel(96, 32), red) && near(f.pixel(32, 32), black)
                                     && near(f.pixel(96, 96), black);
                          },
                          &frame))
        << "after the release: " << std::hex << frame.pixel(96, 32) << " at the kept picture's last place, "
        << frame.pixel(32, 32) << " at its first, " << frame.pixel(96, 96) << " at the released one's";

    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(output);
    gst_object_unref(released);
    gst_object_unref(kept);
}

TEST_F(StandIns, TransformationTurnsAndMirrorsByOrientationValue)
{
    const QColor R(255, 0, 0), G(0, 255, 0), B(0, 0, 255), W(255, 255, 255);
    // Corners of the output (top-left, top-right, bottom-left, bottom-right): the picture is
    // turned first, then mirrored as it appears turned.
    const struct {
        int method;
        bool swapped;
        QColor tl, tr, bl, br;
    } cases[] = {
        {0, false, R, G, B, W},    {1, true, B, R, W, G},     {2, false, W, B, G, R},    {3, true, G, W, R, B},
        {4, false, G, R, W, B},    {5, false, B, W, R, G},    {2000, false, W, B, G, R}, {2002, true, R, B, G, W},
        {2003, true, W, G, B, R},  {2004, true, G, W, R, B},  {2006, false, B, W, R, G}, {2007, false, G, R, W, B},
        {2008, false, R, G, B, W}, {2010, true, W, G, B, R},  {2011, true, R, B, G, W},  {2012, true, B, R, W, G},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const QImage out = renderFirstFrame(
            QStringLiteral("appsrc name=in ! glupload ! vexatransformation method=%1").arg(c.method), quadrants());
        ASSERT_EQ(out.size(), c.swapped ? QSize(32, 64) : QSize(64, 32));
        const int w = out.width(), h = out.height();
        EXPECT_TRUE(near(out.pixel(w / 4, h / 4), c.tl));
        EXPECT_TRUE(near(out.pixel(3 * w / 4, h / 4), c.tr));
        EXPECT_TRUE(near(out.pixel(w / 4, 3 * h / 4), c.bl));
        EXPECT_TRUE(near(out.pixel(3 * w / 4, 3 * h / 4), c.br));
    }
}

TEST_F(StandIns, TransformationCropsZoomsAndScales)
{
    const QColor R(255, 0, 0), G(0, 255, 0), W(255, 255, 255);
    // Crop: the right half only (32x32), green over white.
    QImage out = renderFirstFrame(QStringLiteral("appsrc name=in ! glupload ! vexatransformation crop-left=32"),
                                  quadrants());
    ASSERT_EQ(out.size(), QSize(32, 32));
    EXPECT_TRUE(near(out.pixel(16, 4), G));
    EXPECT_TRUE(near(out.pixel(16, 28), W));

    // Zoom and pan: the picture at scale s with its centre t from the canvas centre covers the
    // canvas from 0.5 + t - s/2 to 0.5 + t + s/2, so canvas point u shows picture point
    // (u - 0.5 - t) / s + 0.5; black (background 1) where that leaves the picture. The region
    // stage keeps the size. Columns 8, 24, 40, 56 are u = 0.133, 0.383, 0.633, 0.883; row 4 is
    // v = 0.141 (the picture's top: red, green), row 28 v = 0.891 (its bottom: blue, white).
    const QColor B(0, 0, 255), K(0, 0, 0);
    const struct {
        const char* name;
        const char* properties;
        int y;
        QColor at8, at24, at40, at56;
    } regions[] = {
        {"the whole picture", "scale-x=1 scale-y=1", 28, B, B, W, W},
        // The engine's region (0, 0, 2W, 2H): zoom 200 from the top-left corner, q = u / 2 in
        // both directions, so the bottom row shows the top-left quarter.
        {"zoom 200 from the top-left corner", "scale-x=2 scale-y=2 translation-x=0.5 translation-y=0.5", 28, R, R, R,
         R},
        // (-W, 0, 2W, H): twice as wide with its right edge on the canvas's, q = 0.5 + u / 2.
        {"zoom 200 across, the right half", "scale-x=2 translation-x=-0.5", 4, G, G, G, G},
        // (W/4, 0, W/2, H): half as wide about the centre, q = 2u - 0.5.
        {"zoom 50 about the centre", "scale-x=0.5", 4, K, R, G, K},
        // (3W/4, 0, W/2, H): half as wide from three quarters on, q = 2u - 1.5.
        {"half size on the right edge", "scale-x=0.5 translation-x=0.5", 4, K, K, K, R},
    };
    for (const auto& c : regions) {
        SCOPED_TRACE(c.name);
        out = renderFirstFrame(QStringLiteral("appsrc name=in ! glupload ! vexagltransformation %1 background=1")
                                   .arg(QLatin1String(c.properties)),
                               quadrants());
        ASSERT_EQ(out.size(), QSize(64, 32));
        EXPECT_TRUE(near(out.pixel(8, c.y), c.at8));
        EXPECT_TRUE(near(out.pixel(24, c.y), c.at24));
        EXPECT_TRUE(near(out.pixel(40, c.y), c.at40));
        EXPECT_TRUE(near(out.pixel(56, c.y), c.at56));
    }

    // Scale to what is asked downstream; an invalid orientation value keeps the old one.
    out = renderFirstFrame(QStringLiteral("appsrc name=in ! glupload ! vexatransformation name=t ! capsfilter "
                                          "caps=\"video/x-raw(memory:GLMemory),width=128,height=64\""),
                           quadrants(), [](GstElement* pipeline) {
                               GstElement* t = gst_bin_get_by_name(GST_BIN(pipeline), "t");
                               g_object_set(t, "method", 2001, nullptr);
                               gint method = -1;
                               g_object_get(t, "method", &method, nullptr);
                               EXPECT_EQ(method, 0);
                               gst_object_unref(t);
                           });
    ASSERT_EQ(out.size(), QSize(128, 64));
    EXPECT_TRUE(near(out.pixel(10, 10), R));
    EXPECT_TRUE(near(out.pixel(118, 54), W));
}

// The orientation stage passes a picture it would not change through untouched (the very
// buffer, not drawn) and draws one it turns; the camera's region stage always draws.
TEST_F(StandIns, OrientationStagePassesAnUnchangedPictureThrough)
{
    const struct {
        const char* element;
        int method;
        bool passes;
    } cases[] = {{"vexatransformation", 0, true}, {"vexatransformation", 2, false}, {"vexagltransformation", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " method " + std::to_string(c.method));
        const int method = c.method;
        std::atomic<GstBuffer*> entered{nullptr}, left{nullptr};
        const auto first = [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            GstBuffer* none = nullptr;
            static_cast<std::atomic<GstBuffer*>*>(data)->compare_exchange_strong(none, GST_PAD_PROBE_INFO_BUFFER(info));
            return GST_PAD_PROBE_OK;
        };
        const QImage out = renderFirstFrame(
            QStringLiteral("appsrc name=in ! glupload ! %1 name=t method=%2").arg(QLatin1String(c.element)).arg(method),
            quadrants(),
            [&](GstElement* pipeline) {
                GstElement* t = gst_bin_get_by_name(GST_BIN(pipeline), "t");
                GstPad* sink = gst_element_get_static_pad(t, "sink");
                GstPad* src = gst_element_get_static_pad(t, "src");
                gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, first, &entered, nullptr);
                gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, first, &left, nullptr);
                gst_object_unref(sink);
                gst_object_unref(src);
                gst_object_unref(t);
            });
        ASSERT_EQ(out.size(), QSize(64, 32));
        ASSERT_NE(entered.load(), nullptr);
        EXPECT_EQ(entered.load() == left.load(), c.passes);
        EXPECT_TRUE(near(out.pixel(16, 8), method == 0 ? QColor(255, 0, 0) : QColor(255, 255, 255)));
    }
}

// The last buffer that entered an element and the last that left it: the very same buffer means
// the element passed the picture through undrawn. (The probes stay while the element lives: the
// watch must outlive it.)
struct PassThroughWatch {
    explicit PassThroughWatch(GstElement* element)
    {
        const auto remember = [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            static_cast<std::atomic<GstBuffer*>*>(data)->store(GST_PAD_PROBE_INFO_BUFFER(info));
            return GST_PAD_PROBE_OK;
        };
        GstPad* sink = gst_element_get_static_pad(element, "sink");
        GstPad* src = gst_element_get_static_pad(element, "src");
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, remember, &entered, nullptr);
        gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, remember, &left, nullptr);
        gst_object_unref(sink);
        gst_object_unref(src);
    }
    void clear()
    {
        entered = nullptr;
        left = nullptr;
    }
    bool passedThrough() const { return entered.load() == left.load(); }
    std::atomic<GstBuffer*> entered{nullptr}, left{nullptr};
};

// The region stage told that its pictures are opaque passes one it would not change through
// untouched, and draws again as soon as it is turned or no longer told so; its background
// cannot show through an opaque picture either way. One running element, setting after setting.
TEST_F(StandIns, RegionStagePassesAnUnchangedOpaquePictureThrough)
{
    GstHarness* h = gst_harness_new_parse(
        "glupload ! vexagltransformation name=t background=2 ! gldownload ! capsfilter caps=video/x-raw,format=RGBA");
    gst_harness_set_src_caps_str(h, "video/x-raw,format=RGBA,width=64,height=32,framerate=30/1");
    GstElement* t = gst_bin_get_by_name(GST_BIN(h->element), "t");
    ASSERT_NE(t, nullptr);
    PassThroughWatch watch(t);

    const QImage picture = quadrants();
    const QColor red(255, 0, 0), white(255, 255, 255);
    const struct {
        const char* name;
        bool opaque;
        int method;
        bool passes;
        QColor topLeft;
    } steps[] = {
        {"not told opaque: drawn", false, 0, false, red},
        {"told opaque: passed", true, 0, true, red},
        {"turned: drawn", true, 2, false, white},
        {"upright again: passed", true, 0, true, red},
        {"no longer opaque: drawn", false, 0, false, red},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        g_object_set(t, "opaque-input", step.opaque ? TRUE : FALSE, "method", step.method, nullptr);
        watch.clear();
        GstBuffer* out = gst_harness_push_and_pull(
            h, gst_buffer_new_memdup(picture.constBits(), static_cast<gsize>(picture.sizeInBytes())));
        ASSERT_NE(out, nullptr);
        ASSERT_NE(watch.entered.load(), nullptr);
        EXPECT_EQ(watch.passedThrough(), step.passes);
        GstVideoInfo info;
        GstCaps* caps = gst_pad_get_current_caps(h->sinkpad);
        ASSERT_TRUE(caps && gst_video_info_from_caps(&info, caps));
        gst_caps_unref(caps);
        EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), 64);
        EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), 32);
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(out, &map, GST_MAP_READ));
        const QImage image = QImage(map.data, 64, 32, QImage::Format_RGBA8888).copy();
        gst_buffer_unmap(out, &map);
        gst_buffer_unref(out);
        EXPECT_TRUE(near(image.pixel(16, 8), step.topLeft));
        EXPECT_TRUE(near(image.pixel(48, 24), step.method == 0 ? white : red));
    }
    gst_object_unref(t);
    gst_harness_teardown(h);
}

// The preview's rectangle stage passes the very buffer through while nothing is drawn, draws
// the rectangle's outline and corner squares while one is, and passes again once it is off.
// The expected picture is worked out pixel by pixel from the outline's definition: a pixel
// whose centre lies within a line's width of an edge, or in a corner square, is the colour.
TEST_F(StandIns, RectangleStagePassesThePictureUntilARectangleIsDrawn)
{
    constexpr int W = 64, H = 32;
    GstHarness* h = gst_harness_new_parse(
        "glupload ! vexagldrawrect name=d ! gldownload ! capsfilter caps=video/x-raw,format=RGBA");
    gst_harness_set_src_caps_str(h, "video/x-raw,format=RGBA,width=64,height=32,framerate=30/1");
    GstElement* d = gst_bin_get_by_name(GST_BIN(h->element), "d");
    ASSERT_NE(d, nullptr);
    PassThroughWatch watch(d);

    const QImage picture = quadrants();
    // The rectangle in pixels: x 8..56, y 6..22 (the top row first: no flip goes unseen), lines
    // 2 px, corner squares 5x4 px, yellow.
    const float x1 = 8, x2 = 56, y1 = 6, y2 = 22, line = 2, squareW = 5, squareH = 4;
    const QColor yellow(255, 255, 0);
    const auto onOutline = [&](int x, int y) {
        const float cx = x + 0.5F, cy = y + 0.5F;
        const auto in = [&](float l, float r, float t, float b) { return cx >= l && cx <= r && cy >= t && cy <= b; };
        return in(x1, x1 + line, y1, y2) || in(x2 - line, x2, y1, y2) || in(x1, x2, y1, y1 + line)
               || in(x1, x2, y2 - line, y2) || in(x1, x1 + squareW, y1, y1 + squareH)
               || in(x2 - squareW, x2, y1, y1 + squareH) || in(x1, x1 + squareW, y2 - squareH, y2)
               || in(x2 - squareW, x2, y2 - squareH, y2);
    };
    QImage drawn = picture.copy();
    int outlined = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (onOutline(x, y)) {
                drawn.setPixelColor(x, y, yellow);
                ++outlined;
            }
        }
    }
    ASSERT_GT(outlined, 0);

    const struct {
        const char* name;
        bool enabled;
        bool passes;
    } steps[] = {
        {"nothing drawn: passed", false, true},
        {"rectangle: drawn", true, false},
        {"rectangle again: drawn", true, false},
        {"off again: passed", false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        GstStructure* uniforms = gst_structure_new(
            "uniforms", "enable", G_TYPE_INT, step.enabled ? 1 : 0, "x1", G_TYPE_FLOAT, x1 / W, "x2", G_TYPE_FLOAT,
            x2 / W, "y1", G_TYPE_FLOAT, y1 / H, "y2", G_TYPE_FLOAT, y2 / H, "line_width", G_TYPE_FLOAT, line / W,
            "line_height", G_TYPE_FLOAT, line / H, "square_width", G_TYPE_FLOAT, squareW / W, "square_height",
            G_TYPE_FLOAT, squareH / H, "color_r", G_TYPE_FLOAT, 1.0F, "color_g", G_TYPE_FLOAT, 1.0F, "color_b",
            G_TYPE_FLOAT, 0.0F, nullptr);
        g_object_set(d, "uniforms", uniforms, nullptr);
        GstStructure* back = nullptr;
        g_object_get(d, "uniforms", &back, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(gst_structure_is_equal(back, uniforms));
        gst_structure_free(back);
        gst_structure_free(uniforms);
        watch.clear();
        GstBuffer* out = gst_harness_push_and_pull(
            h, gst_buffer_new_memdup(picture.constBits(), static_cast<gsize>(picture.sizeInBytes())));
        ASSERT_NE(out, nullptr);
        ASSERT_NE(watch.entered.load(), nullptr);
        EXPECT_EQ(watch.passedThrough(), step.passes);
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(out, &map, GST_MAP_READ));
        ASSERT_EQ(map.size, static_cast<gsize>(W * H * 4));
        const QImage image = QImage(map.data, W, H, QImage::Format_RGBA8888).copy();
        gst_buffer_unmap(out, &map);
        gst_buffer_unref(out);
        const QImage& expected = step.enabled ? drawn : picture;
        int wrong = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const auto match = near(image.pixel(x, y), expected.pixelColor(x, y), 2);
                if (!match && ++wrong <= 5) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << match.message();
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    gst_object_unref(d);
    gst_harness_teardown(h);

    // A size asked downstream is drawn even with nothing over the picture: scaled in the pass.
    const QImage half = renderFirstFrame(
        QStringLiteral("appsrc name=in ! glupload ! vexagldrawrect ! video/x-raw(memory:GLMemory),width=32,height=16"),
        picture);
    ASSERT_EQ(half.size(), QSize(32, 16));
    EXPECT_TRUE(near(half.pixel(8, 4), Qt::red));
    EXPECT_TRUE(near(half.pixel(24, 4), Qt::green));
    EXPECT_TRUE(near(half.pixel(8, 12), Qt::blue));
    EXPECT_TRUE(near(half.pixel(24, 12), Qt::white));
}

TEST_F(StandIns, FaceLandmarkElementPassesFramesUntouchedAndKeepsItsSettings)
{
    GstHarness* h = gst_harness_new("facesight");
    gst_harness_set_src_caps_str(h, "video/x-raw,format=I420,width=64,height=48,framerate=30/1");
    g_object_set(h->element, "enable-face-landmark-detection", TRUE, "flip-mode", -3, "res-folder", "/tmp/models",
                 "face-detect-performance", 100, "face-detect-interval", 4, nullptr);
    std::atomic<int> reports{0};
    g_signal_connect(h->element, "face-landmark-info", G_CALLBACK(+[](GstElement*, gint, gpointer, gpointer data) {
                         ++*static_cast<std::atomic<int>*>(data);
                     }),
                     &reports);
    for (int i = 0; i < 5; ++i) {
        GstBuffer* in = gst_buffer_new_allocate(nullptr, 64 * 48 * 3 / 2, nullptr);
        GstMapInfo map;
        gst_buffer_map(in, &map, GST_MAP_WRITE);
        for (gsize b = 0; b < map.size; ++b) {
            map.data[b] = static_cast<guint8>((b * 7 + i) & 0xff);
        }
        gst_buffer_unmap(in, &map);
        GstBuffer* reference = gst_buffer_copy_deep(in);
        GstBuffer* out = gst_harness_push_and_pull(h, in);
        ASSERT_NE(out, nullptr);
        GstMapInfo a, b;
        gst_buffer_map(out, &a, GST_MAP_READ);
        gst_buffer_map(reference, &b, GST_MAP_READ);
        ASSERT_EQ(a.size, b.size);
        EXPECT_EQ(memcmp(a.data, b.data, a.size), 0);
        gst_buffer_unmap(out, &a);
        gst_buffer_unmap(reference, &b);
        gst_buffer_unref(out);
        gst_buffer_unref(reference);
    }
    gboolean enabled = FALSE;
    gint flip = 0, performance = 0, interval = 0;
    gchar* folder = nullptr;
    g_object_get(h->element, "enable-face-landmark-detection", &enabled, "flip-mode", &flip, "res-folder", &folder,
                 "face-detect-performance", &performance, "face-detect-interval", &interval, nullptr);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(flip, -3);
    EXPECT_STREQ(folder, "/tmp/models");
    EXPECT_EQ(performance, 100);
    EXPECT_EQ(interval, 4);
    // Detection ran on the first frame only (four skipped after it) and found no face in noise.
    EXPECT_EQ(reports.load(), 1);
    g_free(folder);
    gst_harness_teardown(h);
}

TEST_F(StandIns, WindowSinkPrerollsWithoutDrawingAndReportsPointerMoves)
{
    lumi::test::Launched launched(
        "videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=320,height=240 ! glupload ! "
        "vexaglimagesink name=view do-render=false sync=false");
    GstElement* pipeline = launched.pipeline();
    ASSERT_NE(pipeline, nullptr) << launched.error();
    GstElement* view = launched.element("view");
    std::atomic<int> moves{0};
    std::atomic<guint> lastX{0}, lastY{0};
    struct Seen {
        std::atomic<int>* moves;
        std::atomic<guint>* x;
        std::atomic<guint>* y;
    } seen{&moves, &lastX, &lastY};
    g_signal_connect(view, "mouse-move", G_CALLBACK(+[](GstElement*, guint x, guint y, gpointer data) -> gboolean {
                         auto* s = static_cast<Seen*>(data);
                         *s->x = x;
                         *s->y = y;
                         ++*s->moves;
                         return FALSE;
                     }),
                     &seen);

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Without drawing the sink still takes every frame: the pipeline plays.
    GstState state = GST_STATE_NULL;
    ASSERT_EQ(gst_element_get_state(pipeline, &state, nullptr, 5 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);
    EXPECT_EQ(state, GST_STATE_PLAYING);
    // Frames have reached the sink (the fifth is past its pad only once the earlier ones
    // have been taken), and none of them was drawn.
    std::atomic<int> arrived{0};
    GstPad* viewPad = gst_element_get_static_pad(view, "sink");
    const gulong arrivals = gst_pad_add_probe(
        viewPad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            ++*static_cast<std::atomic<int>*>(data);
            return GST_PAD_PROBE_OK;
        },
        &arrived, nullptr);
    ASSERT_TRUE(lumi::test::waitEvents([&] { return arrived.load() >= 5; }, lumi::test::scaledMs(30000)));
    gst_pad_remove_probe(viewPad, arrivals);
    gst_object_unref(viewPad);
    GstSample* last = nullptr;
    g_object_get(view, "last-sample", &last, nullptr);
    EXPECT_EQ(last, nullptr); // nothing drawn
    g_object_set(view, "do-render", TRUE, nullptr);
    EXPECT_TRUE(lumi::test::waitEvents(
        [&] {
            GstSample* sample = nullptr;
            g_object_get(view, "last-sample", &sample, nullptr);
            if (sample) {
                gst_sample_unref(sample);
            }
            return sample != nullptr;
        },
        3000));

    // The window's navigation events become "mouse-move".
    GstElement* inner = gst_bin_get_by_name(GST_BIN(view), "sink");
    ASSERT_NE(inner, nullptr);
    gst_navigation_send_mouse_event(GST_NAVIGATION(inner), "mouse-move", 0, 30, 40);
    EXPECT_TRUE(lumi::test::waitEvents([&] { return moves.load() > 0; }, 2000));
    EXPECT_GT(lastX.load() + lastY.load(), 0u);
    gst_object_unref(inner);

    // Stopped before the counters the sink's signal handler writes go.
    gst_element_set_state(pipeline, GST_STATE_NULL);
}
