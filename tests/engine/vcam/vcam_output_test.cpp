// A graph's virtual camera output end to end: the graph feeds the published device, a client
// of the service reads the frames, the output is removed and added again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QVector>
#include <cstdlib>

#include "GraphTestSupport.h"
#include "MacDeviceManager.h"
#include "dalrelay/VcamClient.h"
#include "VcamTestSupport.h"

using namespace Medora::Lumiscope;

namespace {

struct SinkStatuses {
    QMutex mutex;
    QVector<QPair<int, int>> added;   // (status, id)
    QVector<QPair<int, int>> deleted;

    void attach(VexaGstBaseGraph* graph)
    {
        QObject::connect(graph, &VexaGstBaseGraph::addSinkStatus, graph, [this](ADD_SINK_STATUS s, int id) {
            QMutexLocker l(&mutex);
            added.append({s, id});
        }, Qt::DirectConnection);
        QObject::connect(graph, &VexaGstBaseGraph::deleteSinkStatus, graph, [this](DELETE_SINK_STATUS s, int id) {
            QMutexLocker l(&mutex);
            deleted.append({s, id});
        }, Qt::DirectConnection);
    }
    bool hasDeleted(int id)
    {
        QMutexLocker l(&mutex);
        return deleted.contains({DELETE_SINK_OK, id});
    }
};

// Reads frames of `size` bytes until `wanted` came or `ms` passed; how many came, the last one
// kept.
int readFrames(vcam::VcamClient& client, int wanted, int ms, size_t size, std::vector<uint8_t>& last)
{
    QElapsedTimer t;
    t.start();
    int count = 0;
    std::vector<uint8_t> frame;
    while (count < wanted && t.elapsed() < ms) {
        if (client.readFrame(frame, 100) && frame.size() == size) {
            ++count;
            last = frame;
        }
    }
    return count;
}

// Reads until no frame came for a second: what was already on its way.
void drainFrames(vcam::VcamClient& client)
{
    std::vector<uint8_t> frame;
    while (client.readFrame(frame, 1000)) {
    }
}

} // namespace

