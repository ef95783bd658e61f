// Camera sources in the picture-in-picture graph (OpenGL under xvfb-run, preview off): a camera
// faster than the mixer gets the drop-only rate stage; JPEG and H.264 capture cards are decoded
// in their branches and mixed side by side; cameras are created through the graph by public
// path, checked against the device monitor; every capture format attaches again after a
// detach; a streaming camera's detach drains its branch; the graph's camera queries.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "CameraTestMain.h"
#include "AttachAndWait.h"
#include "GraphOutputTap.h"
#include "PipTestSupport.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VexaGstProductIds.h"
#include "VexaGstRenderer.h"
#include "VexaGstSingleOverlayGraph.h"
#include "VexaGstSingleGraph.h"
#include "VideoCaptureSource.h"

namespace {

using lumi::test::cameraNamed;

QString cameraEntries()
{
    using namespace VexaGstProductIds;
    const QString vendor = QString::number(kUsbVendorId, 16);
    const QString card = QString::number(kKX84ProductId, 16);
    // One platform camera per capture format, each offering that format only.
    QString single;
    int product = 0x5690;
    for (const char* format : {"YUY2", "UYVY", "NV12", "BGRA", "YV12", "I420", "JPEG"}) {
        single += QStringLiteral("Only %1:1234:%2:%1/320x240@30;").arg(QLatin1String(format)).arg(product++, 0, 16);
    }
    return single
           + QStringLiteral("Fast Camera:1234:5680:YUY2/640x480@60;"
                            "Jpeg Card:%1:%2:JPEG/640x480@30;"
                            "H264 Card:%1:%2:H264/640x360@30")
                 .arg(vendor, card);
}

// The graph with the test's view of its pipeline.
class CameraGraph : public lumi::test::PipGraphView {
public:
    using PipGraphView::PipGraphView;
    GstElement* blackSource() const { return m_blackSource; }
    // A transport-stream camera listed without its codec probe (the count only reads the
    // listed format): its id.
    int listTransportStreamCamera()
    {
        const int id = takeSourceId();
        auto* camera = new VideoCaptureSource(id, true, true, false);
        camera->setProperty(QSize(1280, 720), VIDEO_FORMAT_MPEGTS, VexaGstFrameRate(30, 1));
        listSource(m_videoSources, camera);
        return id;
    }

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
    lumi::test::visitElements(pipeline, [&](GstElement* element) {
        if (lumi::test::madeBy(element, factory)) {
            found.append(GST_ELEMENT(gst_object_ref(element)));
        }
        return true;
    });
    return found;
}

void release(QList<GstElement*>& elements)
{
    for (GstElement* element : elements) {
        gst_object_unref(element);
    }
    elements.clear();
}

// Each test gives its graph's size.
using CameraGraphTest = lumi::test::PipGraphFixture<CameraGraph>;

TEST_F(CameraGraphTest, FastCameraGetsTheDropOnlyRateStageAtTheMixerRate)
{
    auto graph = makeGraph(QSize(640, 480));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int id = graph->addCamera(QStringLiteral("Fast Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2, 60);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));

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

    // The picture goes on with the camera in it.
    const int frames = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 10; }, 30000));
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
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, jpeg));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, h264));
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

    // Both halves show the cameras' colour bars over the black background: the white and
    // yellow bars at the top of each picture. A compressed stream shows from its first whole
    // picture on, which may take a while on a busy machine.
    auto barsIn = [](const QImage& output, int half) {
        const QColor white = QColor::fromRgba(output.pixel(half * 640 + 640 / 14, 120));
        const QColor yellow = QColor::fromRgba(output.pixel(half * 640 + 3 * 640 / 14, 120));
        return white.red() > 200 && white.blue() > 200 && yellow.green() > 200 && yellow.blue() < 60;
    };
    QImage output;
    EXPECT_TRUE(waitFor(
        [&] {
            output = tap.lastFrame();
            return output.size() == QSize(1280, 480) && barsIn(output, 0) && barsIn(output, 1);
        },
        90000)); // beside a full CPU load the H.264 card's first whole picture took over 30 s
    ASSERT_EQ(output.size(), QSize(1280, 480));
    EXPECT_TRUE(barsIn(output, 0)) << "JPEG card";
    EXPECT_TRUE(barsIn(output, 1)) << "H.264 card";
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

