// The application's road: a picture-in-picture graph with a test-pattern source feeds the
// virtual camera at YUY2 1280x720, 30 fps; a client of the service reads the frames, each the
// red picture of the mixer in every pixel. Graphs run in turn share one GL display.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <gst/gl/gl.h>
#include <set>

#include "AttachAndWait.h"
#include "BinElements.h"
#include "BlackOpenGlOutput.h"
#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "MacDeviceManager.h"
#include "VexaGstGlDisplay.h"
#include "VexaGstPipGraph.h"
#include "dalrelay/VcamClient.h"
#include "VcamTestSupport.h"

using namespace Medora::Lumiscope;

namespace {

using PipGraph = lumi::test::PipGraphView;

// Runs an OpenGL graph with a red test pattern filling its 1280x720 picture.
void runRedGraph(VexaGstPipGraph& graph)
{
    lumi::test::setBlackOpenGlOutput(graph);
    ASSERT_TRUE(graph.runGraph());
    QElapsedTimer t;
    t.start();
    while (!graph.isGraphRunning() && t.elapsed() < 10000) {
        QThread::msleep(10);
    }
    ASSERT_TRUE(graph.isGraphRunning());
    const int red = graph.createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(1280, 720), VexaGstFrameRate(30, 1));
    ASSERT_GE(red, 0);
    VexaGstOverlayParam full;
    full.width = 1280;
    full.height = 720;
    ASSERT_TRUE(graph.setOverlayInfo(red, full));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(graph, red));
}

// What the client read: frames of the right size, and the YUY2 groups of the last one that
// are not red (studio range, BT.601 or BT.709: Y 81 or 63, U 90 or 102, V 240).
struct RedFrames {
    int frames = 0;
    int wrong = -1;
    size_t firstWrong = 0;
    std::vector<uint8_t> frame;
};

// Reads until `wanted` frames came and the last one is red in every group, or 60 s passed (a
// generous time-out: the machine may be busy; the first pictures of a new output may be black).
RedFrames readRedFrames(vcam::VcamClient& client, int wanted)
{
    const size_t frameSize = 1280u * 720u * 2u;
    RedFrames got;
    QElapsedTimer t;
    t.start();
    while ((got.frames < wanted || got.wrong != 0) && t.elapsed() < 60000) {
        if (client.readFrame(got.frame, 500) && got.frame.size() == frameSize) {
            ++got.frames;
            got.wrong = 0;
            for (size_t i = 0; i + 3 < got.frame.size(); i += 4) {
                const std::vector<uint8_t>& f = got.frame;
                const bool red = f[i] >= 55 && f[i] <= 90 && f[i + 2] >= 55 && f[i + 2] <= 90 && f[i + 1] >= 80
                                 && f[i + 1] <= 110 && f[i + 3] >= 220;
                if (!red && got.wrong++ == 0) {
                    got.firstWrong = i;
                }
            }
        }
    }
    return got;
}

void expectRed(const RedFrames& got, int wanted)
{
    EXPECT_GE(got.frames, wanted);
    ASSERT_EQ(got.frame.size(), 1280u * 720u * 2u);
    const size_t i = got.firstWrong;
    EXPECT_EQ(got.wrong, 0) << "first at byte " << i << ": " << int(got.frame[i]) << " " << int(got.frame[i + 1])
                            << " " << int(got.frame[i + 2]) << " " << int(got.frame[i + 3]);
}

// The GL displays that the GL elements in `bin` (and its bins) work with; `elements` counts the
// elements that have a GL context.
std::set<GstGLDisplay*> glDisplaysIn(GstElement* bin, int& elements)
{
    std::set<GstGLDisplay*> displays;
    elements = 0;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GObject* element = G_OBJECT(g_value_get_object(&item));
        GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "context");
        GstGLContext* context = nullptr;
        if (spec && g_type_is_a(spec->value_type, GST_TYPE_GL_CONTEXT)) {
            g_object_get(element, "context", &context, nullptr);
        }
        if (context) {
            ++elements;
            GstGLDisplay* display = gst_gl_context_get_display(context);
            displays.insert(display);
            gst_object_unref(display); // compared while the test holds the shared one
            gst_object_unref(context);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return displays;
}

// The bin that holds the virtual camera's element.
GstElement* virtualCameraBranch(GstElement* pipeline)
{
    GstElement* branch = nullptr;
    lumi::test::visitElements(pipeline, [&](GstElement* element) {
        if (lumi::test::madeBy(element, "vexavirtualvideosink")) {
            branch = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(element)));
        }
        return !branch;
    });
    return branch;
}

} // namespace

