// The picture-in-picture graph under xvfb-run (OpenGL, preview off): the mixer chain, sources
// created and attached while it runs, what the output shows, attach and detach cycles, and a
// source whose first frame never comes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdio>
#include <gst/video/video.h>
#include <malloc.h>
#include <unistd.h>

#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "GraphOutputTap.h"
#include "GraphHelper.h"
#include "MultipleOutputSource.h"
#include "PipTestSupport.h"
#include "StalledSource.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VideoTestSource.h"

namespace {

// A live test pattern whose output carries sound instead of pictures: its branch cannot join
// the video mixer.
class SoundSource : public Source {
public:
    explicit SoundSource(int id) : Source(id, SOURCE_TYPE_VIDEO_TEST, false, true) {}

protected:
    bool onCreateGraph(GstElement** last) override
    {
        m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, "audiotestsrc", nullptr);
        g_object_set(m_sourceElement, "is-live", TRUE, nullptr);
        *last = m_sourceElement;
        return true;
    }
    bool onDecodeSource(GstElement* element) override
    {
        m_decodeOutputElement = element;
        return true;
    }
};

// A test pattern that records its deletion: how often, and on which thread.
struct DeletionRecord {
    std::atomic<int> deletions{0};
    std::atomic<QThread*> thread{nullptr};
};

class RecordedTestSource : public VideoTestSource {
public:
    RecordedTestSource(int id, VIDEO_PATTERN pattern, DeletionRecord* record) : VideoTestSource(id), m_record(record)
    {
        setProperty(pattern, QSize(64, 64), VexaGstFrameRate(30, 1));
    }
    ~RecordedTestSource() override
    {
        m_record->thread = QThread::currentThread();
        ++m_record->deletions;
    }

private:
    DeletionRecord* m_record;
};

// A decoding source (a film, as far as the graph can tell) whose streams the test hands to the
// graph's media-found callback itself.
class DecodingSource : public MultipleOutputSource {
public:
    explicit DecodingSource(int id) : MultipleOutputSource(id, SOURCE_TYPE_FILM, false, true) {}

protected:
    bool onCreateGraph(GstElement**) override { return true; }
};

// The graph with the test's view of its insides.
class TestPipGraph : public lumi::test::PipGraphView {
public:
    using PipGraphView::PipGraphView;
    GstElement* gridShader() const { return m_gridShader; }
    GstElement* mixerCaps() const { return m_mixerCapsFilter; }
    int adopt(Source* (*make)(int id))
    {
        const int id = takeSourceId();
        listSource(m_videoTestSources, make(id));
        return id;
    }
    int adoptFilm(Source* source)
    {
        listSource(m_filmSources, source);
        return source->getId();
    }
    int nextId() { return takeSourceId(); }
    int adoptRecorded(VIDEO_PATTERN pattern, DeletionRecord* record)
    {
        const int id = takeSourceId();
        listSource(m_videoTestSources, new RecordedTestSource(id, pattern, record));
        return id;
    }
    void setSyncDetachBound(int ms) { m_syncDetachBoundMs = ms; }
    // Whether a blocking call's work (or one that gave up waiting for it) is still under way.
    bool completionPending() const { return m_completionLock.isLocked(); }
    bool mediaFound(VEXA_MEDIA_TYPE type, GstPad* pad, MultipleOutputSource* source)
    {
        return mediaFoundCb(type, pad, this, nullptr, source);
    }
    // Films join when their decoder is ready; here the ready report comes from the test.
    std::function<void(Source*)> onFilmAttach;

protected:
    bool addDynamicSource(int sourceId, bool async) override
    {
        Source* source = findSource(sourceId, SOURCE_TYPE_FILM);
        if (source && onFilmAttach) {
            onFilmAttach(source);
            return true;
        }
        return VexaGstPipGraph::addDynamicSource(sourceId, async);
    }

public:
    void reportFilmReady(ADD_SOURCE_STATUS status, Source* source) { onAddUriSourceCb(status, source, this); }
};

int mixerPadCount(GstElement* mixer)
{
    return static_cast<int>(mixer->numsinkpads);
}

// Memory the process's heap holds in use (small blocks and large mapped ones). The resident
// size also counts the software renderer's code pools, which grow in large steps while new
// shader variants are compiled (and level off): they would hide what the graph keeps.
qint64 heapBytes()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}

// The heap in use with the least of the frames on their way through the graph: a graph behind
// its clock (a loaded machine) holds several more 640x360 frames in its queues at one moment than
// at another, a few megabytes that say nothing about what the cycles left behind.
qint64 settledHeapBytes()
{
    qint64 least = heapBytes();
    for (int sample = 0; sample < 15; ++sample) {
        QThread::msleep(100);
        least = std::min(least, heapBytes());
    }
    return least;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

using lumi::test::elementCount;
using lumi::test::OutputTap;
using lumi::test::placement;
using lumi::test::waitFor;

// Polls with the test thread's Qt events processed: work the graph hands to its own thread
// (the test's) gets done meanwhile.
bool waitWithEvents(const std::function<bool()>& done, int timeoutMs)
{
    return waitFor(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return done();
        },
        timeoutMs);
}

// Whether the queue of the source's branch in front of the mixer is full: the thread feeding it
// waits there, and the one leaving it waits inside the mixer pad (the mixer's output is held),
// so no data reaches a detach probe in front of that pad.
bool branchQueueFull(TestPipGraph& graph, int sourceId)
{
    Source* source = graph.getSourceFromGraph(sourceId);
    GstElement* upload = source ? source->getUpload() : nullptr;
    if (!upload) {
        return false;
    }
    GstElement* queue = nullptr;
    lumi::test::visitElements(upload, [&](GstElement* element) {
        if (lumi::test::madeBy(element, "queue")) {
            queue = GST_ELEMENT(gst_object_ref(element));
        }
        return !queue;
    });
    if (!queue) {
        return false;
    }
    guint buffers = 0;
    guint maxBuffers = 0;
    guint bytes = 0;
    guint maxBytes = 0;
    guint64 time = 0;
    guint64 maxTime = 0;
    g_object_get(queue, "current-level-buffers", &buffers, "max-size-buffers", &maxBuffers, "current-level-bytes",
                 &bytes, "max-size-bytes", &maxBytes, "current-level-time", &time, "max-size-time", &maxTime, nullptr);
    gst_object_unref(queue);
    return (maxBuffers > 0 && buffers >= maxBuffers) || (maxBytes > 0 && bytes >= maxBytes) ||
           (maxTime > 0 && time >= maxTime);
}