// A camera attached, detached and attached again asks its camera for the same mode each time,
// whatever the branch converts it to: every capture format through the platform camera (its
// "capture-format" code as the camera element documents it), and the capture cards' JPEG and
// H.264 through the UVC camera element.
TEST_F(CameraGraphTest, EveryCaptureFormatAttachesAgainAfterADetach)
{
    auto graph = makeGraph(QSize(640, 480));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    struct Case {
        const char* camera;
        VIDEO_FORMAT format;
        QSize size;
        int captureFormat; // -1: not the platform camera
    };
    const Case cases[] = {
        {"Only YUY2", VIDEO_FORMAT_YUY2, QSize(320, 240), 3},
        {"Only UYVY", VIDEO_FORMAT_UYVY, QSize(320, 240), 4},
        {"Only NV12", VIDEO_FORMAT_NV12, QSize(320, 240), 5},
        {"Only BGRA", VIDEO_FORMAT_BGRA, QSize(320, 240), 2},
        {"Only YV12", VIDEO_FORMAT_YV12, QSize(320, 240), 0},
        {"Only I420", VIDEO_FORMAT_I420, QSize(320, 240), 0},
        {"Only JPEG", VIDEO_FORMAT_MJPEG, QSize(320, 240), 1},
        {"Jpeg Card", VIDEO_FORMAT_MJPEG, QSize(640, 480), -1},
        {"H264 Card", VIDEO_FORMAT_H264, QSize(640, 360), -1},
    };
    for (const Case& c : cases) {
        const int id = graph->addCamera(QString::fromLatin1(c.camera), c.size, c.format, 30);
        ASSERT_GE(id, 0) << c.camera;
        for (int round = 1; round <= 2; ++round) {
            // Frames of the camera reach the mixer.
            ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id)) << c.camera << ", attach " << round;
            Source* source = graph->getSourceFromGraph(id);
            ASSERT_NE(source, nullptr) << c.camera;
            if (c.captureFormat >= 0) {
                int code = -1;
                g_object_get(source->getSourceElement(), "capture-format", &code, nullptr);
                EXPECT_EQ(code, c.captureFormat) << c.camera << ", attach " << round;
            }
            const int frames = tap.frames();
            EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 3; }, 30000)) << c.camera;
            ASSERT_TRUE(graph->removeSourceFromGraphSync(id)) << c.camera << ", detach " << round;
        }
        EXPECT_TRUE(graph->deleteSource(id)) << c.camera;
    }
    graph->stopGraph();
}

// Detaching a camera that streams sends an end of stream through its branch, and the detach
// completes once it reached the mixer side. From the detach on, the camera's stop report no
// longer reaches the graph's sourceStopped, not even after it is attached again.
TEST_F(CameraGraphTest, StreamingCameraDetachDrainsItsBranchAndCutsTheStopRelay)
{
    auto graph = makeGraph(QSize(640, 480));
    ASSERT_TRUE(run(*graph));
    std::atomic<int> graphStops{0};
    QObject::connect(graph.get(), &VexaGstBaseGraph::sourceStopped, graph.get(), [&](int) { ++graphStops; },
                     Qt::DirectConnection);
    const int id = graph->addCamera(QStringLiteral("Only YUY2"), QSize(320, 240), VIDEO_FORMAT_YUY2, 30);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph->getSourceFromGraph(id));
    ASSERT_NE(camera, nullptr);
    Q_EMIT camera->deviceStopped(id);
    EXPECT_EQ(graphStops.load(), 1); // relayed while attached

    // End-of-stream events leaving the camera's decode output.
    std::atomic<int> ends{0};
    GstPad* output = gst_element_get_static_pad(camera->getDecodeOutputElement(), "src");
    ASSERT_NE(output, nullptr);
    gst_pad_add_probe(output, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                          if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
                              ++*static_cast<std::atomic<int>*>(data);
                          }
                          return GST_PAD_PROBE_OK;
                      },
                      &ends, nullptr);
    gst_object_unref(output);
    ASSERT_TRUE(graph->removeSourceFromGraphSync(id));
    EXPECT_EQ(ends.load(), 1);

    Q_EMIT camera->deviceStopped(id);
    EXPECT_EQ(graphStops.load(), 1);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    Q_EMIT camera->deviceStopped(id);
    EXPECT_EQ(graphStops.load(), 1);
    ASSERT_TRUE(graph->removeSourceFromGraphSync(id));
    EXPECT_TRUE(graph->deleteSource(id));
    graph->stopGraph();
}

// Holds the camera element's output from the moment it joins the pipeline (a blocking probe on
// its source pad). watch() connects to the pipeline's element additions; the caller disconnects
// the handler it returns and removes the probe.
struct CameraHold {
    GstPad* pad = nullptr;
    gulong probe = 0;

    gulong watch(GstElement* pipeline)
    {
        return g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&CameraHold::onAdded), this);
    }
    static void onAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
    {
        GstElementFactory* factory = gst_element_get_factory(element);
        auto* hold = static_cast<CameraHold*>(data);
        if (!hold->pad && factory && g_str_equal(GST_OBJECT_NAME(factory), "lumicamerasrc")) {
            hold->pad = gst_element_get_static_pad(element, "src");
            hold->probe = hold->pad ? gst_pad_add_probe(hold->pad,
                                                        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK
                                                                                     | GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM),
                                                        [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; },
                                                        nullptr, nullptr)
                                    : 0;
        }
    }
};

