// Changes to a running picture-in-picture graph (OpenGL under xvfb-run, preview off): sources
// moved, resized, turned and cropped while the output goes on; the exchange of elements in a
// playing branch, with and without data; the rebuild of a scrolling text; placements that
// cannot be shown; snapshots of the output.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMutexLocker>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <QTransform>
#include <atomic>
#include <functional>
#include <gst/video/video.h>
#include <memory>

#include "AttachAndWait.h"
#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "GraphHelper.h"
#include "GraphOutputTap.h"
#include "PipTestSupport.h"
#include "Source.h"
#include "StalledSource.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"

namespace {

using lumi::test::elementCount;
using lumi::test::OutputTap;
using lumi::test::placement;
using lumi::test::waitFor;

class LiveGraph : public lumi::test::PipGraphView {
public:
    using PipGraphView::PipGraphView;
    GstPad* framePad() const { return m_framePad.get(); }
    // Read under the graph's output lock, which a rebuild holds until its source is back.
    bool resizing()
    {
        QMutexLocker locker(&m_outputLock);
        return m_resizing;
    }
    QPair<int, int> padPosition(int sourceId)
    {
        QMutexLocker locker(&m_outputLock);
        Source* source = getSourceFromGraph(sourceId);
        GstPad* pad = source ? source->getMixerSinkPad() : nullptr;
        int x = -1;
        int y = -1;
        if (pad) {
            g_object_get(pad, "xpos", &x, "ypos", &y, nullptr);
        }
        return {x, y};
    }
    // The mixer pad's place and size for the source's picture (all -1 without a pad).
    QRect padRect(int sourceId)
    {
        QMutexLocker locker(&m_outputLock);
        Source* source = getSourceFromGraph(sourceId);
        GstPad* pad = source ? source->getMixerSinkPad() : nullptr;
        int x = -1;
        int y = -1;
        int width = -1;
        int height = -1;
        if (pad) {
            g_object_get(pad, "xpos", &x, "ypos", &y, "width", &width, "height", &height, nullptr);
        }
        return QRect(x, y, width, height);
    }
    int adoptStalled()
    {
        const int id = takeSourceId();
        listSource(m_videoTestSources, new lumi::test::StalledSource(id, true));
        return id;
    }
    // The exchange operations, on any pipeline of the test.
    using VexaGstBaseGraph::insertElement;
    using VexaGstBaseGraph::replaceElement;
};

VexaGstCropParam cropOf(int left, int top, int right, int bottom)
{
    VexaGstCropParam c;
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    return c;
}

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

class PipLiveTest : public lumi::test::PipGraphFixture<LiveGraph> {
protected:
    PipLiveTest() : PipGraphFixture(QSize(640, 360)) {}
    static void SetUpTestSuite() { lumi::test::startEngineTestProcess("engine_pip_live_test"); }
};

// The picture expected inside a placed rectangle: the source's own picture turned clockwise by
// quarter turns (as Qt turns it), its margins cut off (in pixels of the turned picture), and
// stretched over the rectangle.
QImage expectedPicture(const QImage& reference, const VexaGstOverlayParam& p)
{
    QImage turned = reference.transformed(QTransform().rotate(90.0 * p.rotate));
    const QRect kept(p.crop.left, p.crop.top, turned.width() - p.crop.left - p.crop.right,
                     turned.height() - p.crop.top - p.crop.bottom);
    return turned.copy(kept).scaled(p.width, p.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// How many of the 8x8 sample points (cell centres) inside the placed rectangle show the
// expected picture.
int matchingPoints(const QImage& frame, const QImage& expected, const VexaGstOverlayParam& p)
{
    int matching = 0;
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
            const int x = p.width * (2 * gx + 1) / 16;
            const int y = p.height * (2 * gy + 1) / 16;
            matching += near(frame.pixelColor(p.xpos + x, p.ypos + y), expected.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return matching;
}

// Moving, resizing, turning and cropping a source of a running graph: each change shows at its
// rectangle (checked against the source's own picture transformed by Qt), the other source
// stays where it is, and the output never stops, also across 20 changes given back to back.
TEST_F(PipLiveTest, PlacementChangesShowWhileTheOutputGoesOn)
{
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    // Colour bars (vertical bars over a lower strip): turning and cropping them shows.
    const int bars = graph->createVideoTestSourceSync(VIDEO_PATTERN_SMPTE, QSize(320, 180), VexaGstFrameRate(30, 1));
    const int blue = graph->createVideoTestSourceSync(VIDEO_PATTERN_BLUE, QSize(160, 90), VexaGstFrameRate(30, 1));
    ASSERT_GE(bars, 0);
    ASSERT_GE(blue, 0);
    const VexaGstOverlayParam first = placement(0, 0, 320, 180);
    ASSERT_TRUE(graph->setOverlayInfo(bars, first));
    ASSERT_TRUE(graph->setOverlayInfo(blue, placement(480, 270, 160, 90)));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, bars));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, blue));