// Holds the graph's output: the mixer stops, its sources' branches fill and wait at their
// mixer pads, and no data reaches a detach probe in front of one.
class OutputHold {
public:
    explicit OutputHold(GstElement* tee) : m_pad(gst_element_get_static_pad(tee, "sink"))
    {
        m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                                    [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr,
                                    nullptr);
    }
    ~OutputHold()
    {
        release();
        gst_object_unref(m_pad);
    }
    OutputHold(const OutputHold&) = delete;
    OutputHold& operator=(const OutputHold&) = delete;
    // Lets the output move again (any thread, once).
    void release()
    {
        if (const gulong probe = m_probe.exchange(0)) {
            gst_pad_remove_probe(m_pad, probe);
        }
    }

private:
    GstPad* m_pad;
    std::atomic<gulong> m_probe{0};
};

QColor colourAt(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

class PipGraphTest : public lumi::test::PipGraphFixture<TestPipGraph> {
protected:
    PipGraphTest() : PipGraphFixture(QSize(1280, 720)) {}
    static void SetUpTestSuite()
    {
        // One allocator arena: each new streaming thread would otherwise warm up an arena of
        // its own, which reads as growth while nothing leaks.
        mallopt(M_ARENA_MAX, 1);
        lumi::test::startEngineTestProcess("engine_pip_test");
    }
};

TEST_F(PipGraphTest, MixerChainOrderCapsAndGrid)
{
    auto graph = makeGraph();
    VexaGstSourceInfo* info = nullptr;
    EXPECT_FALSE(graph->getGraphVideoSourceInfo(&info));
    EXPECT_EQ(info, nullptr);
    Medora::VexaGstBackground background;
    EXPECT_FALSE(graph->setVideoMixerBackground(background));
    ASSERT_TRUE(run(*graph));

    // Black source -> caps -> queue -> upload -> mixer -> grid shader -> caps -> tee, walked
    // back from the tee through each element's first sink pad (the mixer's is its first pad).
    QStringList chain;
    gst_object_ref(graph->videoTee());
    for (GstElement* element = graph->videoTee(); element;) {
        chain.prepend(QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(element))));
        GstElement* before = nullptr;
        GstIterator* it = gst_element_iterate_sink_pads(element);
        GValue item = G_VALUE_INIT;
        if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstPad* peer = gst_pad_get_peer(GST_PAD(g_value_get_object(&item)));
            if (peer) {
                before = gst_pad_get_parent_element(peer);
                gst_object_unref(peer);
            }
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        gst_object_unref(element);
        element = before;
    }
    EXPECT_EQ(chain.join(QLatin1Char(' ')).toStdString(),
              "videotestsrc capsfilter queue glupload vexaglvideomixer glshader capsfilter tee");
    GstCaps* caps = nullptr;
    g_object_get(graph->mixerCaps(), "caps", &caps, nullptr);
    gchar* text = gst_caps_to_string(caps);
    EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("colorimetry=(string)2:3:0:1"))) << text;
    g_free(text);
    gst_caps_unref(caps);

    ASSERT_TRUE(graph->getGraphVideoSourceInfo(&info));
    EXPECT_EQ(info->getSize(), QSize(1280, 720));
    EXPECT_EQ(info->getFrameRateN(), 30);
    EXPECT_EQ(info->getVideoFormat(), VIDEO_FORMAT_NV12);
    delete info;

    EXPECT_TRUE(graph->setShowGrid(true));
    GstStructure* uniforms = nullptr;
    g_object_get(graph->gridShader(), "uniforms", &uniforms, nullptr);
    ASSERT_NE(uniforms, nullptr);
    int enable = 0;
    float lineWidth = 0;
    EXPECT_TRUE(gst_structure_get_int(uniforms, "enable", &enable));
    EXPECT_EQ(enable, 1);
    gst_structure_get(uniforms, "line_width", G_TYPE_FLOAT, &lineWidth, nullptr);
    EXPECT_FLOAT_EQ(lineWidth, 0.002F);
    gst_structure_free(uniforms);

    // The grid is drawn over the output: lines at the left edge and every sixth of the width
    // (line width 0.002), gone again when hidden.
    OutputTap tap(graph->videoTee());
    auto frameAfterChange = [&] {
        const int frames = tap.frames();
        // The grid stage renegotiates when it switches: on a loaded machine the next frames
        // can take seconds.
        EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 3; }, 30000)) << "no frames after the change";
        return tap.lastFrame();
    };
    QImage grid = frameAfterChange();
    ASSERT_EQ(grid.size(), QSize(1280, 720));
    const int step = static_cast<int>((1.0 - 0.002) / 6 * 1280);
    auto rgb = [&](int x, int y) { return colourAt(grid, x, y).rgb() & 0xFFFFFF; };
    EXPECT_EQ(rgb(1, 300), 0xFFFFFFu);
    EXPECT_EQ(rgb(step + 1, 100), 0xFFFFFFu);
    EXPECT_EQ(rgb(step / 2, 100), 0u);
    EXPECT_TRUE(graph->setShowGrid(false));
    grid = frameAfterChange();
    EXPECT_EQ(rgb(1, 300), 0u);

    background.color = Medora::VexaGstBackground::COLOR_CUSTOM;
    background.customColor = QColor(10, 20, 30);
    EXPECT_TRUE(graph->setVideoMixerBackground(background));
    int value = 0;
    g_object_get(graph->mixer(), "background", &value, nullptr);
    EXPECT_EQ(value, 6);
    Medora::VexaGstBackground read;
    EXPECT_TRUE(graph->getVideoMixerBackgroundSetting(read));
    EXPECT_EQ(read.customColor, QColor(10, 20, 30));
}