// A camera whose streaming thread starts only after its detach began (a slow start: the graph
// gave up waiting for its first frame, and the detach drains the branch) sends nothing into
// the drained branch: the end of stream is the last item its queue gets. A new stream there
// would restart the queue stopped at the old end of stream, with the camera's allocation query
// still queued behind it after the camera gave up on it and freed it. The camera's first output
// is held at its pad until the end of stream is in the queue, and the queue's output is held
// while the camera streams, as a queue whose thread is slow to come up holds it.
TEST_F(CameraGraphTest, ACameraStartingAfterItsDrainSendsNothingIntoTheDrainedBranch)
{
    auto graph = makeGraph(QSize(640, 480));
    ASSERT_TRUE(run(*graph));
    const int id = graph->addCamera(QStringLiteral("Only YUY2"), QSize(320, 240), VIDEO_FORMAT_YUY2, 30);
    ASSERT_GE(id, 0);
    // The camera element's output is held from the moment it joins the pipeline.
    CameraHold cameraHold;
    const gulong added = cameraHold.watch(graph->pipeline());
    ASSERT_TRUE(graph->addSourceToGraphAsync(id));
    g_signal_handler_disconnect(graph->pipeline(), added);
    ASSERT_NE(cameraHold.probe, 0u);
    Source* camera = graph->getSourceFromGraph(id);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->getSourceElement(), nullptr);
    QList<GstElement*> queues = elementsOf(camera->getUpload(), "queue");
    ASSERT_EQ(queues.size(), 1);
    GstPad* queueSink = gst_element_get_static_pad(queues.first(), "sink");
    GstPad* queueSrc = gst_element_get_static_pad(queues.first(), "src");
    release(queues);

    // What reaches the queue after the end of stream, by name.
    struct Seen {
        QMutex lock;
        bool ended = false;
        QStringList after;
    };
    auto seen = std::make_shared<Seen>();
    gst_pad_add_probe(
        queueSink, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM | GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto& s = **static_cast<std::shared_ptr<Seen>*>(data);
            QMutexLocker locker(&s.lock);
            const GstPadProbeType type = GST_PAD_PROBE_INFO_TYPE(info);
            if (type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
                GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                if (s.ended) {
                    s.after << QString::fromUtf8(GST_EVENT_TYPE_NAME(event));
                }
                s.ended = s.ended || GST_EVENT_TYPE(event) == GST_EVENT_EOS;
            } else if (s.ended && (type & GST_PAD_PROBE_TYPE_BUFFER)) {
                s.after << QStringLiteral("buffer");
            } else if (s.ended && (type & GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM)
                       && GST_QUERY_IS_SERIALIZED(GST_PAD_PROBE_INFO_QUERY(info))) {
                s.after << QString::fromUtf8(GST_QUERY_TYPE_NAME(GST_PAD_PROBE_INFO_QUERY(info)));
            }
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<Seen>(seen), [](gpointer data) { delete static_cast<std::shared_ptr<Seen>*>(data); });
    const gulong hold = gst_pad_add_probe(
        queueSrc, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM),
        [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
    auto pushed = std::make_shared<std::atomic<int>>(0);
    gst_pad_add_probe(
        cameraHold.pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            ++**static_cast<std::shared_ptr<std::atomic<int>>*>(data);
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<std::atomic<int>>(pushed),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<int>>*>(data); });

    std::atomic<int> status{-1};
    QObject::connect(graph.get(), &VexaGstBaseGraph::removeSourceStatus, graph.get(),
                     [&](REMOVE_SOURCE_STATUS s, int source) {
                         if (source == id) {
                             status = static_cast<int>(s);
                         }
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(graph->removeSourceFromGraphAsync(id));
    EXPECT_TRUE(waitFor([&] {
        QMutexLocker locker(&seen->lock);
        return seen->ended;
    }, 20000)) << "no end of stream at the branch's queue";
    // The camera's output goes on now, for a while.
    gst_pad_remove_probe(cameraHold.pad, cameraHold.probe);
    gst_object_unref(cameraHold.pad);
    EXPECT_TRUE(waitFor([&] { return pushed->load() >= 5; }, 30000)) << "the camera did not start";
    gst_pad_remove_probe(queueSrc, hold);
    gst_object_unref(queueSrc);
    gst_object_unref(queueSink);
    EXPECT_TRUE(waitFor([&] { return status.load() != -1; }, 30000)) << "the detach did not end";
    EXPECT_EQ(status.load(), static_cast<int>(REMOVE_SOURCE_OK));
    {
        QMutexLocker locker(&seen->lock);
        EXPECT_TRUE(seen->after.isEmpty()) << qPrintable(seen->after.join(QLatin1Char(' ')));
    }
    EXPECT_TRUE(graph->deleteSource(id));
    graph->stopGraph();
}

// A camera whose first frame misses the synchronous attach's bound is taken out whole: none of
// its branch stays in the pipeline, it reads as free again, and the end of stream that drains its
// branch is not reported as the camera stopping (a caller would put its no-device picture over a
// child whose next source it is making). The camera's output is held, as a slow start holds it.
TEST_F(CameraGraphTest, ACameraMissingTheAttachBoundLeavesNothingBehindAndReportsNoStop)
{
    auto graph = makeGraph(QSize(640, 480));
    ASSERT_TRUE(run(*graph));
    std::atomic<int> graphStops{0};
    QObject::connect(graph.get(), &VexaGstBaseGraph::sourceStopped, graph.get(), [&](int) { ++graphStops; },
                     Qt::DirectConnection);
    const int id = graph->addCamera(QStringLiteral("Only YUY2"), QSize(320, 240), VIDEO_FORMAT_YUY2, 30);
    ASSERT_GE(id, 0);
    CameraHold cameraHold;
    const gulong added = cameraHold.watch(graph->pipeline());
    EXPECT_FALSE(graph->addSourceToGraphSync(id));
    g_signal_handler_disconnect(graph->pipeline(), added);
    ASSERT_NE(cameraHold.probe, 0u);
    gst_pad_remove_probe(cameraHold.pad, cameraHold.probe);
    gst_object_unref(cameraHold.pad);

    EXPECT_EQ(graph->getSourceFromGraph(id), nullptr);
    QList<GstElement*> cameras = elementsOf(graph->pipeline(), "lumicamerasrc");
    EXPECT_TRUE(cameras.isEmpty()) << "the camera element stayed in the pipeline";
    release(cameras);
    const VexaGstVideoDevice device = cameraNamed(QStringLiteral("Only YUY2"));
    bool available = false;
    EXPECT_TRUE(VexaGstDeviceMonitor::instance()->isDeviceAvailable(VexaGstDevice::VIDEO_SOURCE, device.id, available));
    EXPECT_TRUE(available) << "the camera is still held";
    EXPECT_EQ(graphStops.load(), 0) << "the drain of the branch was reported as the camera stopping";
    EXPECT_TRUE(graph->deleteSource(id));
    graph->stopGraph();
}

// The platform camera's frames are stamped with the running position of the mixer chain's own
// source (1x1 black at the mixer's 30/1): every frame leaving the camera element carries a
// time on that source's 1/30 s grid, near its position at that moment, even from a camera
// delivering 60 frames a second.
TEST_F(CameraGraphTest, CameraFramesAreStampedWithTheMixerChainsPosition)
{
    auto graph = makeGraph(QSize(640, 480));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    ASSERT_TRUE(waitFor([&] { return tap.frames() > 30; }, 30000));
    const int id = graph->addCamera(QStringLiteral("Fast Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2, 60);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));

    struct Stamps {
        GstElement* reference;
        QMutex lock;
        QList<QPair<GstClockTime, gint64>> seen; // (frame time, reference position)
    } stamps;
    stamps.reference = graph->blackSource();
    GstPad* cameraSrc = gst_element_get_static_pad(graph->getSourceFromGraph(id)->getSourceElement(), "src");
    ASSERT_NE(cameraSrc, nullptr);
    GstPad* next = gst_pad_get_peer(cameraSrc);
    gst_object_unref(cameraSrc);
    ASSERT_NE(next, nullptr);
    // On the next element's input: after every probe of the camera's own output.
    const gulong probe = gst_pad_add_probe(
        next, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* stamps = static_cast<Stamps*>(data);
            gint64 position = -1;
            gst_element_query_position(stamps->reference, GST_FORMAT_TIME, &position);
            QMutexLocker locker(&stamps->lock);
            stamps->seen.append({GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)), position});
            return GST_PAD_PROBE_OK;
        },
        &stamps, nullptr);
    EXPECT_TRUE(waitFor(
        [&] {
            QMutexLocker locker(&stamps.lock);
            return stamps.seen.size() >= 12;
        },
        30000));
    gst_pad_remove_probe(next, probe);
    gst_object_unref(next);

    QMutexLocker locker(&stamps.lock);
    const GstClockTime period = GST_SECOND / 30;
    ASSERT_FALSE(stamps.seen.isEmpty());
    const GstClockTime first = stamps.seen.first().first;
    for (const auto& [pts, position] : stamps.seen) {
        ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(pts));
        ASSERT_GE(position, 0);
        ASSERT_GE(pts, first);
        // Whole periods of the reference after the first frame (1 ns of rounding a period).
        const guint64 periods = gst_util_uint64_scale_round(pts - first, 30, GST_SECOND);
        const GstClockTime onGrid = first + gst_util_uint64_scale_round(periods, GST_SECOND, 30);
        EXPECT_LE(pts > onGrid ? pts - onGrid : onGrid - pts, 2u) << "frame time " << pts << " is off the grid";
        const GstClockTime distance = pts > GstClockTime(position) ? pts - position : position - pts;
        EXPECT_LE(distance, 2 * period) << "frame time " << pts << ", reference at " << position;
    }
    locker.unlock();
    graph->stopGraph();
}

