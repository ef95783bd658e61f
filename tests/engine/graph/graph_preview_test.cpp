// The preview of a graph in a Qt widget (under xvfb-run with Mesa's software GL): the picture
// in the widget, the preview chain and its size, latency, drawing switch, the rest of a hidden
// preview, pointer reports, and the additional preview outputs with their removal.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCursor>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gst/base/gstbasetransform.h>
#include <gst/video/navigation.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "GlslRepository.h"
#include "GraphHelper.h"
#include "PreviewDrawers.h"
#include "GraphTestSupport.h"
#include "VexaGstRenderer.h"
#include "VexaGstSink.h"

using lumi::test::RunStatusRecorder;
using lumi::test::TestGraph;
using lumi::test::waitEvents;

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
        return waitEvents([&] { return recorder.count() > 0; }, 5200) && recorder.statuses.value(0) == RUN_GRAPH_OK;
    }

    QWidget widget;
    RunStatusRecorder recorder;
};

// Calls `visit` with every element of the bin's chain in link order, from the bin's sink pad.
void visitChain(GstElement* bin, const std::function<void(GstElement*)>& visit)
{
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
        visit(element);
        GstPad* src = gst_element_get_static_pad(element, "src");
        gst_object_unref(element);
        if (src) {
            pad = gst_pad_get_peer(src);
            gst_object_unref(src);
        }
    }
}

// The factories of the chain in link order.
QStringList factoryNames(GstElement* bin)
{
    QStringList names;
    visitChain(bin, [&](GstElement* element) {
        names << QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(element)));
    });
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

// Another X client that moves the pointer, presses buttons and types through XTest, as a
// user's mouse and keyboard do: the events take the server's own way to a window.
class XInput {
public:
    XInput()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~XInput()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    bool ok() const { return !xcb_connection_has_error(m_connection); }
    void moveTo(QPoint global)
    {
        fake(XCB_MOTION_NOTIFY, 0, m_root, int16_t(global.x()), int16_t(global.y()));
    }
    void click(uint8_t button)
    {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
    void tap(xcb_keysym_t keysym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        free(codes);
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
    }

private:
    void fake(uint8_t type, uint8_t detail, xcb_window_t window = XCB_NONE, int16_t x = 0, int16_t y = 0)
    {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, window, x, y, 0);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root;
};

// Records the buttons pressed and the keys released on a widget.
class InputRecorder : public QObject {
public:
    QList<Qt::MouseButton> presses;
    QList<int> keyReleases;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            presses << static_cast<QMouseEvent*>(event)->button();
        } else if (event->type() == QEvent::KeyRelease) {
            keyReleases << static_cast<QKeyEvent*>(event)->key();
        }
        return QObject::eventFilter(watched, event);
    }
};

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
    const bool shown = waitEvents(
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
    EXPECT_TRUE(waitEvents([&] { return graph.getDisplayFps() > 0.0; }, 20000));
}