// The lives of sources on a stopped graph, ids across kinds and the kinds not built yet.
TEST_F(PipGraphTest, CreationIdsAttachBeforeRunAndDeletion)
{
    auto graph = makeGraph();
    EXPECT_EQ(graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(64, 64), VexaGstFrameRate(30, 1)), 0);
    EXPECT_EQ(graph->createVideoCaptureDeviceSync(QStringLiteral("cam"), QSize(640, 480), VIDEO_FORMAT_YUY2,
                                                  VexaGstFrameRate(30, 1), false, false, VIDEO_DECODER_SOFTWARE,
                                                  QString(), false),
              -1);
    VexaGstWebrtcParam webrtc;
    EXPECT_EQ(graph->createWebrtcSourceAsync(webrtc, QString(), false), 1); // a refused kind took no id
    VexaGstTextParam text;
    VexaGstMarqueeParam marquee;
    EXPECT_EQ(graph->createMarqueeSourceAsync(text, marquee), 2);
    EXPECT_EQ(graph->createImageSourceSync(QStringLiteral("/nonexistent/picture.png")), -1);
    EXPECT_EQ(graph->createVideoTestSourceAsync(VIDEO_PATTERN_BLUE, QSize(64, 64), VexaGstFrameRate(30, 1)), 4);

    EXPECT_EQ(graph->findSource(0, 0), nullptr);
    EXPECT_NE(graph->findSource(1, -1), nullptr);
    EXPECT_NE(graph->findWebrtcSource(1), nullptr);
    EXPECT_EQ(graph->findSource(1, SOURCE_TYPE_VIDEO_TEST), nullptr);
    EXPECT_NE(graph->findVideoTestSource(4), nullptr);

    EXPECT_TRUE(graph->addSourceToGraphSync(0));
    EXPECT_FALSE(graph->addSourceToGraphSync(0)); // already attached
    EXPECT_FALSE(graph->addSourceToGraphSync(42));
    EXPECT_NE(graph->getSourceFromGraph(0), nullptr);
    EXPECT_FALSE(graph->deleteSource(0));
    EXPECT_TRUE(graph->removeSourceFromGraphSync(0));
    EXPECT_FALSE(graph->removeSourceFromGraphSync(0));
    EXPECT_TRUE(graph->deleteSource(0));
    EXPECT_FALSE(graph->deleteSource(0));
    EXPECT_EQ(graph->findSource(0, -1), nullptr);

    QList<VexaGstWindow> windows;
    windows.append(VexaGstWindow{QStringLiteral("kept"), QStringLiteral("entry")});
    // The screen capture element is not there yet: the list stays as it was.
    if (!gst_element_factory_find("screengrabsrc")) {
        EXPECT_FALSE(graph->getWindows(windows));
        EXPECT_EQ(windows.size(), 1);
    }
}