// What the graph tells about its sources: a camera's measured frame rate, the description of
// any source, the count of transport-stream cameras, and the SRT reconnection request, which
// only an attached source of a running graph can get.
TEST_F(CameraGraphTest, GraphAnswersForItsSources)
{
    auto graph = makeGraph(QSize(640, 480));
    const int camera = graph->addCamera(QStringLiteral("Fast Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2, 60);
    ASSERT_GE(camera, 0);
    const int pattern = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(64, 48), VexaGstFrameRate(25, 1));
    ASSERT_GE(pattern, 0);

    VexaGstSourceInfo info;
    ASSERT_TRUE(graph->getSourceInfo(camera, info));
    EXPECT_EQ(info.getSize(), QSize(640, 480));
    EXPECT_EQ(info.getFrameRateN(), 60);
    EXPECT_EQ(info.getFrameRateD(), 1);
    EXPECT_EQ(info.getVideoFormat(), VIDEO_FORMAT_YUY2);
    VexaGstSourceInfo untouched;
    untouched.setSize(QSize(7, 9));
    EXPECT_FALSE(graph->getSourceInfo(4242, untouched));
    EXPECT_EQ(untouched.getSize(), QSize(7, 9));

    EXPECT_EQ(graph->getVideoAudioCaptureSourceSize(), 0);
    const int ts = graph->listTransportStreamCamera();
    EXPECT_EQ(graph->getVideoAudioCaptureSourceSize(), 1);
    graph->listTransportStreamCamera();
    EXPECT_EQ(graph->getVideoAudioCaptureSourceSize(), 2);
    EXPECT_TRUE(graph->deleteSource(ts));
    EXPECT_EQ(graph->getVideoAudioCaptureSourceSize(), 1);

    EXPECT_FALSE(graph->reconnectServerSourceFromGraph(4242));
    ASSERT_TRUE(graph->addSourceToGraphSync(camera));
    EXPECT_FALSE(graph->reconnectServerSourceFromGraph(camera)); // not running
    EXPECT_EQ(graph->getSourceFps(camera), 0.0);                   // no frame yet

    ASSERT_TRUE(run(*graph));
    EXPECT_FALSE(graph->reconnectServerSourceFromGraph(4242));
    EXPECT_TRUE(graph->reconnectServerSourceFromGraph(camera)); // not an SRT listener: nothing to do
    // A test pattern describes itself once its branch is built.
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, pattern));
    ASSERT_TRUE(graph->getSourceInfo(pattern, info));
    EXPECT_EQ(info.getSize(), QSize(64, 48));
    EXPECT_EQ(info.getFrameRateN(), 25);
    // The camera's own measure, once it has one (after its first second of frames).
    EXPECT_TRUE(waitFor([&] { return graph->getSourceFps(camera) > 0.0; }, 30000));
    EXPECT_EQ(graph->getSourceFps(pattern), 0.0); // not a camera
    EXPECT_EQ(graph->getSourceFps(4242), 0.0);
    graph->stopGraph();
}