TEST(VirtualCameraPip, MixedPictureReachesTheClient)
{
    MacDeviceManager* manager = nullptr;
    QString deviceId;
    ASSERT_NO_FATAL_FAILURE(
        lumi::test::startServiceWithDevice(manager, QStringLiteral("pip"), QStringLiteral("Lumiscope"), QSize(1280, 720), deviceId));

    VexaGstPipGraph graph(QSize(1280, 720), false);
    ASSERT_NO_FATAL_FAILURE(runRedGraph(graph));

    const int sink = graph.addVirtualVideoSink(deviceId);
    ASSERT_GE(sink, 0);

    vcam::VcamClient client;
    std::vector<vcam::DeviceState> states;
    ASSERT_NO_FATAL_FAILURE(lumi::test::connectAndStartStream(client, manager->socketPath().toStdString(), states));

    // Frames keep coming, and once the first pictures of the new output have passed they show
    // the mixed picture.
    ASSERT_NO_FATAL_FAILURE(expectRed(readRedFrames(client, 30), 30));

    EXPECT_TRUE(graph.deleteSink(sink));
    client.stopStream(states[0].guid);
    client.disconnect();
    graph.stopGraph();
    manager->destroyDevice(deviceId);
    manager->stopService();
}

// Graphs started one after the other, with the virtual camera output added to each while it
// runs, use one GL display: their mixer and preview chain, and the output's own conversion and
// download. Engine shutdown drops the engine's hold on it, but the graph still running keeps
// it open (its frames go on); the display goes once that graph has stopped.
TEST(VirtualCameraPip, GraphsInTurnAndTheirOutputShareOneGlDisplay)
{
    MacDeviceManager* manager = nullptr;
    QString deviceId;
    ASSERT_NO_FATAL_FAILURE(
        lumi::test::startServiceWithDevice(manager, QStringLiteral("pip"), QStringLiteral("Lumiscope"), QSize(1280, 720), deviceId));
    vcam::VcamClient client;
    std::vector<vcam::DeviceState> states;
    ASSERT_NO_FATAL_FAILURE(lumi::test::connectAndStartStream(client, manager->socketPath().toStdString(), states));

    GstObject* shared = nullptr;
    GWeakRef lastDisplay;
    g_weak_ref_init(&lastDisplay, nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PipGraph graph(QSize(1280, 720), false);
        ASSERT_NO_FATAL_FAILURE(runRedGraph(graph));
        const int sink = graph.addVirtualVideoSink(deviceId);
        ASSERT_GE(sink, 0);
        ASSERT_NO_FATAL_FAILURE(expectRed(readRedFrames(client, 10), 10));

        if (!shared) {
            shared = VexaGstGlDisplay::shared();
            ASSERT_NE(shared, nullptr);
        }
        int elements = 0;
        EXPECT_EQ(glDisplaysIn(graph.pipeline(), elements), std::set<GstGLDisplay*>{GST_GL_DISPLAY(shared)});
        EXPECT_GE(elements, 2) << "the mixer's, the source's and the output's GL elements";
        GstElement* branch = virtualCameraBranch(graph.pipeline());
        ASSERT_NE(branch, nullptr);
        EXPECT_EQ(glDisplaysIn(branch, elements), std::set<GstGLDisplay*>{GST_GL_DISPLAY(shared)});
        EXPECT_GE(elements, 1) << "the output converts and downloads on GL";
        gst_object_unref(branch);

        if (round == 2) {
            // Shutdown's release while this graph runs.
            g_weak_ref_set(&lastDisplay, shared);
            gst_object_unref(shared);
            shared = nullptr;
            VexaGstGlDisplay::release();
            EXPECT_EQ(VexaGstGlDisplay::shared(), nullptr);
            ASSERT_NO_FATAL_FAILURE(expectRed(readRedFrames(client, 10), 10));
            auto* open = static_cast<GObject*>(g_weak_ref_get(&lastDisplay));
            EXPECT_NE(open, nullptr) << "closed under a running graph";
            if (open) {
                g_object_unref(open);
            }
        }
        EXPECT_TRUE(graph.deleteSink(sink));
        graph.stopGraph();
    }
    // The last graph's elements let it go as they went.
    EXPECT_TRUE(lumi::test::waitFor(
        [&] {
            auto* open = static_cast<GObject*>(g_weak_ref_get(&lastDisplay));
            if (open) {
                g_object_unref(open);
            }
            return open == nullptr;
        },
        10000));
    g_weak_ref_clear(&lastDisplay);
    client.stopStream(states[0].guid);
    client.disconnect();
    manager->destroyDevice(deviceId);
    manager->stopService();
}