    // The reference: the bars at their own size.
    QImage reference;
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage frame = tap.lastFrame();
            if (frame.size() != QSize(640, 360) || frame.pixelColor(80, 60).rgb() == QColor(Qt::black).rgb()) {
                return false;
            }
            reference = frame.copy(0, 0, 320, 180);
            return true;
        },
        30000));

    const VexaGstOverlayParam steps[] = {
        placement(100, 60, 320, 180),                          // moved
        placement(20, 30, 480, 270),                           // larger
        placement(200, 100, 160, 90),                          // smaller
        placement(40, 20, 180, 320, 1),                        // turned a quarter clockwise
        placement(300, 10, 320, 180, 2),                       // upside down
        placement(60, 20, 90, 160, 3),                         // a quarter counter-clockwise
        placement(10, 10, 320, 180),                           // straight again
        placement(20, 40, 160, 180, 0, cropOf(160, 0, 0, 0)),  // the right half
        placement(20, 40, 320, 90, 0, cropOf(0, 90, 0, 0)),    // the bottom half
        placement(50, 50, 120, 160, 1, cropOf(0, 0, 0, 160)),  // turned, then its top half
        placement(30, 30, 240, 135),                           // straight, uncropped
    };
    for (const VexaGstOverlayParam& p : steps) {
        ASSERT_TRUE(graph->setOverlayInfo(bars, p)) << "rotate " << p.rotate << " at " << p.xpos << "," << p.ypos;
        const QImage expected = expectedPicture(reference, p);
        QImage frame;
        const int before = tap.frames();
        // The blue source is a live source of its own: on a loaded machine one of its frames can
        // come too late for an output frame, which then goes out without it (the corner black for
        // that frame). A frame that shows the change and the blue corner together is waited for.
        const bool shown = waitFor(
            [&] {
                frame = tap.lastFrame();
                return tap.frames() > before && frame.size() == QSize(640, 360)
                       && matchingPoints(frame, expected, p) >= 56 && near(frame.pixelColor(560, 315), Qt::blue);
            },
            30000);
        EXPECT_TRUE(shown) << "rotate " << p.rotate << " crop " << p.crop.left << "," << p.crop.top << ","
                           << p.crop.right << "," << p.crop.bottom << " at " << p.xpos << "," << p.ypos << " "
                           << p.width << "x" << p.height << ": " << matchingPoints(frame, expected, p) << " of 64";
        // Just outside the rectangle: the black background (or the blue source in its corner).
        for (const QPoint& outside : {QPoint(p.xpos + p.width + 3, p.ypos + 3), QPoint(p.xpos + 3, p.ypos + p.height + 3)}) {
            if (outside.x() < 640 && outside.y() < 360 && !QRect(480, 270, 160, 90).contains(outside)) {
                EXPECT_TRUE(near(frame.pixelColor(outside), Qt::black, 24))
                    << "outside at " << outside.x() << "," << outside.y();
            }
        }
        EXPECT_TRUE(near(frame.pixelColor(560, 315), Qt::blue));
    }

    // 20 changes in a row, without waiting in between: the output keeps coming throughout and
    // ends showing the last placement.
    const int before = tap.frames();
    for (int n = 0; n < 20; ++n) {
        const int rotate = n % 4;
        const bool quarter = rotate == 1 || rotate == 3;
        ASSERT_TRUE(graph->setOverlayInfo(
            bars, placement(10 * n, 5 * n, quarter ? 90 : 160, quarter ? 160 : 90, rotate,
                            n % 5 == 0 ? cropOf(10, 0, 0, 10) : VexaGstCropParam())));
        EXPECT_TRUE(waitFor([&] { return tap.frames() > before + n; }, 30000)) << "no output after change " << n;
    }
    const VexaGstOverlayParam last = placement(300, 150, 240, 135);
    ASSERT_TRUE(graph->setOverlayInfo(bars, last));
    const QImage expected = expectedPicture(reference, last);
    EXPECT_TRUE(waitFor([&] { return matchingPoints(tap.lastFrame(), expected, last) >= 56; }, 30000));
    EXPECT_GT(tap.frames(), before + 20);

    // The grid over the output: a white line along the left edge while shown.
    EXPECT_TRUE(graph->showGrid(true));
    EXPECT_TRUE(graph->isShowGrid());
    EXPECT_TRUE(waitFor([&] { return near(tap.lastFrame().pixelColor(0, 200), Qt::white, 10); }, 30000));
    EXPECT_TRUE(graph->showGrid(false));
    EXPECT_FALSE(graph->isShowGrid());
    EXPECT_TRUE(waitFor([&] { return near(tap.lastFrame().pixelColor(0, 200), Qt::black, 10); }, 30000));
}