// A camera's snapshot through the graph: PNG and JPEG of the camera's frame, reported with
// the camera's id; the picture is the one the output shows of it (the camera at its own size
// over the whole canvas). A second request while one is pending is refused.
TEST_F(CameraGraphTest, CameraSnapshotsThroughTheGraphMatchTheShownFrame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto graph = makeGraph(QSize(320, 240));
    ASSERT_TRUE(run(*graph));
    OutputTap tap(graph->videoTee());
    const int id = graph->addCamera(QStringLiteral("Only YUY2"), QSize(320, 240), VIDEO_FORMAT_YUY2, 30);
    ASSERT_GE(id, 0);
    VexaGstOverlayParam whole;
    whole.width = 320;
    whole.height = 240;
    ASSERT_TRUE(graph->setOverlayInfo(id, whole));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    ASSERT_TRUE(waitFor([&] { return tap.lastFrame().pixelColor(20, 40).lightness() > 100; }, 30000));

    QMutex lock;
    QList<QPair<int, int>> statuses;
    QObject::connect(
        graph.get(), &VexaGstBaseGraph::takeSnapshotStatus, graph.get(),
        [&](SNAPSHOT_STATUS status, int sourceId) {
            QMutexLocker locker(&lock);
            statuses.append({static_cast<int>(status), sourceId});
        },
        Qt::DirectConnection);
    // The camera's report reaches the graph's signal through the graph's thread (queued, as
    // in the application): this thread serves its events while it waits.
    auto count = [&] {
        QCoreApplication::processEvents();
        QMutexLocker locker(&lock);
        return statuses.size();
    };
    const QString png = dir.filePath(QStringLiteral("camera.png"));
    const QString jpeg = dir.filePath(QStringLiteral("camera.jpg"));
    EXPECT_FALSE(graph->takeSnapshot(id, IMAGE_FORMAT_BMP, png));
    EXPECT_FALSE(graph->takeSnapshot(id + 100, IMAGE_FORMAT_PNG, png));
    ASSERT_TRUE(graph->takeSnapshot(id, IMAGE_FORMAT_PNG, png));
    const bool second = graph->takeSnapshot(id, IMAGE_FORMAT_JPEG, jpeg);
    ASSERT_TRUE(waitFor([&] { return count() >= 1; }, 30000));
    if (second) {
        // Only when the first had already ended: then the second is a snapshot of its own.
        ASSERT_TRUE(waitFor([&] { return count() == 2; }, 30000));
    } else {
        ASSERT_TRUE(graph->takeSnapshot(id, IMAGE_FORMAT_JPEG, jpeg));
        ASSERT_TRUE(waitFor([&] { return count() == 2; }, 30000));
    }
    {
        QMutexLocker locker(&lock);
        EXPECT_EQ(statuses.value(0), qMakePair(0, id));
        EXPECT_EQ(statuses.value(1), qMakePair(0, id));
    }
    const QImage frame = tap.lastFrame();
    for (const auto& [path, tolerance] : {std::make_pair(png, 24), std::make_pair(jpeg, 40)}) {
        const QImage written(path);
        ASSERT_EQ(written.size(), QSize(320, 240)) << qPrintable(path);
        // The seven bars of the pattern (its bottom rows hold noise).
        int matching = 0;
        for (int bar = 0; bar < 7; ++bar) {
            const QPoint p((2 * bar + 1) * 320 / 14, 80);
            const QColor a = written.pixelColor(p);
            const QColor b = frame.pixelColor(p);
            matching += std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
                                && std::abs(a.blue() - b.blue()) <= tolerance
                            ? 1
                            : 0;
        }
        EXPECT_EQ(matching, 7) << qPrintable(path);
    }
    graph->stopGraph();
}