TEST_F(GraphPreview, PreviewChainFollowsTheMemoryOfTheOutput)
{
    {
        TestGraph graph(true, QString::fromLatin1(kBars));
        VexaGstQWidgetRenderer renderer(&widget);
        ASSERT_TRUE(runAndWait(graph, &renderer));
        const QString sink = GraphHelper::getVideoSinkName(VIDEO_OUTPUT_OPENGL);
        EXPECT_EQ(factoryNames(graph.previewBin()),
                  QStringList({"queue", "glupload", "glcolorconvert", "vexagldrawrect", "capsfilter", sink}));
    }
    {
        // Output already in GL memory: no upload, the frame probe sits behind the queue.
        TestGraph graph(true, QString::fromLatin1(kBars) + QStringLiteral(" ! glupload"));
        graph.setOutputInGlMemory(true);
        VexaGstQWidgetRenderer renderer(&widget);
        ASSERT_TRUE(runAndWait(graph, &renderer));
        const QString sink = GraphHelper::getVideoSinkName(VIDEO_OUTPUT_OPENGL);
        EXPECT_EQ(factoryNames(graph.previewBin()), QStringList({"queue", "vexagldrawrect", "capsfilter", sink}));
        EXPECT_TRUE(waitEvents([&] { return graph.getDisplayFps() > 0.0; }, 20000));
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

// A graph whose picture comes out of an OpenGL mixer, as the application's does.
class MixerGraph : public TestGraph {
public:
    MixerGraph()
        : TestGraph(true, QStringLiteral("videotestsrc name=camera is-live=true pattern=smpte ! capsfilter "
                                         "caps=video/x-raw,width=320,height=240,framerate=30/1 ! glupload ! "
                                         "glvideomixer name=mixer ! video/x-raw(memory:GLMemory),width=320,height=240 ! "
                                         "gldownload"))
    {
    }

protected:
    GstElement* composingElement() const override
    {
        GstElement* mixer = m_pipeline ? gst_bin_get_by_name(GST_BIN(m_pipeline), "mixer") : nullptr;
        if (mixer) {
            gst_object_unref(mixer); // the pipeline keeps it
        }
        return mixer;
    }
};

// Counts the buffers through a pad.
struct PadCounter {
    std::atomic<int> buffers{0};
    void attach(GstPad* pad)
    {
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer self) {
                ++static_cast<PadCounter*>(self)->buffers;
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(pad);
    }
};

TEST_F(GraphPreview, HiddenPreviewDrawsNothingAndItsMixerRestsUntilShownOrAnOutputNeedsIt)
{
    MixerGraph graph;
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(runAndWait(graph, &renderer));
    graph.startPreview();
    GstElement* sink = graph.previewSink();
    ASSERT_NE(sink, nullptr);
    GstElement* camera = gst_bin_get_by_name(GST_BIN(graph.pipeline()), "camera");
    GstElement* mixer = gst_bin_get_by_name(GST_BIN(graph.pipeline()), "mixer");
    ASSERT_TRUE(camera && mixer);
    PadCounter captured, composed;
    captured.attach(gst_element_get_static_pad(camera, "src"));
    composed.attach(gst_element_get_static_pad(mixer, "src"));
    gst_object_unref(camera);
    gst_object_unref(mixer);
    const auto drawing = [&] {
        gboolean render = FALSE;
        g_object_get(sink, "do-render", &render, nullptr);
        return render == TRUE;
    };
    ASSERT_TRUE(waitEvents([&] { return composed.buffers > 5; }, 20000));
    EXPECT_TRUE(drawing());
    EXPECT_FALSE(graph.isComposingAtRest());

    graph.setPreviewShown(false);
    EXPECT_FALSE(drawing());
    EXPECT_TRUE(graph.isComposingAtRest());
    // The camera goes on (60 more frames) while at most the frames already under way come out.
    int atRest = composed.buffers;
    int from = captured.buffers;
    ASSERT_TRUE(waitEvents([&] { return captured.buffers >= from + 60; }, 30000));
    EXPECT_LE(composed.buffers - atRest, 2);

    // A snapshot of the picture wakes the mixer, is written, and the mixer rests again.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rest.png"));
    std::atomic<int> snapshot{-1};
    QObject::connect(
        &graph, &VexaGstBaseGraph::takeSnapshotStatus, &graph,
        [&](SNAPSHOT_STATUS status, int) { snapshot = status; }, Qt::DirectConnection);
    ASSERT_TRUE(graph.takeSnapshot(-1, IMAGE_FORMAT_PNG, path));
    ASSERT_TRUE(waitEvents([&] { return snapshot >= 0; }, 20000));
    EXPECT_EQ(snapshot, SNAPSHOT_OK);
    EXPECT_EQ(QImage(path).size(), QSize(320, 240));
    EXPECT_TRUE(graph.isComposingAtRest());
    atRest = composed.buffers;
    from = captured.buffers;
    ASSERT_TRUE(waitEvents([&] { return captured.buffers >= from + 60; }, 30000));
    EXPECT_LE(composed.buffers - atRest, 2);

    // Shown again: drawn, and composed from the next frame on.
    graph.setPreviewShown(true);
    EXPECT_TRUE(drawing());
    EXPECT_FALSE(graph.isComposingAtRest());
    atRest = composed.buffers;
    EXPECT_TRUE(waitEvents([&] { return composed.buffers >= atRest + 30; }, 20000));
}

namespace {
// The drawing elements of the preview chain (the rectangle stage, shaders), in link order,
// each with a reference.
QList<GstElement*> chainShaders(GstElement* bin)
{
    QList<GstElement*> shaders;
    visitChain(bin, [&](GstElement* element) {
        const char* factory = GST_OBJECT_NAME(gst_element_get_factory(element));
        if (g_str_equal(factory, "glshader") || g_str_equal(factory, "vexagldrawrect")) {
            shaders << GST_ELEMENT(gst_object_ref(element));
        }
    });
    return shaders;
}

void unrefAll(QList<GstElement*>& elements)
{
    for (GstElement* element : elements) {
        gst_object_unref(element);
    }
    elements.clear();
}

float uniformOf(GstElement* shader, const char* field)
{
    GstStructure* uniforms = nullptr;
    g_object_get(shader, "uniforms", &uniforms, nullptr);
    float value = -1.0F;
    int enable = -1;
    if (uniforms && g_str_equal(field, "enable") && gst_structure_get_int(uniforms, "enable", &enable)) {
        value = static_cast<float>(enable);
    } else if (uniforms) {
        gst_structure_get(uniforms, field, G_TYPE_FLOAT, &value, nullptr);
    }
    if (uniforms) {
        gst_structure_free(uniforms);
    }
    return value;
}
} // namespace

// With nothing drawn over it the picture reaches the sink as it is, passed through the drawing
// stage undrawn (the sink scales it as it draws it); with a rectangle over it, the stage draws
// it fitted into the window with its own shape, never larger than the picture.
TEST_F(GraphPreview, PreviewIsDrawnAtItsWindowsSizeOnlyWhileSomethingIsDrawnOverIt)
{
    MixerGraph graph;
    widget.resize(200, 120);
    ASSERT_TRUE(waitEvents([&] { return widget.size() == QSize(200, 120); }, 5000));
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(runAndWait(graph, &renderer));
    graph.startPreview();
    GstPad* input = gst_element_get_static_pad(graph.previewSink(), "sink");
    GstElement* stage = nullptr;
    {
        QList<GstElement*> drawing = chainShaders(graph.previewBin());
        ASSERT_EQ(drawing.size(), 1);
        stage = GST_ELEMENT(gst_object_ref(drawing.first()));
        unrefAll(drawing);
    }
    ASSERT_STREQ(GST_OBJECT_NAME(gst_element_get_factory(stage)), "vexagldrawrect");
    const auto drawnSize = [&] {
        GstCaps* caps = gst_pad_get_current_caps(input);
        QSize size;
        if (caps) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            int w = 0, h = 0;
            gst_structure_get_int(s, "width", &w);
            gst_structure_get_int(s, "height", &h);
            size = QSize(w, h);
            gst_caps_unref(caps);
        }
        return size;
    };
    const auto passing = [&] { return gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(stage)) == TRUE; };
    // The 320x240 picture fitted into 200x120 with its own shape is 160x120.
    const struct {
        const char* name;
        QSize window;
        bool rectangle;
        QSize drawn;
    } steps[] = {
        {"nothing drawn", QSize(200, 120), false, QSize(320, 240)},
        {"a rectangle", QSize(200, 120), true, QSize(160, 120)},
        {"a rectangle, window larger than the picture", QSize(640, 480), true, QSize(320, 240)},
        {"a rectangle, window smaller again", QSize(200, 120), true, QSize(160, 120)},
        {"the rectangle stopped", QSize(200, 120), false, QSize(320, 240)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        widget.resize(step.window);
        ASSERT_TRUE(waitEvents([&] { return widget.size() == step.window; }, 5000));
        if (step.rectangle) {
            graph.drawRect(QRect(40, 30, 100, 80), Qt::red);
        } else {
            graph.stopDrawRect();
        }
        EXPECT_TRUE(waitEvents([&] { return drawnSize() == step.drawn && passing() == !step.rectangle; }, 20000))
            << drawnSize().width() << "x" << drawnSize().height() << (passing() ? " passed" : " drawn");
    }
    gst_object_unref(stage);
    gst_object_unref(input);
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
    // The sink places a pointer on the picture once it has drawn it; until then (a loaded
    // machine, a preview renegotiating its size) it reports the picture's corner. A move is
    // sent again until one is placed inside the picture.
    auto placed = [&] {
        for (const QList<QVariant>& move : qAsConst(moves)) {
            if (move.at(0).toInt() + move.at(1).toInt() > 0) {
                return true;
            }
        }
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (!placed() && clock.elapsed() < 20000) {
        const int before = moves.count();
        gst_navigation_send_mouse_event(GST_NAVIGATION(inner), "mouse-move", 0, 100, 60);
        waitEvents([&] { return moves.count() > before; }, 2000);
    }
    gst_object_unref(inner);
    ASSERT_GT(moves.count(), 0);
    EXPECT_TRUE(placed()) << "every move was reported at " << moves.last().at(0).toInt() << ","
                          << moves.last().at(1).toInt();
}

TEST_F(GraphPreview, PressesAndKeysOverThePictureReachTheWidget)
{
    // The application's preview takes the mouse and the keys over the picture itself (child
    // selection, context menu, leaving the window mode): the window the sink draws in must
    // not take them away.
    TestGraph graph(true, QString::fromLatin1(kBars));
    VexaGstQWidgetRenderer renderer(&widget);
    ASSERT_TRUE(runAndWait(graph, &renderer));
    graph.startPreview();
    ASSERT_TRUE(waitEvents([&] { return graph.getDisplayFps() > 0.0; }, 20000)) << "the picture is drawn";

    InputRecorder recorder;
    widget.installEventFilter(&recorder);
    widget.activateWindow();
    widget.setFocus(Qt::OtherFocusReason);
    XInput input;
    ASSERT_TRUE(input.ok());
    const QPoint centre = widget.mapToGlobal(QPoint(widget.width() / 2, widget.height() / 2));
    input.moveTo(centre);
    // The server has put the pointer there before the clicks go.
    ASSERT_TRUE(waitEvents([&] { return QCursor::pos() == centre; }, lumi::test::scaledMs(10000)))
        << "pointer not moved";

    input.click(3);
    input.click(1);
    EXPECT_TRUE(waitEvents([&] { return recorder.presses.size() >= 2; }, 5000));
    EXPECT_EQ(recorder.presses, QList<Qt::MouseButton>({Qt::RightButton, Qt::LeftButton}));

    input.tap(0xff1b); // Escape
    EXPECT_TRUE(waitEvents([&] { return !recorder.keyReleases.isEmpty(); }, 5000));
    EXPECT_EQ(recorder.keyReleases, QList<int>({Qt::Key_Escape}));
    widget.removeEventFilter(&recorder);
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
    EXPECT_TRUE(waitEvents([&] { return frames.load() >= 15; }, 20000)) << frames.load();

    ASSERT_TRUE(graph.deleteSink(id));
    ASSERT_TRUE(waitEvents([&] { return deleted.count() > 0; }, lumi::test::scaledMs(20000)));
    // A second report would come from the bus's handling of the output's end or from the
    // queued signals: both are through once a marker behind them is.
    ASSERT_TRUE(graph.drainBus(30000));
    QCoreApplication::processEvents();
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


// The quadrilateral and the image come and go in the preview chain: one quad element however
// often it is drawn, gone after stopDrawQuad, and a new one for the next quad; the image overlay
// sits behind the rectangle stage and its placement reads back. Nothing is drawn or waited for
// on a graph that is not running.
TEST_F(GraphPreview, QuadAndImageComeAndGoInThePreviewChain)
{
    TestGraph graph(true, QString::fromLatin1(kBars));
    VexaGstQWidgetRenderer renderer(&widget);
    graph.drawQuad(Medora::VexaGstQuad(), Qt::green); // not running: refused at once
    ASSERT_TRUE(runAndWait(graph, &renderer));
    graph.startPreview();
    const QStringList plain = factoryNames(graph.previewBin());
    QList<GstElement*> shaders = chainShaders(graph.previewBin());
    ASSERT_EQ(shaders.size(), 1); // the rectangle drawer's
    unrefAll(shaders);

    Medora::VexaGstQuad quad;
    quad.topLeft = QPoint(20, 30);
    quad.topRight = QPoint(300, 20);
    quad.bottomLeft = QPoint(40, 200);
    quad.bottomRight = QPoint(310, 220);
    graph.drawQuad(quad, Qt::green);
    quad.topLeft = QPoint(64, 48);
    graph.drawQuad(quad, Qt::red);
    QStringList withQuad = plain;
    withQuad.insert(withQuad.size() - 1, QStringLiteral("glshader")); // just in front of the sink
    EXPECT_EQ(factoryNames(graph.previewBin()), withQuad);
    shaders = chainShaders(graph.previewBin());
    ASSERT_EQ(shaders.size(), 2);
    GstElement* quadShader = shaders.last();
    EXPECT_EQ(uniformOf(quadShader, "enable"), 1.0F);
    EXPECT_NEAR(uniformOf(quadShader, "tl_x") * uniformOf(quadShader, "width"), 64.0F, 0.01F);
    EXPECT_NEAR(uniformOf(quadShader, "tl_y") * uniformOf(quadShader, "height"), 48.0F, 0.01F);
    EXPECT_EQ(uniformOf(quadShader, "color_r"), 1.0F);
    EXPECT_EQ(uniformOf(quadShader, "color_g"), 0.0F);
    unrefAll(shaders);

    graph.stopDrawQuad();
    EXPECT_EQ(factoryNames(graph.previewBin()), plain);
    graph.drawQuad(quad, Qt::blue);
    shaders = chainShaders(graph.previewBin());
    EXPECT_EQ(shaders.size(), 2);
    unrefAll(shaders);
    graph.stopDrawQuad();
    EXPECT_EQ(factoryNames(graph.previewBin()), plain);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::magenta);
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(png));
    graph.drawImage(dir.filePath(QStringLiteral("missing.png")), QRect(0, 0, 10, 10), 1.0);
    EXPECT_EQ(factoryNames(graph.previewBin()), plain);
    QRect rect(1, 2, 3, 4);
    double alpha = 0.25;
    graph.getImageOverlayParam(rect, alpha); // nothing shown: left as they were
    EXPECT_EQ(rect, QRect(1, 2, 3, 4));
    EXPECT_EQ(alpha, 0.25);
    graph.drawImage(png, QRect(QPoint(10, 20), QPoint(89, 59)), 0.5);
    QStringList withImage = factoryNames(graph.previewBin());
    EXPECT_EQ(withImage.indexOf("gloverlay"), withImage.indexOf("vexagldrawrect") + 1);
    graph.getImageOverlayParam(rect, alpha);
    EXPECT_EQ(rect, QRect(QPoint(10, 20), QPoint(89, 59)));
    EXPECT_DOUBLE_EQ(alpha, 0.5);
    graph.stopDrawImage();
    EXPECT_EQ(factoryNames(graph.previewBin()), plain);

    // The rectangle drawer's element: fractions of the canvas, line widths of the surface.
    graph.drawRect(QRect(100, 50, 200, 100), Qt::yellow);
    shaders = chainShaders(graph.previewBin());
    ASSERT_EQ(shaders.size(), 1);
    const float W = uniformOf(shaders.first(), "width");
    EXPECT_EQ(uniformOf(shaders.first(), "enable"), 1.0F);
    EXPECT_FLOAT_EQ(uniformOf(shaders.first(), "x1"), 100.0F / W);
    EXPECT_FLOAT_EQ(uniformOf(shaders.first(), "x2"), 300.0F / W);
    // Re-reading the window size sets the line widths for the widget's size again.
    GstStructure* stale = gst_structure_new("uniforms", "enable", G_TYPE_INT, 1, "line_width", G_TYPE_FLOAT, 0.0F,
                                            nullptr);
    g_object_set(shaders.first(), "uniforms", stale, nullptr);
    gst_structure_free(stale);
    graph.onWindownResize();
    EXPECT_FLOAT_EQ(uniformOf(shaders.first(), "line_width"), 2.0F / widget.width());
    EXPECT_FLOAT_EQ(uniformOf(shaders.first(), "x1"), 100.0F / W);
    graph.stopDrawRect();
    EXPECT_EQ(uniformOf(shaders.first(), "enable"), 0.0F);
    unrefAll(shaders);

    // A graph kind without a grid: refused, and the setting stays off.
    EXPECT_FALSE(graph.showGrid(true));
    EXPECT_FALSE(graph.isShowGrid());
    Medora::VexaGstBackground background;
    EXPECT_FALSE(graph.updateVideoMixerBackground(background));
    EXPECT_FALSE(graph.setOverlayInfo(0, VexaGstOverlayParam()));
}

// The drawers' uniforms, computed by hand: fractions of the frame, widths of the surface.
TEST(PreviewDrawers, UniformsFollowFrameAndSurface)
{
    lumi::test::ensureEngine();
    GstElement* element = gst_element_factory_make("glshader", nullptr);
    ASSERT_NE(element, nullptr);
    gst_object_ref_sink(element);
    {
        DrawRect rect(QSize(1920, 1080), element);
        rect.update(QSize(960, 540)); // not drawing: nothing set
        EXPECT_EQ(uniformOf(element, "x1"), -1.0F);
        rect.draw(QSize(960, 540), QRect(100, 50, 200, 100), QColor(255, 0, 0));
        EXPECT_FLOAT_EQ(uniformOf(element, "x1"), 100.0F / 1920);
        EXPECT_FLOAT_EQ(uniformOf(element, "x2"), 300.0F / 1920);
        EXPECT_FLOAT_EQ(uniformOf(element, "y1"), 50.0F / 1080);
        EXPECT_FLOAT_EQ(uniformOf(element, "y2"), 150.0F / 1080);
        EXPECT_FLOAT_EQ(uniformOf(element, "line_width"), 2.0F / 960);
        EXPECT_FLOAT_EQ(uniformOf(element, "square_width"), 10.0F / 960);
        rect.stop();
        EXPECT_EQ(uniformOf(element, "enable"), 0.0F);
    }
    {
        Medora::DrawQuad quad(QSize(1920, 1080), element);
        Medora::VexaGstQuad shape;
        shape.topRight = QPoint(960, 0);
        quad.draw(QSize(960, 540), shape, Qt::white);
        EXPECT_FLOAT_EQ(uniformOf(element, "inner_radius"), 5.625F);
        EXPECT_FLOAT_EQ(uniformOf(element, "outer_radius"), 11.25F);
        EXPECT_FLOAT_EQ(uniformOf(element, "tr_x"), 0.5F);
        quad.update(QSize(1920, 1080));
        EXPECT_FLOAT_EQ(uniformOf(element, "line_width"), 2.0F / 1920);
        // An empty surface would divide by zero: nothing is set.
        quad.update(QSize(0, 0));
        EXPECT_FLOAT_EQ(uniformOf(element, "line_width"), 2.0F / 1920);
    }
    gst_object_unref(element);
}

// Every shader of the engine compiles and runs in the shader element (a frame with an error
// would end the pipeline with an error instead of its end of stream).
TEST(ShaderSources, EveryShaderRunsInTheShaderElement)
{
    lumi::test::ensureEngine();
    const std::pair<const char*, GString* (*)()> shaders[] = {
        {"grid", GlslRepository::createDrawGridShader},
        {"crop", GlslRepository::createVideoCropShader},
        {"quadrilateral", GlslRepository::createDrawQuadShader},
        {"HDR to SDR", GlslRepository::createHdrToSdrShader},
        {"chroma key", GlslRepository::createChromaKeyBackgroundRemovalShader},
        {"keystone", GlslRepository::createAutoKeystoneCorrectionShader},
    };
    for (const auto& [name, make] : shaders) {
        GstElement* pipeline = gst_parse_launch(
            "gltestsrc num-buffers=3 ! video/x-raw(memory:GLMemory),width=64,height=48 ! glshader name=shader ! "
            "fakesink",
            nullptr);
        ASSERT_NE(pipeline, nullptr);
        GstElement* shader = gst_bin_get_by_name(GST_BIN(pipeline), "shader");
        GString* text = make();
        ASSERT_TRUE(g_str_has_prefix(text->str, "#version 100\n")) << name;
        g_object_set(shader, "fragment", text->str, nullptr);
        GlslRepository::freeShader(text);
        gst_object_unref(shader);
        EXPECT_TRUE(lumi::test::runToEos(pipeline, 30 * GST_SECOND)) << name;
        gst_object_unref(pipeline);
    }
}