// Placements that cannot be shown are refused with the old placement kept and nothing added to
// the pipeline.
TEST_F(PipLiveTest, PlacementsThatCannotBeShownAreRefused)
{
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    const int id = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(320, 180), VexaGstFrameRate(30, 1));
    const VexaGstOverlayParam good = placement(10, 20, 320, 180);
    ASSERT_TRUE(graph->setOverlayInfo(id, good));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    const int elements = elementCount(graph->pipeline());
    const int pads = static_cast<int>(graph->mixer()->numsinkpads);

    struct Case {
        const char* what;
        int sourceId;
        VexaGstOverlayParam param;
    };
    VexaGstOverlayParam lowZ = good;
    lowZ.zorder = -1;
    VexaGstOverlayParam highZ = good;
    highZ.zorder = VexaGstPipGraph::kMaxZOrder + 1;
    const Case cases[] = {
        {"unknown source", id + 100, good},
        {"negative width", id, placement(0, 0, -5, 100)},
        {"negative height", id, placement(0, 0, 100, -1)},
        {"negative crop", id, placement(0, 0, 100, 100, 0, cropOf(-1, 0, 0, 0))},
        {"crop of the whole width", id, placement(0, 0, 100, 100, 0, cropOf(200, 0, 120, 0))},
        {"crop past the height", id, placement(0, 0, 100, 100, 0, cropOf(0, 100, 0, 90))},
        // Turned a quarter the picture is 180 wide: 200 columns cannot be cut from it.
        {"crop past the turned width", id, placement(0, 0, 100, 100, 1, cropOf(100, 0, 100, 0))},
        {"z-order below 0", id, lowZ},
        {"z-order out of range", id, highZ},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(graph->setOverlayInfo(c.sourceId, c.param)) << c.what;
        const VexaGstOverlayParam kept = graph->getOverlayInfo(id);
        EXPECT_EQ(kept.xpos, good.xpos) << c.what;
        EXPECT_EQ(kept.width, good.width) << c.what;
        EXPECT_EQ(kept.rotate, good.rotate) << c.what;
        EXPECT_EQ(kept.crop.left, 0) << c.what;
    }
    EXPECT_EQ(elementCount(graph->pipeline()), elements);
    EXPECT_EQ(static_cast<int>(graph->mixer()->numsinkpads), pads);
    int xpos = -1;
    g_object_get(graph->getSourceFromGraph(id)->getMixerSinkPad(), "xpos", &xpos, nullptr);
    EXPECT_EQ(xpos, 10);
}