// The graphs of one camera: the simple graph and the single-source overlay graph run with the
// camera (preview off: the camera's picture goes straight to the outputs) and report
// runGraphStatus(0); what they cannot do is refused with their messages.
template <typename Graph>
class OneCameraGraph : public Graph {
public:
    using Graph::Graph;
    GstElement* captureTee() const { return this->m_captureVideoTee; }
    GstElement* videoTee() const { return this->m_videoTee; }
    GstElement* pipeline() const { return this->m_pipeline; }
    int addCamera(const QString& name, QSize size)
    {
        const VexaGstVideoDevice device = cameraNamed(name);
        return device.getPath().isEmpty()
                   ? -1
                   : this->createVideoCaptureDeviceSync(device.getPath(), size, VIDEO_FORMAT_YUY2,
                                                        VexaGstFrameRate(30, 1), false, false, VIDEO_DECODER_SOFTWARE,
                                                        QString(), false);
    }
};

template <typename Graph>
void runsWithOneCamera(Graph& graph, int& cameraId)
{
    std::atomic<int> status{-1};
    QObject::connect(
        &graph, &VexaGstBaseGraph::runGraphStatus, &graph, [&](RUN_GRAPH_STATUS s) { status = s; },
        Qt::DirectConnection);
    cameraId = graph.addCamera(QStringLiteral("Only YUY2"), QSize(320, 240));
    ASSERT_GE(cameraId, 0);
    ASSERT_TRUE(graph.addSourceToGraphSync(cameraId));
    ASSERT_TRUE(graph.runGraph());
    ASSERT_TRUE(waitFor([&] { return status.load() >= 0; }, 20000));
    EXPECT_EQ(status.load(), static_cast<int>(RUN_GRAPH_OK));
    ASSERT_NE(graph.captureTee(), nullptr);
    OutputTap tap(graph.captureTee());
    EXPECT_TRUE(waitFor([&] { return tap.frames() > 5; }, 30000));
}

