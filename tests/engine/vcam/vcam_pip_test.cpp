// The application's road: a picture-in-picture graph with a test-pattern source feeds the
// virtual camera at YUY2 1280x720, 30 fps; a client of the service reads the frames.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "EngineTestSupport.h"
#include "MacDeviceManager.h"
#include "VexaGstPipGraph.h"
#include "dalrelay/VcamClient.h"

using namespace Medora::Lumiscope;

TEST(VirtualCameraPip, MixedPictureReachesTheClient)
{
    lumi::test::ensureEngine();
    auto* manager = qobject_cast<MacDeviceManager*>(DeviceManager::getInstance());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->startService());
    Medora::VideoProperty property;
    property.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(1280, 720), VexaGstFrameRate(30, 1));
    QString deviceId;
    ASSERT_TRUE(manager->createDevice(QStringLiteral("pip"), QStringLiteral("Lumiscope"), property, deviceId));

    VexaGstPipGraph graph(QSize(1280, 720), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = VexaGstFrameRate(30, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    ASSERT_TRUE(graph.runGraph());
    QElapsedTimer t;
    t.start();
    while (!graph.isGraphRunning() && t.elapsed() < 10000) {
        QThread::msleep(10);
    }
    ASSERT_TRUE(graph.isGraphRunning());
    const int red = graph.createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(1280, 720), VexaGstFrameRate(30, 1));
    ASSERT_GE(red, 0);
    ASSERT_TRUE(graph.addSourceToGraphSync(red));
    VexaGstOverlayParam full;
    full.width = 1280;
    full.height = 720;
    ASSERT_TRUE(graph.setOverlayInfo(red, full));

    const int sink = graph.addVirtualVideoSink(deviceId);
    ASSERT_GE(sink, 0);

    vcam::VcamClient client;
    ASSERT_TRUE(client.open(manager->socketPath().toStdString()));
    ASSERT_EQ(client.connect(), 0);
    std::vector<vcam::DeviceState> states;
    ASSERT_EQ(client.getDeviceStates(states), 0);
    ASSERT_EQ(states.size(), 1u);
    ASSERT_EQ(client.startStream(states[0].guid), 0);

    const size_t frameSize = 1280u * 720u * 2u;
    int frames = 0;
    std::vector<uint8_t> frame, last;
    // The 5 s window opens with the first frame, after the output branch has started.
    ASSERT_TRUE(client.readFrame(frame, 5000));
    t.restart();
    while (t.elapsed() < 5000) {
        if (client.readFrame(frame, 100) && frame.size() == frameSize) {
            ++frames;
            last = frame;
        }
    }
    EXPECT_GE(frames, 140);
    ASSERT_EQ(last.size(), frameSize);
    // The mixer shows the red source everywhere: red in YUY2 (studio range, BT.601 or BT.709).
    const size_t mid = (360 * 1280 + 640) * 2;
    EXPECT_GE(last[mid], 55);
    EXPECT_LE(last[mid], 90);
    EXPECT_GE(last[mid + 1], 80);
    EXPECT_LE(last[mid + 1], 110);
    EXPECT_GE(last[mid + 3], 220);

    EXPECT_TRUE(graph.deleteSink(sink));
    client.stopStream(states[0].guid);
    client.disconnect();
    graph.stopGraph();
    manager->destroyDevice(deviceId);
    manager->stopService();
}