// The mixer pad of a cropped picture: the whole picture is scaled so that its kept part fills
// the placement, and pulled back up and left by the cut-away part at that scale, past the
// output's left edge when the cut is wide enough. The pad values, worked out by hand for a
// 320x180 picture (a quarter turn makes it 180x320).
TEST_F(PipLiveTest, ACroppedPictureIsScaledAndPulledBackByItsCut)
{
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    const int id = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(320, 180), VexaGstFrameRate(30, 1));
    ASSERT_TRUE(graph->setOverlayInfo(id, placement(10, 20, 320, 180)));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    struct Case {
        const char* what;
        VexaGstOverlayParam param;
        QRect pad;
    };
    const Case cases[] = {
        {"no crop", placement(10, 20, 320, 180), QRect(10, 20, 320, 180)},
        // 240 columns kept at their own size: 80 pulled back.
        {"left cut, same scale", placement(100, 50, 240, 180, 0, cropOf(80, 0, 0, 0)), QRect(20, 50, 320, 180)},
        // Twice the size: 160 pulled back, past the left edge.
        {"left cut, twice the size", placement(100, 50, 480, 180, 0, cropOf(80, 0, 0, 0)), QRect(-60, 50, 640, 180)},
        {"left cut to the edge", placement(80, 0, 240, 180, 0, cropOf(80, 0, 0, 0)), QRect(0, 0, 320, 180)},
        // Only the right and bottom cut: nothing pulled back, the picture grows past them.
        {"right and bottom cut", placement(40, 30, 160, 90, 0, cropOf(0, 0, 160, 90)), QRect(40, 30, 320, 180)},
        // 240x90 kept at half size: 20 and 15 pulled back, 160x90 in all.
        {"every side cut, half size", placement(200, 100, 120, 45, 0, cropOf(40, 30, 40, 60)),
         QRect(180, 85, 160, 90)},
        // Turned: 180x320, 150 columns kept at twice the size: 60 pulled back.
        {"turned, left cut", placement(300, 10, 300, 640, 1, cropOf(30, 0, 0, 0)), QRect(240, 10, 360, 640)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(graph->setOverlayInfo(id, c.param));
        EXPECT_TRUE(waitFor([&] { return graph->padRect(id) == c.pad; }, 30000))
            << "pad at " << graph->padRect(id).x() << "," << graph->padRect(id).y() << " "
            << graph->padRect(id).width() << "x" << graph->padRect(id).height();
    }
}

// A branch that carries no data: an exchange in it ends as failed within its bound, the caller
// is released, the placement stays as it was and the rest of the graph goes on.
TEST_F(PipLiveTest, ExchangeOnABranchWithoutDataEndsWithinItsBound)
{
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int id = graph->adoptStalled();
    ASSERT_TRUE(graph->setOverlayInfo(id, placement(0, 0, 64, 64)));
    ASSERT_TRUE(graph->addSourceToGraphAsync(id));
    const int elements = elementCount(graph->pipeline());

    QElapsedTimer timer;
    timer.start();
    // Turning needs the rotation stage exchanged in: no data ever reaches the point of change.
    EXPECT_FALSE(graph->setOverlayInfo(id, placement(0, 0, 64, 64, 1)));
    const qint64 waited = timer.elapsed();
    EXPECT_GE(waited, VexaGstBaseGraph::kElementChangeTimeoutMs - 500);
    EXPECT_LT(waited, VexaGstBaseGraph::kElementChangeTimeoutMs + 10000);
    EXPECT_EQ(graph->getOverlayInfo(id).rotate, VexaGstOverlayParam::ROTATE_NONE);
    EXPECT_EQ(graph->getSourceFromGraph(id)->getRotateElement(), nullptr);
    EXPECT_EQ(elementCount(graph->pipeline()), elements);
    // The lock is free again: a placement that needs no exchange goes through at once.
    timer.restart();
    EXPECT_TRUE(graph->setOverlayInfo(id, placement(5, 5, 64, 64)));
    EXPECT_LT(timer.elapsed(), 2000);
    const int frames = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 5; }, 30000));
}