// The single graph's beauty stage: there from the start when the camera's beauty filter is on,
// taken out and put back while the graph runs, the picture flowing all along.
TEST_F(CameraGraphTest, TheSingleGraphsBeautyStageFollowsTheCamerasBeautyFilter)
{
    OneCameraGraph<VexaGstSingleGraph> graph(GRAPH_TYPE_SINGLE, true);
    const int camera = graph.addCamera(QStringLiteral("Only YUY2"), QSize(320, 240));
    ASSERT_GE(camera, 0);
    ASSERT_TRUE(graph.addSourceToGraphSync(camera));
    EXPECT_FALSE(graph.needBeautyface(camera));
    VexaGstBeautyFaceParam beauty(60, 40);
    ASSERT_TRUE(graph.enableBeautyFace(camera, true, &beauty));
    EXPECT_TRUE(graph.needBeautyface(camera));
    EXPECT_TRUE(graph.needBeautyface(-1));
    EXPECT_FALSE(graph.needBeautyface(camera + 100)); // no such camera: the animation switch

    std::atomic<int> status{-1};
    QObject::connect(
        &graph, &VexaGstBaseGraph::runGraphStatus, &graph, [&](RUN_GRAPH_STATUS s) { status = s; },
        Qt::DirectConnection);
    VexaGstQWidgetRenderer renderer(nullptr); // the window sink makes its own window
    ASSERT_TRUE(graph.runGraph(&renderer));
    ASSERT_TRUE(waitFor([&] { return status.load() >= 0; }, 20000));
    ASSERT_EQ(status.load(), static_cast<int>(RUN_GRAPH_OK));
    auto stages = [&] {
        QList<GstElement*> found = elementsOf(graph.pipeline(), "glowfilter");
        const int count = found.size();
        release(found);
        return count;
    };
    EXPECT_EQ(stages(), 1);
    ASSERT_NE(graph.videoTee(), nullptr);
    {
        OutputTap tap(graph.videoTee());
        EXPECT_TRUE(waitFor([&] { return tap.frames() > 5; }, 30000)) << "nothing passed the beauty stage";
    }
    ASSERT_TRUE(graph.enableBeautyFace(camera, false, nullptr));
    EXPECT_EQ(stages(), 0);
    {
        OutputTap tap(graph.videoTee());
        EXPECT_TRUE(waitFor([&] { return tap.frames() > 5; }, 30000)) << "the picture stopped with the stage";
    }
    ASSERT_TRUE(graph.enableBeautyFace(camera, true, &beauty));
    EXPECT_EQ(stages(), 1);
    {
        OutputTap tap(graph.videoTee());
        EXPECT_TRUE(waitFor([&] { return tap.frames() > 5; }, 30000)) << "the picture stopped with the new stage";
    }
    graph.stopGraph();
}