TEST(VirtualCameraOutput, GraphFeedsTheClientAndComesBackAfterRemoval)
{
    MacDeviceManager* manager = nullptr;
    QString deviceId;
    ASSERT_NO_FATAL_FAILURE(
        lumi::test::startServiceWithDevice(manager, QStringLiteral("graph"), QStringLiteral("Lumiscope"), QSize(1280, 720), deviceId));

    // A solid colour: R 51, G 102, B 204 gives these YUY2 values (BT.601, studio range).
    const double r = 51, g = 102, b = 204;
    const int y = static_cast<int>(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255 + 0.5);
    const int u = static_cast<int>(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255 + 0.5);
    const int v = static_cast<int>(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255 + 0.5);
    lumi::test::TestGraph graph(false, QStringLiteral(
        "videotestsrc is-live=true pattern=solid-color foreground-color=0xff3366cc ! capsfilter "
        "caps=video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1,colorimetry=bt601"));
    SinkStatuses statuses;
    statuses.attach(&graph);
    lumi::test::RunStatusRecorder run;
    run.attach(&graph);
    ASSERT_TRUE(graph.runGraph());
    ASSERT_TRUE(lumi::test::waitEvents([&] { return run.count() > 0; }, 10000));
    ASSERT_EQ(run.statuses.first(), RUN_GRAPH_OK);

    EXPECT_EQ(graph.addVirtualVideoSink(QStringLiteral("0xnothing")), -1);
    const int first = graph.addVirtualVideoSink(deviceId);
    ASSERT_GE(first, 0);
    {
        QMutexLocker l(&statuses.mutex);
        ASSERT_EQ(statuses.added.size(), 1); // reported before the call returned
        EXPECT_EQ(statuses.added.first(), qMakePair(0, first));
    }
    EXPECT_EQ(graph.addVirtualVideoSink(deviceId), -1); // in use

    vcam::VcamClient client;
    std::vector<vcam::DeviceState> states;
    ASSERT_NO_FATAL_FAILURE(lumi::test::connectAndStartStream(client, manager->socketPath().toStdString(), states));

    const size_t frameSize = 1280u * 720u * 2u; // 1,843,200 bytes
    std::vector<uint8_t> frame;
    ASSERT_EQ(readFrames(client, 30, 60000, frameSize, frame), 30);
    ASSERT_EQ(frame.size(), frameSize);
    // Y0 U Y1 V of every pixel pair of the picture.
    int wrong = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4) {
        if (std::abs(frame[i] - y) > 3 || std::abs(frame[i + 2] - y) > 3 || std::abs(frame[i + 1] - u) > 3
            || std::abs(frame[i + 3] - v) > 3) {
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "expected Y " << y << " U " << u << " V " << v << ", first group " << int(frame[0])
                        << " " << int(frame[1]) << " " << int(frame[2]) << " " << int(frame[3]);

    // Removal: reported once; the stream ends for the client.
    ASSERT_TRUE(graph.deleteSink(first));
    ASSERT_TRUE(lumi::test::waitEvents([&] { return statuses.hasDeleted(first); }, 30000));
    drainFrames(client);
    EXPECT_EQ(readFrames(client, 1, 700, frameSize, frame), 0);
    EXPECT_FALSE(graph.deleteSink(first));

    // Added again: a higher id, frames again.
    const int second = graph.addVirtualVideoSink(deviceId);
    EXPECT_GT(second, first);
    EXPECT_EQ(readFrames(client, 15, 60000, frameSize, frame), 15);
    ASSERT_TRUE(graph.deleteSink(second));
    EXPECT_TRUE(lumi::test::waitEvents([&] { return statuses.hasDeleted(second); }, 30000));

    client.stopStream(states[0].guid);
    client.disconnect();
    graph.stopGraph();
    manager->destroyDevice(deviceId);
    manager->stopService();
}

TEST(VirtualCameraOutput, ServiceStoppedWhileStreamingEndsTheStreamAndTheSinkIsDeleted)
{
    MacDeviceManager* manager = nullptr;
    QString deviceId;
    ASSERT_NO_FATAL_FAILURE(
        lumi::test::startServiceWithDevice(manager, QStringLiteral("stopping"), QStringLiteral("Lumiscope"), QSize(320, 240), deviceId));

    lumi::test::TestGraph graph(false, QStringLiteral(
        "videotestsrc is-live=true ! capsfilter caps=video/x-raw,format=YUY2,width=320,height=240,framerate=30/1"));
    SinkStatuses statuses;
    statuses.attach(&graph);
    lumi::test::RunStatusRecorder run;
    run.attach(&graph);
    ASSERT_TRUE(graph.runGraph());
    ASSERT_TRUE(lumi::test::waitEvents([&] { return run.count() > 0; }, 10000));
    const int id = graph.addVirtualVideoSink(deviceId);
    ASSERT_GE(id, 0);

    vcam::VcamClient client;
    std::vector<vcam::DeviceState> states;
    ASSERT_NO_FATAL_FAILURE(lumi::test::connectAndStartStream(client, manager->socketPath().toStdString(), states));
    std::vector<uint8_t> frame;
    ASSERT_EQ(readFrames(client, 1, 30000, 320u * 240u * 2u, frame), 1);

    // The service goes while frames flow: the output lets go of it and keeps the graph running.
    manager->stopService();
    client.close();
    // Real time passes on purpose: frames keep arriving at the output meanwhile.
    QThread::msleep(300);

    // The output is deleted as usual; the graph still runs and stops.
    ASSERT_TRUE(graph.deleteSink(id));
    EXPECT_TRUE(lumi::test::waitEvents([&] { return statuses.hasDeleted(id); }, 30000));
    EXPECT_TRUE(graph.isGraphRunning());
    graph.stopGraph();

    // Back again, the device serves a new output.
    ASSERT_TRUE(manager->startService());
    manager->destroyDevice(deviceId);
    manager->stopService();
}