// The exchange operations on a small pipeline of their own: with data flowing an inserted
// element receives the buffers and a replaced one leaves without an end of stream reaching
// the sink; without data both end as failed within the bound and change nothing.
TEST_F(PipLiveTest, ExchangeInsertsAndReplacesInAPlayingBranch)
{
    auto graph = makeGraph();
    GstElement* pipeline =
        gst_parse_launch("videotestsrc is-live=true ! video/x-raw,width=64,height=48,framerate=30/1 ! "
                         "valve name=valve ! identity name=old ! fakesink name=sink sync=false",
                         nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement* valve = gst_bin_get_by_name(GST_BIN(pipeline), "valve");
    GstElement* old = gst_bin_get_by_name(GST_BIN(pipeline), "old");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    std::atomic<int> sunk{0};
    std::atomic<int> eos{0};
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(
        sinkPad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* counts = static_cast<std::pair<std::atomic<int>*, std::atomic<int>*>*>(data);
            if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
                ++*counts->first;
            } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                       && GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
                ++*counts->second;
            }
            return GST_PAD_PROBE_OK;
        },
        new std::pair<std::atomic<int>*, std::atomic<int>*>(&sunk, &eos),
        [](gpointer data) { delete static_cast<std::pair<std::atomic<int>*, std::atomic<int>*>*>(data); });
    gst_object_unref(sinkPad);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_TRUE(waitFor([&] { return sunk.load() > 3; }, 20000));

    struct Result {
        std::atomic<int> calls{0};
        std::atomic<bool> ok{false};
    };
    auto done = [](bool ok, void* data) {
        auto* r = static_cast<Result*>(data);
        r->ok = ok;
        ++r->calls;
    };

    // Behind the sink there is no point of change: the insert fails at once and the new
    // element it was given (floating, as made) is freed, not left behind.
    GstElement* stray = gst_element_factory_make("identity", "stray");
    std::atomic<bool> strayFreed{false};
    g_object_weak_ref(G_OBJECT(stray), [](gpointer freed, GObject*) { *static_cast<std::atomic<bool>*>(freed) = true; },
                      &strayFreed);
    Result unplaced;
    graph->insertElement(sink, stray, pipeline, done, &unplaced);
    EXPECT_EQ(unplaced.calls.load(), 1);
    EXPECT_FALSE(unplaced.ok.load());
    EXPECT_TRUE(strayFreed.load());

    // Inserted behind the valve: the counter sees the buffers that follow.
    GstElement* counter = gst_element_factory_make("identity", "counter");
    std::atomic<int> counted{0};
    g_signal_connect(counter, "handoff",
                     G_CALLBACK(+[](GstElement*, GstBuffer*, gpointer data) { ++*static_cast<std::atomic<int>*>(data); }),
                     &counted);
    g_object_set(counter, "signal-handoffs", TRUE, nullptr);
    Result inserted;
    graph->insertElement(valve, counter, pipeline, done, &inserted);
    ASSERT_TRUE(waitFor([&] { return inserted.calls.load() == 1; }, 20000));
    EXPECT_TRUE(inserted.ok.load());
    EXPECT_TRUE(waitFor([&] { return counted.load() > 3; }, 20000));

    // The old identity replaced by a new one, then the new one removed: the sink goes on, no
    // end of stream reaches it.
    GstElement* fresh = gst_element_factory_make("identity", "fresh");
    Result replaced;
    graph->replaceElement(old, fresh, pipeline, done, &replaced);
    ASSERT_TRUE(waitFor([&] { return replaced.calls.load() == 1; }, 20000));
    EXPECT_TRUE(replaced.ok.load());
    EXPECT_EQ(GST_OBJECT_PARENT(old), nullptr);
    Result removed;
    graph->replaceElement(fresh, nullptr, pipeline, done, &removed);
    ASSERT_TRUE(waitFor([&] { return removed.calls.load() == 1; }, 20000));
    EXPECT_TRUE(removed.ok.load());
    int flowing = sunk.load();
    EXPECT_TRUE(waitFor([&] { return sunk.load() > flowing + 5; }, 20000));
    EXPECT_EQ(eos.load(), 0);

    // No data: the valve closes. Both kinds end as failed, once, within the bound.
    g_object_set(valve, "drop", TRUE, nullptr);
    QElapsedTimer timer;
    timer.start();
    GstElement* never = gst_element_factory_make("identity", "never");
    Result late;
    graph->insertElement(valve, never, pipeline, done, &late);
    Result lateRemoval;
    graph->replaceElement(counter, nullptr, pipeline, done, &lateRemoval);
    EXPECT_TRUE(waitFor([&] { return late.calls.load() == 1 && lateRemoval.calls.load() == 1; },
                        VexaGstBaseGraph::kElementChangeTimeoutMs + 10000));
    EXPECT_LT(timer.elapsed(), VexaGstBaseGraph::kElementChangeTimeoutMs + 10000);
    EXPECT_FALSE(late.ok.load());
    EXPECT_FALSE(lateRemoval.ok.load());
    EXPECT_NE(GST_OBJECT_PARENT(counter), nullptr); // still in its place
    // Data again: the branch works as before, nothing of the given-up changes happens later.
    g_object_set(valve, "drop", FALSE, nullptr);
    flowing = sunk.load();
    EXPECT_TRUE(waitFor([&] { return sunk.load() > flowing + 5; }, 20000));
    EXPECT_EQ(late.calls.load(), 1);
    EXPECT_EQ(lateRemoval.calls.load(), 1);

    // A change still waiting when the graph stops ends then, as failed, without its bound.
    g_object_set(valve, "drop", TRUE, nullptr);
    GstElement* orphan = gst_element_factory_make("identity", "orphan");
    Result stopped;
    graph->insertElement(valve, orphan, pipeline, done, &stopped);
    // Real time passes on purpose: without data the change must go on waiting.
    QThread::msleep(200);
    EXPECT_EQ(stopped.calls.load(), 0);
    timer.restart();
    graph->stopGraph();
    EXPECT_EQ(stopped.calls.load(), 1);
    EXPECT_FALSE(stopped.ok.load());
    EXPECT_LT(timer.elapsed(), 2000);

    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(valve);
    gst_object_unref(old);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