TEST_F(CameraGraphTest, SimpleAndOverlayGraphsRunWithOneCameraAndRefuseWhatTheyCannotDo)
{
    {
        OneCameraGraph<VexaGstSimpleGraph> graph(false);
        int camera = -1;
        runsWithOneCamera(graph, camera);
        EXPECT_EQ(graph.getType(), GRAPH_TYPE_SIMPLE);
        VexaGstSourceInfo* info = nullptr;
        ASSERT_TRUE(graph.getGraphVideoSourceInfo(&info));
        EXPECT_EQ(info->getSize(), QSize(320, 240));
        delete info;
        // Only audio sources join a running simple graph: a second camera is refused.
        const int second = graph.addCamera(QStringLiteral("Only YUY2"), QSize(320, 240));
        ASSERT_GE(second, 0);
        EXPECT_FALSE(graph.addSourceToGraphSync(second));
        EXPECT_FALSE(graph.setOverlayInfo(camera, VexaGstOverlayParam())); // no mixer to place in
        EXPECT_FALSE(graph.showGrid(true));
        EXPECT_FALSE(graph.doPerfectTime()); // the test cameras' product runs no time of its own
        EXPECT_EQ(graph.getVideoTeeSrcPad(VIDEO_FORMAT_NV12, true), nullptr); // no HDR camera
        bool autoPlay = false;
        graph.checkFilmSourceParam(autoPlay);
        EXPECT_TRUE(autoPlay);
        graph.stopGraph();
    }
    {
        OneCameraGraph<Medora::Graph::VexaGstSingleOverlayGraph> graph(QSize(640, 360), false);
        graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
        int camera = -1;
        runsWithOneCamera(graph, camera);
        EXPECT_EQ(graph.getType(), GRAPH_TYPE_SINGLE_OVERLAY);
        VexaGstSourceInfo* info = nullptr;
        ASSERT_TRUE(graph.getGraphVideoSourceInfo(&info));
        EXPECT_EQ(info->getSize(), QSize(640, 360)); // the canvas, not the camera
        EXPECT_EQ(info->getVideoFormat(), VIDEO_FORMAT_BGRA);
        delete info;
        VexaGstOverlayParam param;
        param.xpos = 5;
        EXPECT_FALSE(graph.setOverlayInfo(camera, param)); // OpenGL: "does not support"
        EXPECT_EQ(graph.getOverlayInfo(camera).xpos, 0);
        EXPECT_TRUE(graph.showGrid(true)); // kept for the branch
        EXPECT_TRUE(graph.updateKeystoneCorrection(camera, 0.25F, -0.5F));
        float h = 0.0F;
        float v = 0.0F;
        EXPECT_TRUE(graph.getKeystoneCorrectionSetting(camera, h, v));
        EXPECT_EQ(h, 0.25F);
        EXPECT_EQ(v, -0.5F);
        Medora::VexaGstBackground background;
        EXPECT_FALSE(graph.updateVideoMixerBackground(background)); // no transformation element
        // Nothing to remove and nothing to make: the call returns at once.
        QElapsedTimer timer;
        timer.start();
        graph.reconnectKeystoneCorrection(graph.getSourceFromGraph(camera), nullptr);
        EXPECT_LT(timer.elapsed(), 2000);
        graph.stopGraph();
    }
    {
        // With its processing chain on OpenGL: the face effect element behind the upload, the
        // OpenGL transformation placing the picture on the canvas, frames of the canvas size.
        OneCameraGraph<Medora::Graph::VexaGstSingleOverlayGraph> graph(QSize(640, 360), true);
        graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
        const int camera = graph.addCamera(QStringLiteral("Only YUY2"), QSize(320, 240));
        ASSERT_GE(camera, 0);
        ASSERT_TRUE(graph.addSourceToGraphSync(camera));
        VexaGstBeautyFaceParam beauty;
        ASSERT_TRUE(graph.enableBeautyFace(camera, true, &beauty));
        std::atomic<int> status{-1};
        QObject::connect(
            &graph, &VexaGstBaseGraph::runGraphStatus, &graph, [&](RUN_GRAPH_STATUS s) { status = s; },
            Qt::DirectConnection);
        VexaGstQWidgetRenderer renderer(nullptr);
        ASSERT_TRUE(graph.runGraph(&renderer));
        ASSERT_TRUE(waitFor([&] { return status.load() >= 0; }, 20000));
        ASSERT_EQ(status.load(), static_cast<int>(RUN_GRAPH_OK));
        for (const char* factory : {"vexagltransformation", "glowfilter", "facesight"}) {
            QList<GstElement*> found = elementsOf(graph.pipeline(), factory);
            EXPECT_EQ(found.size(), 1) << factory;
            release(found);
        }
        ASSERT_NE(graph.videoTee(), nullptr);
        OutputTap tap(graph.videoTee());
        EXPECT_TRUE(waitFor([&] { return tap.frames() > 5; }, 30000)) << "no picture on the canvas";
        GstPad* pad = gst_element_get_static_pad(graph.videoTee(), "sink");
        GstCaps* caps = gst_pad_get_current_caps(pad);
        ASSERT_NE(caps, nullptr);
        int width = 0;
        int height = 0;
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(structure, "width", &width);
        gst_structure_get_int(structure, "height", &height);
        EXPECT_EQ(QSize(width, height), QSize(640, 360));
        gst_caps_unref(caps);
        gst_object_unref(pad);
        // The face effect element goes and comes back while the picture flows.
        ASSERT_TRUE(graph.enableBeautyFace(camera, false, nullptr));
        QList<GstElement*> gone = elementsOf(graph.pipeline(), "glowfilter");
        EXPECT_TRUE(gone.isEmpty());
        release(gone);
        const int frames = tap.frames();
        EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 5; }, 30000)) << "the picture stopped";
        // A perspective keystone element joins behind the upload stage and leaves again.
        auto shaders = [&] {
            QList<GstElement*> found = elementsOf(graph.pipeline(), "glshader");
            const int count = found.size();
            release(found);
            return count;
        };
        const int before = shaders();
        Medora::VexaGstQuad quad;
        quad.topLeft = QPoint(10, 10);
        quad.topRight = QPoint(300, 20);
        quad.bottomLeft = QPoint(20, 230);
        quad.bottomRight = QPoint(310, 220);
        Medora::VexaGstKeystoneCorrectionPerspectiveParam perspective(quad, QRect(0, 0, 320, 240));
        ASSERT_TRUE(graph.enableKeystoneCorrection(camera, &perspective));
        EXPECT_EQ(shaders(), before + 1);
        const int keyed = tap.frames();
        EXPECT_TRUE(waitFor([&] { return tap.frames() > keyed + 5; }, 30000)) << "the picture stopped at the keystone";
        ASSERT_TRUE(graph.disableKeystoneCorrection(camera));
        EXPECT_EQ(shaders(), before);
        graph.stopGraph();
    }
    {
        // A single graph without sources builds (no audio) and runs.
        VexaGstSingleGraph graph(GRAPH_TYPE_SINGLE, false);
        std::atomic<int> status{-1};
        QObject::connect(
            &graph, &VexaGstBaseGraph::runGraphStatus, &graph, [&](RUN_GRAPH_STATUS s) { status = s; },
            Qt::DirectConnection);
        EXPECT_TRUE(graph.runGraph());
        EXPECT_TRUE(waitFor([&] { return status.load() >= 0; }, 20000));
        EXPECT_EQ(status.load(), static_cast<int>(RUN_GRAPH_OK));
        graph.stopGraph();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runWithTestCameras(argc, argv, cameraEntries().toUtf8());
}