// Four sources of three kinds, created and attached with the Sync forms while the graph runs:
// the output goes on and shows each source inside its placed rectangle.
TEST_F(PipGraphTest, FourSourcesShowInTheirRectangles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    const QString png = dir.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(picture.save(png));

    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());

    const int red = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(320, 180), VexaGstFrameRate(30, 1));
    const int blue = graph->createVideoTestSourceSync(VIDEO_PATTERN_BLUE, QSize(320, 180), VexaGstFrameRate(30, 1));
    const int image = graph->createImageSourceSync(png);
    VexaGstTextParam text;
    text.text = QStringLiteral("LUMISCOPE");
    text.size = 40;
    VexaGstMarqueeParam marquee;
    marquee.pixelPerSecond = 100;
    const int caption = graph->createMarqueeSourceSync(text, marquee);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(image, 2);
    EXPECT_EQ(caption, 3);

    const QRect redRect(40, 40, 320, 180), blueRect(920, 40, 320, 180), imageRect(40, 500, 400, 200),
        textRect(500, 300, 700, 120);
    for (const auto& [id, rect] : {std::make_pair(red, redRect), std::make_pair(blue, blueRect),
                                   std::make_pair(image, imageRect), std::make_pair(caption, textRect)}) {
        ASSERT_TRUE(graph->setOverlayInfo(id, placement(rect.x(), rect.y(), rect.width(), rect.height())));
        ASSERT_TRUE(graph->addSourceToGraphSync(id)) << "source " << id;
    }

    // White text somewhere inside the caption's rectangle (it scrolls in from the left at
    // 100 px/s).
    auto whiteInText = [&](const QImage& image) {
        int white = 0;
        for (int y = textRect.top(); y <= textRect.bottom(); y += 2) {
            for (int x = textRect.left(); x <= textRect.right(); x += 2) {
                const QColor c = colourAt(image, x, y);
                white += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            }
        }
        return white;
    };
    // The first frame that shows the caption (after a generous time-out, the last one).
    QImage frame;
    waitFor(
        [&] {
            frame = tap.lastFrame();
            return frame.size() == QSize(1280, 720) && whiteInText(frame) > 20;
        },
        30000);
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    auto near = [](QColor c, int r, int g, int b) {
        return std::abs(c.red() - r) <= 8 && std::abs(c.green() - g) <= 8 && std::abs(c.blue() - b) <= 8;
    };
    const QColor redInside = colourAt(frame, redRect.center().x(), redRect.center().y());
    const QColor blueInside = colourAt(frame, blueRect.center().x(), blueRect.center().y());
    const QColor greenInside = colourAt(frame, imageRect.center().x(), imageRect.center().y());
    EXPECT_TRUE(near(redInside, 255, 0, 0)) << qPrintable(redInside.name());
    EXPECT_TRUE(near(blueInside, 0, 0, 255)) << qPrintable(blueInside.name());
    EXPECT_TRUE(near(greenInside, 0, 255, 0)) << qPrintable(greenInside.name());
    // Rectangles end where they were placed: just outside each one is the black background.
    for (const QRect& rect : {redRect, blueRect, imageRect}) {
        EXPECT_TRUE(near(colourAt(frame, rect.left() + 2, rect.top() + 2), colourAt(frame, rect.center().x(),
                                                                                     rect.center().y()).red(),
                         colourAt(frame, rect.center().x(), rect.center().y()).green(),
                         colourAt(frame, rect.center().x(), rect.center().y()).blue()));
        EXPECT_TRUE(near(colourAt(frame, rect.left() - 3, rect.top() - 3), 0, 0, 0));
        EXPECT_TRUE(near(colourAt(frame, rect.right() + 3, rect.bottom() + 3), 0, 0, 0));
    }
    // The caption: white text inside its rectangle (it scrolls, so somewhere in it), nothing
    // bright outside the four rectangles.
    int brightElsewhere = 0;
    for (int y = 0; y < frame.height(); y += 2) {
        for (int x = 0; x < frame.width(); x += 2) {
            const QColor c = colourAt(frame, x, y);
            if (!textRect.contains(x, y) && !redRect.contains(x, y) && !blueRect.contains(x, y)
                && !imageRect.contains(x, y)) {
                brightElsewhere += (c.red() + c.green() + c.blue() > 60) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(whiteInText(frame), 20);
    EXPECT_EQ(brightElsewhere, 0);
}

// Placement given before the attach, drawn by the graph: rotation and mirroring, crop, alpha
// and z-order, checked on output frames. The expected pictures come from Qt's own transforms
// of the source picture.
TEST_F(PipGraphTest, PlacementIsDrawnAsPlaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Four quadrants: red, green / blue, white.
    QImage quadrants(200, 100, QImage::Format_RGB32);
    const QColor tl(255, 0, 0), tr(0, 255, 0), bl(0, 0, 255), br(255, 255, 255);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            quadrants.setPixelColor(x, y, y < 50 ? (x < 100 ? tl : tr) : (x < 100 ? bl : br));
        }
    }
    const QString png = dir.filePath(QStringLiteral("quadrants.png"));
    ASSERT_TRUE(quadrants.save(png));
    const QString whitePng = dir.filePath(QStringLiteral("white.png"));
    const QString redPng = dir.filePath(QStringLiteral("red.png"));
    const QString bluePng = dir.filePath(QStringLiteral("blue.png"));
    for (const auto& [path, colour] : {std::make_pair(whitePng, QColor(Qt::white)), std::make_pair(redPng, QColor(Qt::red)),
                                       std::make_pair(bluePng, QColor(Qt::blue))}) {
        QImage solid(64, 64, QImage::Format_RGB32);
        solid.fill(colour);
        ASSERT_TRUE(solid.save(path));
    }

    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    auto near = [](QColor c, QColor want, int tolerance = 10) {
        return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance
               && std::abs(c.blue() - want.blue()) <= tolerance;
    };
    // Placement reaches the mixer pad a few frames after the attach (an image source's pad
    // after its fourth picture): the first frame that shows what `shown` looks for, or the last
    // one after a generous time-out, for the checks that follow to report.
    auto frameShowing = [&](const std::function<bool(const QImage&)>& shown) {
        QImage frame;
        waitFor(
            [&] {
                frame = tap.lastFrame();
                return frame.size() == QSize(640, 360) && shown(frame);
            },
            30000);
        return frame;
    };
    auto attach = [&](const QString& path, const VexaGstOverlayParam& param) {
        const int id = graph->createImageSourceSync(path);
        EXPECT_GE(id, 0);
        EXPECT_TRUE(graph->setOverlayInfo(id, param));
        EXPECT_TRUE(graph->addSourceToGraphSync(id));
        return id;
    };
    auto remove = [&](int id) {
        EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
        EXPECT_TRUE(graph->deleteSource(id));
    };

    // Orientation: the picture turned (clockwise) and then mirrored, as Qt turns and mirrors it.
    struct Orientation {
        int rotate;
        int flip;
    };
    const Orientation orientations[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}};
    for (const Orientation& o : orientations) {
        QImage expected = quadrants.transformed(QTransform().rotate(90.0 * o.rotate));
        expected = expected.mirrored(o.flip == 1 || o.flip == 3, o.flip == 2 || o.flip == 3);
        // Shown at its own size (turned: 100x200) at (100, 50).
        VexaGstOverlayParam param = placement(100, 50, expected.width(), expected.height());
        param.rotate = static_cast<VexaGstOverlayParam::SOURCE_ROTATE>(o.rotate);
        param.flip = static_cast<VexaGstOverlayParam::SOURCE_FLIP>(o.flip);
        const int id = attach(png, param);
        // The centre of each quadrant of the shown picture.
        auto quadrantsShown = [&](const QImage& frame, bool report) {
            bool all = true;
            for (int qy = 0; qy < 2; ++qy) {
                for (int qx = 0; qx < 2; ++qx) {
                    const int x = expected.width() * (2 * qx + 1) / 4;
                    const int y = expected.height() * (2 * qy + 1) / 4;
                    const QColor want = expected.pixelColor(x, y);
                    const QColor got = colourAt(frame, 100 + x, 50 + y);
                    all = all && near(got, want);
                    if (report) {
                        EXPECT_TRUE(near(got, want)) << "rotate " << o.rotate << " flip " << o.flip << " quadrant "
                                                     << qx << "," << qy << ": " << qPrintable(got.name())
                                                     << " instead of " << qPrintable(want.name());
                    }
                }
            }
            return all;
        };
        const QImage frame = frameShowing([&](const QImage& f) { return quadrantsShown(f, false); });
        ASSERT_EQ(frame.size(), QSize(640, 360));
        quadrantsShown(frame, true);
        EXPECT_TRUE(near(colourAt(frame, 95, 45), Qt::black)) << "rotate " << o.rotate << " flip " << o.flip;
        remove(id);
    }

    // Crop: the left half is cut away and the right half fills the placed rectangle (twice as
    // wide); where the cut half would have been, the background shows.
    {
        VexaGstOverlayParam param = placement(200, 100, 200, 100);
        param.crop.left = 100;
        const int id = attach(png, param);
        const QImage frame = frameShowing([&](const QImage& f) {
            return near(colourAt(f, 250, 125), tr) && near(colourAt(f, 350, 175), br)
                   && near(colourAt(f, 150, 125), Qt::black);
        });
        EXPECT_TRUE(near(colourAt(frame, 250, 125), tr)) << qPrintable(colourAt(frame, 250, 125).name());
        EXPECT_TRUE(near(colourAt(frame, 350, 125), tr)) << qPrintable(colourAt(frame, 350, 125).name());
        EXPECT_TRUE(near(colourAt(frame, 250, 175), br)) << qPrintable(colourAt(frame, 250, 175).name());
        EXPECT_TRUE(near(colourAt(frame, 350, 175), br)) << qPrintable(colourAt(frame, 350, 175).name());
        EXPECT_TRUE(near(colourAt(frame, 150, 125), Qt::black)) << qPrintable(colourAt(frame, 150, 125).name());
        EXPECT_TRUE(near(colourAt(frame, 150, 175), Qt::black)) << qPrintable(colourAt(frame, 150, 175).name());
        remove(id);
    }

    // Alpha: white at half opacity over the black background is mid grey.
    {
        VexaGstOverlayParam param = placement(300, 150, 64, 64);
        param.alpha = 0.5;
        const int id = attach(whitePng, param);
        const QColor got = colourAt(frameShowing([&](const QImage& f) {
                                        return near(colourAt(f, 332, 182), QColor(128, 128, 128), 16);
                                    }),
                                    332, 182);
        EXPECT_TRUE(near(got, QColor(128, 128, 128), 16)) << qPrintable(got.name());
        remove(id);
    }

    // Z-order: of two overlapping pictures the one with the higher order is on top, whichever
    // joined first.
    struct Stack {
        int redOrder;
        int blueOrder;
        QColor top;
    };
    for (const Stack& stack : {Stack{2, 1, Qt::red}, Stack{1, 2, Qt::blue}}) {
        VexaGstOverlayParam redPlace = placement(100, 100, 128, 128);
        redPlace.zorder = stack.redOrder;
        VexaGstOverlayParam bluePlace = placement(164, 164, 128, 128);
        bluePlace.zorder = stack.blueOrder;
        const int red = attach(redPng, redPlace);
        const int blue = attach(bluePng, bluePlace);
        const QImage frame = frameShowing([&](const QImage& f) {
            return near(colourAt(f, 196, 196), stack.top) && near(colourAt(f, 120, 120), Qt::red)
                   && near(colourAt(f, 280, 280), Qt::blue);
        });
        EXPECT_TRUE(near(colourAt(frame, 196, 196), stack.top)) << "red " << stack.redOrder << " blue "
                                                                 << stack.blueOrder << ": "
                                                                 << qPrintable(colourAt(frame, 196, 196).name());
        EXPECT_TRUE(near(colourAt(frame, 120, 120), Qt::red));
        EXPECT_TRUE(near(colourAt(frame, 280, 280), Qt::blue));
        remove(red);
        remove(blue);
    }
}

