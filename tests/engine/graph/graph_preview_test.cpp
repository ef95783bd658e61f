// The preview of a graph in a Qt widget (under xvfb-run with Mesa's software GL): the picture
// in the widget, the preview chain, latency, drawing switch, pointer reports, and the
// additional preview outputs with their removal.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gst/video/navigation.h>

#include "GraphHelper.h"
#include "GraphTestSupport.h"
#include "VexaGstRenderer.h"
#include "VexaGstSink.h"

using lumi::test::RunStatusRecorder;
using lumi::test::TestGraph;
using lumi::test::waitUntil;

namespace {

const char* kBars = "videotestsrc is-live=true pattern=smpte ! capsfilter "
                    "caps=video/x-raw,width=320,height=240,framerate=30/1";

class GraphPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumi::test::ensureEngine();
        widget.resize(320, 240);
        widget.setAttribute(Qt::WA_NativeWindow);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    bool runAndWait(TestGraph& graph, VexaGstRenderer* renderer)
    {
        recorder.attach(&graph);
        if (!graph.runGraph(renderer)) {
            return false;
        }
        return waitUntil([&] { return recorder.count() > 0; }, 5200) && recorder.statuses.value(0) == RUN_GRAPH_OK;
    }

    QWidget widget;
    RunStatusRecorder recorder;
};

QStringList factoryNames(GstElement* bin)
{
    // The chain in link order, from the bin's sink pad.
    QStringList names;
    GstPad* ghost = gst_element_get_static_pad(bin, "sink");
    GstPad* pad = ghost ? gst_ghost_pad_get_target(GST_GHOST_PAD(ghost)) : nullptr;
    if (ghost) {
        gst_object_unref(ghost);
    }
    while (pad) {
        GstElement* element = gst_pad_get_parent_element(pad);
        gst_object_unref(pad);
        pad = nullptr;
        if (!element) {
            break;
        }
        names << QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(element)));
        GstPad* src = gst_element_get_static_pad(element, "src");
        gst_object_unref(element);
        if (src) {
            pad = gst_pad_get_peer(src);
            gst_object_unref(src);
        }
    }
    return names;
}

// A signal argument of an engine status type, as QSignalSpy stored it.
template <typename T>
T statusArg(const QVariant& value)
{
    return *static_cast<const T*>(value.constData());
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

} // namespace

TEST_F(GraphPreview, WidgetShowsTheTestPattern)
{
    TestGraph graph(true, QString::fromLatin1(kBars));
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(runAndWait(graph, &renderer));
    graph.startPreview();

    // The top of the colour bars: white, yellow, cyan, green, magenta, red, blue.
    const QRgb bars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                         qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};
    QImage grab;
    int matching = 0;
    const bool shown = waitUntil(
        [&] {
            grab = QGuiApplication::primaryScreen()->grabWindow(widget.winId()).toImage();
            matching = 0;
            for (int i = 0; i < 7; ++i) {
                const int x = static_cast<int>((i + 0.5) * grab.width() / 7);
                matching += near(grab.pixel(x, grab.height() / 5), bars[i], 48) ? 1 : 0;
            }
            return matching == 7;
        },
        8000);
    if (!shown) {
        grab.save(QDir(QString::fromLocal8Bit(qgetenv("HOME"))).filePath(QStringLiteral("preview-grab.png")));
    }
    EXPECT_TRUE(shown) << matching << " of 7 bars in a grab of " << grab.width() << "x" << grab.height();
    EXPECT_TRUE(waitUntil([&] { return graph.getDisplayFps() > 0.0; }, 20000));
}

TEST_F(GraphPreview, PreviewChainFollowsTheMemoryOfTheOutput)
{
    {
        TestGraph graph(true, QString::fromLatin1(kBars));
        VexaGstQWidgetRenderer renderer(&widget);
        ASSERT_TRUE(runAndWait(graph, &renderer));
        const QString sink = GraphHelper::getVideoSinkName(VIDEO_OUTPUT_OPENGL);
        EXPECT_EQ(factoryNames(graph.previewBin()),
                  QStringList({"queue", "glupload", "glcolorconvert", "glshader", sink}));
    }
    {
        // Output already in GL memory: no upload, the frame probe sits behind the queue.
        TestGraph graph(true, QString::fromLatin1(kBars) + QStringLiteral(" ! glupload"));
        graph.setOutputInGlMemory(true);
        VexaGstQWidgetRenderer renderer(&widget);
        ASSERT_TRUE(runAndWait(graph, &renderer));
        const QString sink = GraphHelper::getVideoSinkName(VIDEO_OUTPUT_OPENGL);
        EXPECT_EQ(factoryNames(graph.previewBin()), QStringList({"queue", "glshader", sink}));
        EXPECT_TRUE(waitUntil([&] { return graph.getDisplayFps() > 0.0; }, 20000));
    }
}

TEST_F(GraphPreview, LatencyBecomesTheSinkOffsetAndIsFixedWhileRunning)
{
    TestGraph graph(true, QString::fromLatin1(kBars));
    EXPECT_TRUE(graph.setPreviewLatency(40));
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(runAndWait(graph, &renderer));
    gboolean sync = FALSE;
    gint64 offset = 0;
    g_object_get(graph.previewSink(), "sync", &sync, "ts-offset", &offset, nullptr);
    EXPECT_TRUE(sync);
    EXPECT_EQ(offset, 40000000);
    EXPECT_FALSE(graph.setPreviewLatency(80));
}

