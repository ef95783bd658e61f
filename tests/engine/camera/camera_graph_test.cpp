// Camera sources in the picture-in-picture graph (OpenGL under xvfb-run, preview off): a camera
// faster than the mixer gets the drop-only rate stage and the output keeps the mixer's rate;
// JPEG and H.264 capture cards are decoded in their branches and mixed side by side; cameras
// are created through the graph by public path, checked against the device monitor.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "CameraTestMain.h"
#include "GraphOutputTap.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VexaGstProductIds.h"
#include "VideoCaptureSource.h"

namespace {

QString cameraEntries()
{
    using namespace VexaGstProductIds;
    const QString vendor = QString::number(kUsbVendorId, 16);
    const QString card = QString::number(kKX84ProductId, 16);
    return QStringLiteral("Fast Camera:1234:5680:YUY2/640x480@60;"
                          "Jpeg Card:%1:%2:JPEG/640x480@30;"
                          "H264 Card:%1:%2:H264/640x360@30")
        .arg(vendor, card);
}

VexaGstVideoDevice cameraNamed(const QString& name)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        const VexaGstVideoDevice device = monitor->videoDevice(i);
        if (device.name == name) {
            return device;
        }
    }
    return {};
}

// The graph with the test's view of its pipeline.
class CameraGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* pipeline() const { return m_pipeline; }
    GstElement* videoTee() const { return m_videoTee; }

    // A test camera created through the graph by its public path; its id, or -1.
    int addCamera(const QString& name, QSize size, VIDEO_FORMAT format, int rate)
    {
        const VexaGstVideoDevice device = cameraNamed(name);
        if (device.getPath().isEmpty()) {
            return -1;
        }
        return createVideoCaptureDeviceSync(device.getPath(), size, format, VexaGstFrameRate(rate, 1), false, false,
                                            VIDEO_DECODER_SOFTWARE, QString(), false);
    }
    int videoSourceCount() const { return m_videoSources.size(); }
};

using lumi::test::OutputTap;
using lumi::test::waitFor;