// The application's road repeated: create, attach, detach and delete on the running graph.
TEST_F(PipGraphTest, FiftyAttachDetachCyclesLeaveNoElementsAndLittleMemory)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int elements = elementCount(graph->pipeline());
    auto cycle = [&](int n) {
        const int id = graph->createVideoTestSourceSync(VIDEO_PATTERN_CIRCULAR, QSize(160, 120), VexaGstFrameRate(30, 1));
        bool ok = id >= 0 && graph->setOverlayInfo(id, placement(10 * (n % 20), 10, 160, 120))
                  && graph->addSourceToGraphSync(id) && graph->removeSourceFromGraphSync(id)
                  && graph->deleteSource(id);
        return ok;
    };
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(cycle(n));
    }
    const qint64 heap = settledHeapBytes();
    const qint64 resident = residentBytes();
    for (int n = 0; n < 50; ++n) {
        ASSERT_TRUE(cycle(n)) << "cycle " << n;
        ASSERT_EQ(elementCount(graph->pipeline()), elements) << "cycle " << n;
    }
    const qint64 grown = settledHeapBytes() - heap;
    EXPECT_LT(grown, 5 * 1024 * 1024);
    std::fprintf(stderr, "50 cycles: heap %+lld KiB, resident %+lld KiB\n",
                 static_cast<long long>(grown / 1024),
                 static_cast<long long>((residentBytes() - resident) / 1024));
    const int frames = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 10; }, 30000));
}

// A detached source keeps its placement: the calls made while it is out of the mixer touch no
// mixer pad (the pad it had is gone with the detach) and the next attach shows it there.
TEST_F(PipGraphTest, PlacementOfADetachedSourceIsKeptForItsNextAttach)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int id = graph->createVideoTestSourceSync(VIDEO_PATTERN_WHITE, QSize(160, 120), VexaGstFrameRate(30, 1));
    ASSERT_GE(id, 0);
    ASSERT_TRUE(graph->setOverlayInfo(id, placement(0, 0, 160, 120)));
    ASSERT_TRUE(graph->addSourceToGraphSync(id));
    ASSERT_TRUE(graph->removeSourceFromGraphSync(id));
    for (int x = 0; x <= 400; x += 100) {
        EXPECT_TRUE(graph->setOverlayInfo(id, placement(x, 200, 160, 120))) << x;
    }
    EXPECT_EQ(graph->getOverlayInfo(id).xpos, 400);
    ASSERT_TRUE(graph->addSourceToGraphSync(id));
    // White inside the last placement (400..560 x 200..320), black where it first was.
    QImage frame;
    const bool placed = waitFor(
        [&] {
            frame = tap.lastFrame();
            return !frame.isNull() && colourAt(frame, 480, 260).lightness() > 230
                   && colourAt(frame, 80, 60).lightness() < 30;
        },
        30000);
    EXPECT_TRUE(placed) << "at (480,260): " << qPrintable(colourAt(frame, 480, 260).name()) << ", at (80,60): "
                        << qPrintable(colourAt(frame, 80, 60).name());
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
    EXPECT_TRUE(graph->deleteSource(id));
}