TEST_F(GraphPreview, DrawingStartsOffAndFollowsStartAndStop)
{
    TestGraph graph(true, QString::fromLatin1(kBars));
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(runAndWait(graph, &renderer));
    GstElement* sink = graph.previewSink();
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "do-render")) {
        GTEST_SKIP() << GST_OBJECT_NAME(gst_element_get_factory(sink)) << " has no drawing switch";
    }
    gboolean render = TRUE;
    g_object_get(sink, "do-render", &render, nullptr);
    EXPECT_FALSE(render);
    graph.startPreview();
    g_object_get(sink, "do-render", &render, nullptr);
    EXPECT_TRUE(render);
    graph.stopPreview();
    g_object_get(sink, "do-render", &render, nullptr);
    EXPECT_FALSE(render);
}

TEST_F(GraphPreview, PointerMovesOverTheWindowAreSignalled)
{
    TestGraph graph(true, QString::fromLatin1(kBars));
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(runAndWait(graph, &renderer));
    if (graph.mouseMoveHandlerId() == 0) {
        GTEST_SKIP() << "the OpenGL window sink in use has no mouse-move signal";
    }
    QSignalSpy moves(&graph, &VexaGstBaseGraph::glWindowMouseMove);
    GstElement* inner = gst_bin_get_by_name(GST_BIN(graph.previewSink()), "sink");
    ASSERT_NE(inner, nullptr);
    gst_navigation_send_mouse_event(GST_NAVIGATION(inner), "mouse-move", 0, 100, 60);
    gst_object_unref(inner);
    ASSERT_TRUE(waitUntil([&] { return moves.count() > 0; }, 2000));
    EXPECT_GT(moves.first().at(0).toInt() + moves.first().at(1).toInt(), 0);
}

TEST_F(GraphPreview, AdditionalPreviewIsAddedShownAndRemovedOnce)
{
    TestGraph graph(true, QString::fromLatin1(kBars));
    VexaGstQWidgetRenderer renderer(&widget);
    QWidget second;
    second.resize(160, 120);
    second.setAttribute(Qt::WA_NativeWindow);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    VexaGstQWidgetRenderer secondRenderer(&second);

    EXPECT_EQ(graph.addPrevew(&secondRenderer), -1); // not running yet
    ASSERT_TRUE(runAndWait(graph, &renderer));

    QSignalSpy added(&graph, &VexaGstBaseGraph::addSinkStatus);
    QSignalSpy deleted(&graph, &VexaGstBaseGraph::deleteSinkStatus);

    // A renderer the sink cannot use: nothing is added, nothing reported.
    struct OtherRenderer : VexaGstRenderer {
        OtherRenderer() : VexaGstRenderer(static_cast<TYPE>(1)) {}
        void setVisible(bool) override {}
        QSize getSize() override { return {}; }
    } other;
    EXPECT_EQ(graph.addPrevew(&other), -1);
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(graph.sinkCount(), 0);

    const int id = graph.addPrevew(&secondRenderer);
    ASSERT_GE(id, 0);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(statusArg<ADD_SINK_STATUS>(added.first().at(0)), ADD_SINK_OK);
    EXPECT_EQ(added.first().at(1).toInt(), id);

    const QByteArray name = QStringLiteral("vexasink__%1").arg(id).toUtf8();
    GstElement* bin = gst_bin_get_by_name(GST_BIN(graph.pipeline()), name.constData());
    ASSERT_NE(bin, nullptr);
    // Frames reach the additional window sink.
    std::atomic<int> frames{0};
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    ASSERT_EQ(gst_iterator_next(it, &item), GST_ITERATOR_OK);
    GstPad* sinkPad = gst_element_get_static_pad(GST_ELEMENT(g_value_get_object(&item)), "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER,
                      [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                          ++*static_cast<std::atomic<int>*>(data);
                          return GST_PAD_PROBE_OK;
                      },
                      &frames, nullptr);
    gst_object_unref(sinkPad);
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_object_unref(bin);
    EXPECT_TRUE(waitUntil([&] { return frames.load() >= 15; }, 20000)) << frames.load();

    ASSERT_TRUE(graph.deleteSink(id));
    ASSERT_TRUE(waitUntil([&] { return deleted.count() > 0; }, 2000));
    QTest::qWait(500);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(statusArg<DELETE_SINK_STATUS>(deleted.first().at(0)), DELETE_SINK_OK);
    EXPECT_EQ(deleted.first().at(1).toInt(), id);
    bin = gst_bin_get_by_name(GST_BIN(graph.pipeline()), name.constData());
    EXPECT_EQ(bin, nullptr);
    if (bin) {
        gst_object_unref(bin);
    }
    EXPECT_EQ(graph.sinkCount(), 0);
    EXPECT_FALSE(graph.deleteSink(id));

    // Ids are not reused; the main preview kept running through all of it.
    const int next = graph.addPrevew(&secondRenderer);
    EXPECT_EQ(next, id + 1);
    EXPECT_TRUE(graph.isGraphRunning());
}