// A scrolling text changing size is rebuilt; a placement given during the rebuild is kept and
// applied with it, and placements afterwards apply at once (the cycle has ended).
TEST_F(PipLiveTest, ScrollingTextIsRebuiltAndKeepsThePlacementGivenMeanwhile)
{
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    VexaGstTextParam text;
    text.text = QStringLiteral("LUMISCOPE");
    text.size = 30;
    VexaGstMarqueeParam marquee;
    marquee.pixelPerSecond = 60;
    const int id = graph->createMarqueeSourceSync(text, marquee);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(graph->setOverlayInfo(id, placement(0, 0, 400, 60)));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));

    ASSERT_TRUE(graph->setOverlayInfo(id, placement(0, 0, 500, 80))); // rebuild
    const bool rebuilding = graph->resizing();
    const VexaGstOverlayParam meanwhile = placement(40, 200, 500, 80);
    ASSERT_TRUE(graph->setOverlayInfo(id, meanwhile));
    EXPECT_TRUE(rebuilding);
    if (graph->resizing()) {
        // Its branch is away: a detach now would race the rebuild's own.
        EXPECT_FALSE(graph->removeSourceFromGraphAsync(id));
    }
    ASSERT_TRUE(waitFor([&] { return !graph->resizing(); }, 30000));
    EXPECT_TRUE(waitFor([&] { return graph->padPosition(id) == qMakePair(40, 200); }, 30000));
    EXPECT_EQ(graph->getOverlayInfo(id).ypos, 200);
    // Idle again: a move applies at once.
    ASSERT_TRUE(graph->setOverlayInfo(id, placement(60, 220, 500, 80)));
    EXPECT_EQ(graph->padPosition(id), qMakePair(60, 220));
    EXPECT_FALSE(graph->resizing());
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
}