// Sources joining a graph that has run for a while start at the running time: their first
// frame at the mixer is stamped no earlier than the moment the attach began (a source
// counting from time 0 would send seconds of frames that all come too late to be shown).
TEST_F(PipGraphTest, LateSourcesStartAtTheRunningTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(picture.save(png));
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    // The graph has run for a while: a good number of frames went out.
    ASSERT_TRUE(waitFor([&] { return tap.frames() > 60; }, 60000));
    GstClock* clock = gst_element_get_clock(graph->pipeline());
    ASSERT_NE(clock, nullptr);
    const GstClockTime base = gst_element_get_base_time(graph->pipeline());

    struct FirstFrame {
        std::atomic<bool> seen{false};
        GstClockTime runningTime = GST_CLOCK_TIME_NONE;
    };
    const int ids[] = {graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(64, 64), VexaGstFrameRate(30, 1)),
                       graph->createImageSourceSync(png)};
    for (int id : ids) {
        ASSERT_GE(id, 0);
        const GstClockTime attachStart = gst_clock_get_time(clock) - base;
        // The first buffer at the mixer pad: a probe on the pad as soon as it exists would race
        // the synchronous attach, so the attach's own wait for that buffer is used and the
        // buffers after it are read: they can only be later.
        ASSERT_TRUE(graph->addSourceToGraphSync(id));
        FirstFrame first;
        GstPad* pad = graph->getSourceFromGraph(id)->getMixerSinkPad();
        const gulong probe = gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
                auto* first = static_cast<FirstFrame*>(data);
                if (first->seen.load()) {
                    return GST_PAD_PROBE_OK;
                }
                GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
                if (event) {
                    const GstSegment* segment = nullptr;
                    gst_event_parse_segment(event, &segment);
                    first->runningTime = gst_segment_to_running_time(segment, GST_FORMAT_TIME,
                                                                     GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
                    gst_event_unref(event);
                }
                first->seen = true;
                return GST_PAD_PROBE_OK;
            },
            &first, nullptr);
        EXPECT_TRUE(waitFor([&] { return first.seen.load(); }, 30000)) << "source " << id;
        gst_pad_remove_probe(pad, probe);
        ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(first.runningTime)) << "source " << id;
        // One frame of slack for where in its period the source took the clock.
        EXPECT_GE(first.runningTime + GST_SECOND / 30, attachStart)
            << "source " << id << ": frame at " << first.runningTime / GST_MSECOND << " ms, attach at "
            << attachStart / GST_MSECOND << " ms";
    }
    gst_object_unref(clock);
}

// Failures leave nothing behind: a branch that cannot reach the mixer is taken out again with
// its mixer pad, and a branch that no longer reaches it still ends its detach with a status.
TEST_F(PipGraphTest, FailedBranchesAreUndoneAndEveryDetachReports)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    const int elements = elementCount(graph->pipeline());
    const int pads = mixerPadCount(graph->mixer());

    const int sound = graph->adopt([](int id) -> Source* { return new SoundSource(id); });
    EXPECT_FALSE(graph->addSourceToGraphSync(sound));
    EXPECT_EQ(elementCount(graph->pipeline()), elements);
    EXPECT_EQ(mixerPadCount(graph->mixer()), pads);
    EXPECT_EQ(graph->getSourceFromGraph(sound), nullptr);
    EXPECT_TRUE(graph->deleteSource(sound));

    const int id = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(64, 64), VexaGstFrameRate(30, 1));
    ASSERT_TRUE(graph->addSourceToGraphSync(id));
    // Cut the branch off its mixer pad behind the graph's back.
    GstPad* mixerPad = graph->getSourceFromGraph(id)->getMixerSinkPad();
    GstPad* branchPad = gst_pad_get_peer(mixerPad);
    ASSERT_NE(branchPad, nullptr);
    gst_pad_unlink(branchPad, mixerPad);
    gst_object_unref(branchPad);
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id)); // returns: the detach reported
    EXPECT_EQ(elementCount(graph->pipeline()), elements);
    EXPECT_EQ(mixerPadCount(graph->mixer()), pads);
    EXPECT_TRUE(graph->deleteSource(id));
}

// A decoding source's video joins through the media-found callback, which answers the real
// result and, on failure, reports the failed attach.
TEST_F(PipGraphTest, MediaFoundAnswersTheBranchResult)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    QList<int> failed;
    QObject::connect(graph.get(), &VexaGstBaseGraph::addSourceStatus, graph.get(),
                     [&](ADD_SOURCE_STATUS status, int id) {
                         if (status != ADD_SOURCE_OK) {
                             failed << id;
                         }
                     },
                     Qt::DirectConnection);
    const int elements = elementCount(graph->pipeline());
    DecodingSource film(graph->nextId());
    GstElement* video = gst_parse_bin_from_description(
        "videotestsrc is-live=true ! video/x-raw,format=RGBA,width=64,height=64,framerate=30/1", TRUE, nullptr);
    GstElement* sound = gst_parse_bin_from_description("audiotestsrc is-live=true", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(graph->pipeline()), video, sound, nullptr);
    GstPad* videoPad = gst_element_get_static_pad(video, "src");
    GstPad* soundPad = gst_element_get_static_pad(sound, "src");

    EXPECT_FALSE(graph->mediaFound(VEXA_MEDIA_TYPE_VIDEO, soundPad, &film)); // no picture in it
    EXPECT_EQ(failed, QList<int>{film.getId()});
    EXPECT_EQ(elementCount(graph->pipeline()), elements + elementCount(video) + elementCount(sound) + 2);
    // Sound joins the audio mixer through a converter the source keeps.
    EXPECT_TRUE(graph->mediaFound(VEXA_MEDIA_TYPE_AUDIO, soundPad, &film));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_NE(film.getConvertAudioBin(), nullptr);

    EXPECT_TRUE(graph->mediaFound(VEXA_MEDIA_TYPE_VIDEO, videoPad, &film));
    EXPECT_EQ(failed.size(), 1);
    ASSERT_NE(film.getMixerSinkPad(), nullptr);
    EXPECT_EQ(film.getVideoSourceLastElement(), film.getUpload());
    gst_object_unref(videoPad);
    gst_object_unref(soundPad);
    gst_element_set_state(graph->pipeline(), GST_STATE_NULL);
}

