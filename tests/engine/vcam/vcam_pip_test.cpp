// The application's road: a picture-in-picture graph with a test-pattern source feeds the
// virtual camera at YUY2 1280x720, 30 fps; a client of the service reads the frames, each the
// red picture of the mixer in every pixel.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "AttachAndWait.h"
#include "EngineTestSupport.h"
#include "MacDeviceManager.h"
#include "VexaGstPipGraph.h"
#include "dalrelay/VcamClient.h"
#include "VcamTestSupport.h"

using namespace Medora::Lumiscope;

TEST(VirtualCameraPip, MixedPictureReachesTheClient)
{
    MacDeviceManager* manager = nullptr;
    QString deviceId;
    ASSERT_NO_FATAL_FAILURE(
        lumi::test::startServiceWithDevice(manager, QStringLiteral("pip"), QStringLiteral("Lumiscope"), QSize(1280, 720), deviceId));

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
    VexaGstOverlayParam full;
    full.width = 1280;
    full.height = 720;
    ASSERT_TRUE(graph.setOverlayInfo(red, full));
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(graph, red));

    const int sink = graph.addVirtualVideoSink(deviceId);
    ASSERT_GE(sink, 0);

    vcam::VcamClient client;
    std::vector<vcam::DeviceState> states;
    ASSERT_NO_FATAL_FAILURE(lumi::test::connectAndStartStream(client, manager->socketPath().toStdString(), states));

    const size_t frameSize = 1280u * 720u * 2u;
    // The mixer shows the red source everywhere: red in YUY2 (studio range, BT.601 or BT.709:
    // Y 81 or 63, U 90 or 102, V 240) in every Y0 U Y1 V group of the frame.
    auto wrongGroups = [](const std::vector<uint8_t>& frame, size_t& first) {
        int wrong = 0;
        for (size_t i = 0; i + 3 < frame.size(); i += 4) {
            const bool red = frame[i] >= 55 && frame[i] <= 90 && frame[i + 2] >= 55 && frame[i + 2] <= 90
                             && frame[i + 1] >= 80 && frame[i + 1] <= 110 && frame[i + 3] >= 220;
            if (!red && wrong++ == 0) {
                first = i;
            }
        }
        return wrong;
    };
    // Frames keep coming, and once the first pictures of the new output have passed they show
    // the mixed picture (a generous time-out: the machine may be busy).
    int frames = 0;
    int wrong = -1;
    size_t firstWrong = 0;
    std::vector<uint8_t> frame;
    t.restart();
    while ((frames < 30 || wrong != 0) && t.elapsed() < 60000) {
        if (client.readFrame(frame, 500) && frame.size() == frameSize) {
            ++frames;
            wrong = wrongGroups(frame, firstWrong);
        }
    }
    EXPECT_GE(frames, 30);
    ASSERT_EQ(frame.size(), frameSize);
    EXPECT_EQ(wrong, 0) << "first at byte " << firstWrong << ": " << int(frame[firstWrong]) << " "
                        << int(frame[firstWrong + 1]) << " " << int(frame[firstWrong + 2]) << " "
                        << int(frame[firstWrong + 3]);

    EXPECT_TRUE(graph.deleteSink(sink));
    client.stopStream(states[0].guid);
    client.disconnect();
    graph.stopGraph();
    manager->destroyDevice(deviceId);
    manager->stopService();
}