// Output snapshots: PNG and JPEG files whose pictures are the output frame; a second request
// while one is pending is refused and the first still completes; a frame that never comes ends
// with status 1 after the bound, and the next snapshot is accepted.
TEST_F(PipLiveTest, OutputSnapshotsWriteTheFrameAndAlwaysEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int red = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(320, 180), VexaGstFrameRate(30, 1));
    const int bars = graph->createVideoTestSourceSync(VIDEO_PATTERN_SMPTE, QSize(320, 180), VexaGstFrameRate(30, 1));
    ASSERT_TRUE(graph->setOverlayInfo(red, placement(0, 0, 320, 360)));
    ASSERT_TRUE(graph->setOverlayInfo(bars, placement(320, 0, 320, 180)));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, red));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, bars));
    ASSERT_TRUE(waitFor([&] { return near(tap.lastFrame().pixelColor(480, 90), Qt::black, 10) == false; }, 30000));

    struct Statuses {
        QMutex lock;
        QList<QPair<int, int>> list; // status, source id
    } statuses;
    QObject::connect(
        graph.get(), &VexaGstBaseGraph::takeSnapshotStatus, graph.get(),
        [&](SNAPSHOT_STATUS status, int sourceId) {
            QMutexLocker locker(&statuses.lock);
            statuses.list.append({static_cast<int>(status), sourceId});
        },
        Qt::DirectConnection);
    auto statusCount = [&] {
        QMutexLocker locker(&statuses.lock);
        return statuses.list.size();
    };

    // Frames reach the frame pad slowly while the requests are made, so the first is pending.
    GstPad* framePad = graph->framePad();
    ASSERT_NE(framePad, nullptr);
    const gulong slow = gst_pad_add_probe(
        framePad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer) {
            g_usleep(300000);
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    const QString png = dir.filePath(QStringLiteral("output.png"));
    ASSERT_TRUE(graph->takeSnapshot(-1, IMAGE_FORMAT_PNG, png));
    EXPECT_FALSE(graph->takeSnapshot(-1, IMAGE_FORMAT_JPEG, dir.filePath(QStringLiteral("second.jpg"))));
    ASSERT_TRUE(waitFor([&] { return statusCount() == 1; }, 30000));
    gst_pad_remove_probe(framePad, slow);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("second.jpg"))));

    const QString jpeg = dir.filePath(QStringLiteral("output.jpg"));
    ASSERT_TRUE(graph->takeSnapshot(-1, IMAGE_FORMAT_JPEG, jpeg));
    ASSERT_TRUE(waitFor([&] { return statusCount() == 2; }, 30000));
    EXPECT_FALSE(graph->takeSnapshot(-1, IMAGE_FORMAT_BMP, dir.filePath(QStringLiteral("output.bmp"))));
    EXPECT_FALSE(graph->takeSnapshot(12345, IMAGE_FORMAT_PNG, dir.filePath(QStringLiteral("nobody.png"))));
    {
        QMutexLocker locker(&statuses.lock);
        EXPECT_EQ(statuses.list.value(0), qMakePair(0, -1));
        EXPECT_EQ(statuses.list.value(1), qMakePair(0, -1));
    }

    // The files hold the output frame: compared with a frame of the tap on a grid of points.
    const QImage frame = tap.lastFrame();
    for (const auto& [path, tolerance] : {std::make_pair(png, 12), std::make_pair(jpeg, 40)}) {
        const QImage written(path);
        ASSERT_EQ(written.size(), QSize(640, 360)) << qPrintable(path);
        int matching = 0;
        for (int y = 20; y < 360; y += 40) {
            for (int x = 20; x < 640; x += 40) {
                matching += near(written.pixelColor(x, y), frame.pixelColor(x, y), tolerance) ? 1 : 0;
            }
        }
        EXPECT_GE(matching, 9 * 16 - 6) << qPrintable(path); // bar edges may blur in JPEG
        EXPECT_TRUE(near(written.pixelColor(100, 300), Qt::red, tolerance)) << qPrintable(path);
        EXPECT_TRUE(near(written.pixelColor(480, 300), Qt::black, tolerance)) << qPrintable(path);
    }

    // No frame reaches the pad: the snapshot ends with status 1 after its bound.
    GstPad* feeding = gst_pad_get_peer(framePad);
    ASSERT_NE(feeding, nullptr);
    const gulong block = gst_pad_add_probe(feeding, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                                           [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; },
                                           nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    const QString never = dir.filePath(QStringLiteral("never.png"));
    ASSERT_TRUE(graph->takeSnapshot(-1, IMAGE_FORMAT_PNG, never));
    ASSERT_TRUE(waitFor([&] { return statusCount() == 3; }, VexaGstBaseGraph::kSnapshotTimeoutMs + 15000));
    EXPECT_GE(timer.elapsed(), VexaGstBaseGraph::kSnapshotTimeoutMs - 500);
    {
        QMutexLocker locker(&statuses.lock);
        EXPECT_EQ(statuses.list.value(2), qMakePair(1, -1));
    }
    EXPECT_FALSE(QFile::exists(never));
    gst_pad_remove_probe(feeding, block);
    gst_object_unref(feeding);
    ASSERT_TRUE(graph->takeSnapshot(-1, IMAGE_FORMAT_PNG, never));
    ASSERT_TRUE(waitFor([&] { return statusCount() == 4; }, 30000));
    EXPECT_TRUE(QFile::exists(never));
}

} // namespace