// A blocking attach of a film whose ready report says failed answers false; the film stays
// listed, to be detached like any other.
TEST_F(PipGraphTest, BlockingFilmAttachFollowsItsReadyReport)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    std::thread reporter;
    ADD_SOURCE_STATUS report = ADD_SOURCE_FAILED;
    graph->onFilmAttach = [&](Source* source) {
        reporter = std::thread([&graph, source, report] {
            QThread::msleep(100);
            graph->reportFilmReady(report, source);
        });
    };
    const int bad = graph->adoptFilm(new DecodingSource(graph->nextId()));
    EXPECT_FALSE(graph->addSourceToGraphSync(bad));
    reporter.join();
    EXPECT_NE(graph->getSourceFromGraph(bad), nullptr);

    report = ADD_SOURCE_OK;
    const int good = graph->adoptFilm(new DecodingSource(graph->nextId()));
    EXPECT_TRUE(graph->addSourceToGraphSync(good));
    reporter.join();
    EXPECT_NE(graph->getSourceFromGraph(good), nullptr);
}

TEST_F(PipGraphTest, SourceWithoutFramesFailsTheSyncAttachAndTheGraphGoesOn)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int elements = elementCount(graph->pipeline());
    const int stalled = graph->adopt([](int id) -> Source* { return new lumi::test::StalledSource(id, false); });

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(graph->addSourceToGraphSync(stalled));
    const qint64 waited = timer.elapsed();
    // It waited out the first-frame time-out (3 s).
    EXPECT_GE(waited, 2900);

    // The branch is gone again and the source is only created: it can be deleted.
    EXPECT_EQ(graph->getSourceFromGraph(stalled), nullptr);
    EXPECT_EQ(elementCount(graph->pipeline()), elements);
    EXPECT_TRUE(graph->deleteSource(stalled));
    const int frames = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 30; }, 30000));
    // And a working source still joins.
    const int id = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(64, 64), VexaGstFrameRate(30, 1));
    EXPECT_TRUE(graph->addSourceToGraphSync(id));
}

// A detach whose branch cannot move (the mixer's output is held, so the thread pushing into
// the mixer pad waits there and no data reaches the detach probe) gives the caller back within
// its bound with false; the detach ends once the output moves again, and the graph goes on.
TEST_F(PipGraphTest, ADetachThatCannotEndGivesUpWithinItsBoundAndEndsLater)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int elements = elementCount(graph->pipeline());
    const int pads = mixerPadCount(graph->mixer());
    const int id = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(64, 64), VexaGstFrameRate(30, 1));
    ASSERT_TRUE(graph->addSourceToGraphSync(id));
    ASSERT_TRUE(waitFor([&] { return tap.frames() > 10; }, 30000));

    GstPad* output = gst_element_get_static_pad(graph->videoTee(), "sink");
    const gulong hold = gst_pad_add_probe(output, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                                          [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; },
                                          nullptr, nullptr);
    // The held frame stops the mixer; the branch fills and waits at its mixer pad.
    EXPECT_TRUE(waitFor([&] { return branchQueueFull(*graph, id); }, 30000)) << "the branch never filled";
    // Let go well after the bound whatever happens, so that a wait without bound ends too.
    std::atomic<bool> released{false};
    std::mutex releaseLock;
    std::condition_variable releaseNow;
    std::thread releaser([&] {
        {
            std::unique_lock<std::mutex> lock(releaseLock);
            releaseNow.wait_for(lock, std::chrono::milliseconds(VexaGstBaseGraph::kSyncDetachBoundMs + 20000),
                                [&] { return released.load(); });
        }
        gst_pad_remove_probe(output, hold);
        released = true;
    });
    QElapsedTimer timer;
    timer.start();
    const bool detached = graph->removeSourceFromGraphSync(id);
    const qint64 waited = timer.elapsed();
    const bool heldThroughout = !released;
    EXPECT_FALSE(detached);
    EXPECT_TRUE(heldThroughout) << "returned only after the output moved again, " << waited << " ms";
    EXPECT_GE(waited, VexaGstBaseGraph::kSyncDetachBoundMs - 100);
    // Until the detach ends, a blocking call waits for it (for a shorter bound here), then refuses.
    constexpr int kShorterBoundMs = 2000;
    graph->setSyncDetachBound(kShorterBoundMs);
    timer.restart();
    EXPECT_LT(graph->createVideoTestSourceSync(VIDEO_PATTERN_BLUE, QSize(64, 64), VexaGstFrameRate(30, 1)), 0);
    EXPECT_GE(timer.elapsed(), kShorterBoundMs - 100);
    EXPECT_FALSE(released.load()) << "the output moved again before the blocking call refused";

    {
        std::lock_guard<std::mutex> lock(releaseLock);
        released = true;
    }
    releaseNow.notify_all();
    releaser.join();
    gst_object_unref(output);
    EXPECT_TRUE(waitFor([&] { return !graph->completionPending(); }, 30000)) << "the detach never ended";
    EXPECT_TRUE(graph->deleteSource(id));
    EXPECT_EQ(graph->findSource(id, -1), nullptr);
    EXPECT_EQ(elementCount(graph->pipeline()), elements);
    EXPECT_EQ(mixerPadCount(graph->mixer()), pads);
    const int frames = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 10; }, 30000));
    const int next = graph->createVideoTestSourceSync(VIDEO_PATTERN_GREEN, QSize(64, 64), VexaGstFrameRate(30, 1));
    EXPECT_GE(next, 0);
    EXPECT_TRUE(graph->addSourceToGraphSync(next));
    EXPECT_TRUE(graph->removeSourceFromGraphSync(next));
}