// The elements of one factory in the pipeline, with a reference each.
QList<GstElement*> elementsOf(GstElement* pipeline, const char* factory)
{
    QList<GstElement*> found;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* made = gst_element_get_factory(element);
        if (made && g_str_equal(GST_OBJECT_NAME(made), factory)) {
            found.append(GST_ELEMENT(gst_object_ref(element)));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

void release(QList<GstElement*>& elements)
{
    for (GstElement* element : elements) {
        gst_object_unref(element);
    }
    elements.clear();
}

class CameraGraphTest : public ::testing::Test {
protected:
    void TearDown() override { VexaGstLog::flush(); }

    std::unique_ptr<CameraGraph> makeGraph(QSize size)
    {
        auto graph = std::make_unique<CameraGraph>(size, false);
        Medora::Graph::VexaGstVideoMixerParam mixer;
        mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
        mixer.frameRate = VexaGstFrameRate(30, 1);
        graph->setVideoMixerOutputProperty(mixer);
        graph->setVideoOutput(VIDEO_OUTPUT_OPENGL);
        return graph;
    }

    static bool run(CameraGraph& graph)
    {
        return graph.runGraph() && waitFor([&] { return graph.isGraphRunning(); }, 10000);
    }

    // Frames per second at the output over a period.
    static double outputRate(OutputTap& tap, int milliseconds)
    {
        const int before = tap.frames();
        QElapsedTimer timer;
        timer.start();
        QThread::msleep(milliseconds);
        return (tap.frames() - before) * 1000.0 / double(timer.elapsed());
    }
};

TEST_F(CameraGraphTest, FastCameraGetsTheDropOnlyRateStageAndTheOutputKeepsThirty)
{
    auto graph = makeGraph(QSize(640, 480));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int id = graph->addCamera(QStringLiteral("Fast Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2, 60);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(graph->addSourceToGraphSync(id));

    QList<GstElement*> rates = elementsOf(graph->pipeline(), "videorate");
    ASSERT_EQ(rates.size(), 1);
    gboolean dropOnly = FALSE;
    g_object_get(rates.first(), "drop-only", &dropOnly, nullptr);
    EXPECT_TRUE(dropOnly);
    // Behind it, the caps filter that holds the mixer's rate.
    GstPad* src = gst_element_get_static_pad(rates.first(), "src");
    GstPad* peer = gst_pad_get_peer(src);
    GstElement* filter = peer ? gst_pad_get_parent_element(peer) : nullptr;
    ASSERT_NE(filter, nullptr);
    GstCaps* caps = nullptr;
    g_object_get(filter, "caps", &caps, nullptr);
    gchar* text = gst_caps_to_string(caps);
    EXPECT_STREQ(text, "video/x-raw, framerate=(fraction)30/1");
    g_free(text);
    gst_caps_unref(caps);
    gst_object_unref(filter);
    gst_object_unref(peer);
    gst_object_unref(src);
    release(rates);

    auto* camera = static_cast<VideoCaptureSource*>(graph->getSourceFromGraph(id));
    ASSERT_NE(camera, nullptr);
    QThread::msleep(1200);
    EXPECT_NEAR(outputRate(tap, 2000), 30.0, 6.0);
    EXPECT_NEAR(camera->getSourceFps(), 60.0, 12.0);
    graph->stopGraph();
}

TEST_F(CameraGraphTest, JpegAndH264CardsAreDecodedAndMixedSideBySide)
{
    auto graph = makeGraph(QSize(1280, 480));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int jpeg = graph->addCamera(QStringLiteral("Jpeg Card"), QSize(640, 480), VIDEO_FORMAT_MJPEG, 30);
    const int h264 = graph->addCamera(QStringLiteral("H264 Card"), QSize(640, 360), VIDEO_FORMAT_H264, 30);
    ASSERT_GE(jpeg, 0);
    ASSERT_GE(h264, 0);
    ASSERT_TRUE(graph->addSourceToGraphSync(jpeg));
    ASSERT_TRUE(graph->addSourceToGraphSync(h264));
    VexaGstOverlayParam left;
    left.width = 640;
    left.height = 480;
    VexaGstOverlayParam right = left;
    right.xpos = 640;
    ASSERT_TRUE(graph->setOverlayInfo(jpeg, left));
    ASSERT_TRUE(graph->setOverlayInfo(h264, right));

    QList<GstElement*> jpegDecoders = elementsOf(graph->pipeline(), "jpegdec");
    QList<GstElement*> h264Decoders = elementsOf(graph->pipeline(), "avdec_h264");
    EXPECT_EQ(jpegDecoders.size(), 1);
    EXPECT_EQ(h264Decoders.size(), 1);
    release(jpegDecoders);
    release(h264Decoders);

    // Both halves show the cameras' colour bars over the black background.
    const int frames = tap.frames();
    ASSERT_TRUE(waitFor([&] { return tap.frames() > frames + 15; }, 5000));
    const QImage output = tap.lastFrame();
    ASSERT_EQ(output.size(), QSize(1280, 480));
    for (int half = 0; half < 2; ++half) {
        // The white and yellow bars at the top of each picture.
        const QColor white = QColor::fromRgba(output.pixel(half * 640 + 640 / 14, 120));
        const QColor yellow = QColor::fromRgba(output.pixel(half * 640 + 3 * 640 / 14, 120));
        EXPECT_GT(white.red(), 200) << "half " << half;
        EXPECT_GT(white.blue(), 200) << "half " << half;
        EXPECT_GT(yellow.green(), 200) << "half " << half;
        EXPECT_LT(yellow.blue(), 60) << "half " << half;
    }
    EXPECT_NEAR(outputRate(tap, 1500), 30.0, 6.0);
    graph->stopGraph();
}

// Creation checks the camera and its mode against the device monitor; a refused creation takes
// no id and lists nothing. The created camera is found by id, its source reads the device's
// internal path, and a compressed camera gets its own output tee.
TEST_F(CameraGraphTest, CameraCreationChecksTheDeviceAndTakesIdsOnlyOnSuccess)
{
    auto graph = makeGraph(QSize(640, 480));
    const VexaGstVideoDevice fast = cameraNamed(QStringLiteral("Fast Camera"));
    ASSERT_FALSE(fast.getPath().isEmpty());
    const int first = graph->addCamera(QStringLiteral("Fast Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2, 60);
    ASSERT_EQ(first, 0);
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(first));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getDevicePath(), fast.realPath);
    EXPECT_NE(camera->getDevicePath(), fast.getPath());
    EXPECT_FALSE(camera->isMultipleOutput());

    struct Refused {
        const char* what;
        QString path;
        QSize size;
        VIDEO_FORMAT format;
        VexaGstFrameRate rate;
        bool transformation;
    };
    const Refused cases[] = {
        {"unknown path", QStringLiteral("/no/such/camera"), QSize(640, 480), VIDEO_FORMAT_YUY2, {60, 1}, false},
        {"path in another case", fast.getPath().toUpper(), QSize(640, 480), VIDEO_FORMAT_YUY2, {60, 1}, false},
        {"format not offered", fast.getPath(), QSize(640, 480), VIDEO_FORMAT_NV12, {60, 1}, false},
        {"resolution not offered", fast.getPath(), QSize(1280, 720), VIDEO_FORMAT_YUY2, {60, 1}, false},
        {"rate not offered", fast.getPath(), QSize(640, 480), VIDEO_FORMAT_YUY2, {30, 1}, false},
        {"transport stream, blocking", fast.getPath(), QSize(640, 480), VIDEO_FORMAT_MPEGTS, {60, 1}, false},
    };
    for (const Refused& c : cases) {
        EXPECT_EQ(graph->createVideoCaptureDeviceSync(c.path, c.size, c.format, c.rate, c.transformation, false,
                                                      VIDEO_DECODER_SOFTWARE, QString(), false),
                  -1)
            << c.what;
    }
    EXPECT_EQ(graph->videoSourceCount(), 1);

    // The next creation gets the id that was next; an H.264 card keeps its stream on a tee.
    const int card = graph->addCamera(QStringLiteral("H264 Card"), QSize(640, 360), VIDEO_FORMAT_H264, 30);
    EXPECT_EQ(card, 1);
    auto* h264 = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(card));
    ASSERT_NE(h264, nullptr);
    EXPECT_TRUE(h264->isMultipleOutput());
    EXPECT_EQ(graph->videoSourceCount(), 2);

    // The Async form reports success before it returns (direct connection here).
    QList<QPair<int, int>> reports;
    QObject::connect(graph.get(), &VexaGstBaseGraph::createSourceStatus,
                     [&](SOURCE_STATUS status, int id) { reports.append({static_cast<int>(status), id}); });
    const int third = graph->createVideoCaptureDeviceAsync(fast.getPath(), QSize(640, 480), VIDEO_FORMAT_YUY2,
                                                           VexaGstFrameRate(60, 1), VIDEO_DECODER_SOFTWARE, QString(),
                                                           false);
    EXPECT_EQ(third, 2);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first(), qMakePair(0, 2));
    EXPECT_TRUE(graph->deleteSource(third));
    EXPECT_EQ(graph->findVideoSource(third), nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runWithTestCameras(argc, argv, cameraEntries().toUtf8());
}