// A deletion asked for while a detach that outlasted the blocking wait goes on is carried out
// when the detach ends, on the graph's thread; the late end of the abandoned detach does not
// end the next blocking call's wait: that call still waits for its own work.
TEST_F(PipGraphTest, ADeletionDuringADetachThatOutlastedItsWaitIsDoneWhenTheDetachEnds)
{
    auto graph = makeGraph(QSize(640, 360));
    constexpr int kBoundMs = 5000;
    graph->setSyncDetachBound(kBoundMs);
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int elements = elementCount(graph->pipeline());
    const int pads = mixerPadCount(graph->mixer());
    DeletionRecord stuck;
    DeletionRecord next;
    const int stuckId = graph->adoptRecorded(VIDEO_PATTERN_RED, &stuck);
    const int nextId = graph->adoptRecorded(VIDEO_PATTERN_GREEN, &next);
    ASSERT_TRUE(graph->addSourceToGraphSync(stuckId));
    ASSERT_TRUE(graph->addSourceToGraphSync(nextId));
    ASSERT_TRUE(waitFor([&] { return tap.frames() > 10; }, 30000));
    const int attachedElements = elementCount(graph->pipeline());
    ASSERT_GT(attachedElements, elements);

    OutputHold hold(graph->videoTee());
    ASSERT_TRUE(waitFor([&] { return branchQueueFull(*graph, stuckId) && branchQueueFull(*graph, nextId); }, 30000))
        << "the branches never filled";
    QElapsedTimer timer;
    timer.start();
    ASSERT_FALSE(graph->removeSourceFromGraphSync(stuckId)) << "the detach ended in spite of the held output";
    EXPECT_GE(timer.elapsed(), kBoundMs - 100);

    // Asked for while the detach goes on: accepted, and left until the detach ends.
    EXPECT_TRUE(graph->deleteSource(stuckId));
    EXPECT_TRUE(graph->deleteSource(stuckId)); // asked again: still the same pending deletion
    waitWithEvents([] { return false; }, 300);
    EXPECT_EQ(stuck.deletions.load(), 0);
    EXPECT_NE(graph->findSource(stuckId, -1), nullptr);
    EXPECT_TRUE(graph->completionPending());

    // The next blocking call starts while the abandoned detach is still held; the output moves
    // again soon after. Its answer comes only once its own detach has ended: its branch is
    // out of the pipeline and the mixer by then.
    std::thread releaser([&] {
        QThread::msleep(500);
        hold.release();
    });
    EXPECT_TRUE(graph->removeSourceFromGraphSync(nextId));
    const int elementsAfterNext = elementCount(graph->pipeline());
    const int padsAfterNext = mixerPadCount(graph->mixer());
    releaser.join();
    EXPECT_EQ(elementsAfterNext, elements);
    EXPECT_EQ(padsAfterNext, pads);
    EXPECT_EQ(graph->getSourceFromGraph(nextId), nullptr);

    // The held source is deleted once, on the graph's thread (this one), and no longer listed.
    EXPECT_TRUE(waitWithEvents([&] { return stuck.deletions.load() > 0; }, 30000)) << "the source was never deleted";
    EXPECT_EQ(stuck.deletions.load(), 1);
    EXPECT_EQ(stuck.thread.load(), QThread::currentThread());
    EXPECT_EQ(graph->findSource(stuckId, -1), nullptr);
    EXPECT_FALSE(graph->deleteSource(stuckId));
    EXPECT_FALSE(graph->addSourceToGraphSync(stuckId));

    // A source whose detach has ended is deleted at once.
    EXPECT_TRUE(graph->deleteSource(nextId));
    EXPECT_EQ(next.deletions.load(), 1);
    EXPECT_EQ(graph->findSource(nextId, -1), nullptr);
    const int frames = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 10; }, 30000));
    EXPECT_EQ(stuck.deletions.load(), 1);
}

// A graph stopped or destroyed while such a deletion waits deletes the source exactly once:
// whether the detach is still held then, or has ended with the deletion not yet done.
TEST_F(PipGraphTest, AStopWhileADeletionWaitsForItsDetachDeletesTheSourceOnce)
{
    const struct {
        const char* name;
        bool detachEndsFirst;
        bool destroy;
    } cases[] = {
        {"stopped with the detach held", false, false},
        {"destroyed with the detach held", false, true},
        {"stopped with the deletion due", true, false},
        {"destroyed with the deletion due", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto graph = makeGraph(QSize(640, 360));
        graph->setSyncDetachBound(2000);
        ASSERT_TRUE(run(*graph));
        DeletionRecord record;
        const int id = graph->adoptRecorded(VIDEO_PATTERN_RED, &record);
        ASSERT_TRUE(graph->addSourceToGraphSync(id));
        OutputTap tap(graph->videoTee());
        ASSERT_TRUE(waitFor([&] { return tap.frames() > 5; }, 30000));

        auto hold = std::make_unique<OutputHold>(graph->videoTee());
        ASSERT_TRUE(waitFor([&] { return branchQueueFull(*graph, id); }, 30000)) << "the branch never filled";
        ASSERT_FALSE(graph->removeSourceFromGraphSync(id)) << "the detach ended in spite of the held output";
        EXPECT_TRUE(graph->deleteSource(id));
        if (c.detachEndsFirst) {
            // No Qt events from here on until the stop: the deletion handed to this thread waits.
            hold->release();
            EXPECT_TRUE(waitFor([&] { return !graph->completionPending(); }, 30000)) << "the detach never ended";
            EXPECT_EQ(graph->findSource(id, -1), nullptr);
        }
        EXPECT_EQ(record.deletions.load(), 0);
        if (c.destroy) {
            graph.reset();
        } else {
            graph->stopGraph();
        }
        hold.reset();
        EXPECT_EQ(record.deletions.load(), 1);
        waitWithEvents([] { return false; }, 500);
        EXPECT_EQ(record.deletions.load(), 1);
        if (graph) {
            EXPECT_EQ(graph->findSource(id, -1), nullptr);
            EXPECT_FALSE(graph->deleteSource(id));
        }
    }
}

} // namespace
