// A recording onto a disk that fills: a tmpfs of 2 MiB in a private mount namespace (the
// program starts itself again inside one). The failed write shows in the recording's status,
// the graph keeps running and recording elsewhere, the part written stays decodable, and the
// failed recording still goes away cleanly.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <unistd.h>

#include "RecordTestSupport.h"

using namespace lumi::test;

namespace {

class DiskFullTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startEngineTestProcess("engine_record_diskfull_test");
    }
    void TearDown() override { VexaGstLog::flush(); }
};

TEST_F(DiskFullTest, AFullDiskFailsTheRecordingNotTheGraph)
{
    const QString full = QString::fromLocal8Bit(qgetenv("LUMI_TMPFS_DIR"));
    ASSERT_FALSE(full.isEmpty());
    // Noise compresses badly: the small disk fills within seconds.
    auto graph = startMixedGraph(QSize(640, 360), QString(), VIDEO_PATTERN_SNOW);
    ASSERT_TRUE(graph);
    StatusLog log(graph.get());
    const int encoder = graph->addEncoder(h264AacProfile(QSize(640, 360), 6000));
    const QString path = full + QStringLiteral("/full.mkv");
    VexaGstRecordParam param(FILE_FORMAT_MKV, path);
    const int sink = graph->addRecord(param, encoder);
    ASSERT_GE(sink, 0);
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, sink) == 1; }, 20000));
    EXPECT_EQ(graph->getRecordStatus(sink), 0);
    ASSERT_TRUE(waitEvents([&] { return graph->getRecordStatus(sink) == 1; }, 120000)) << "the disk never filled";
    EXPECT_EQ(graph->getRecordStatus(999), -1);

    // The graph goes on: a recording on another disk, started after the failure, is whole.
    EXPECT_TRUE(graph->isGraphRunning());
    QTemporaryDir other;
    const int encoder2 = graph->addEncoder(h264AacProfile(QSize(320, 180)));
    VexaGstRecordParam elsewhere(FILE_FORMAT_MP4, other.filePath(QStringLiteral("after.mp4")));
    const int sink2 = graph->addRecord(elsewhere, encoder2);
    ASSERT_GE(sink2, 0);
    // The output's bin exists from here on; it is fed once the attach is reported.
    RecordedVideo video(graph->pipeline(), sink2, true);
    ASSERT_TRUE(video.valid());
    ASSERT_TRUE(waitEvents([&] { return log.addedCount(ADD_SINK_OK, sink2) == 1; }, 20000));
    // Stopped once it holds three seconds of video: the graph's time, which falls behind the
    // wall clock on a loaded or slower (sanitizer) machine.
    ASSERT_TRUE(waitEvents([&] { return video.seconds() >= 3.0 - 1.0 / 30; }, 60000));
    EXPECT_TRUE(graph->deleteSink(sink2));
    ASSERT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, sink2) == 1; }, 30000));
    const ProbedFile after = probeFile(other.filePath(QStringLiteral("after.mp4")));
    ASSERT_TRUE(after.ok);
    EXPECT_NEAR(after.duration, 3.0, 1.0);
    EXPECT_EQ(decodeErrors(other.filePath(QStringLiteral("after.mp4"))), QString());

    // The failed recording is removed on request like any other, and its encoder after it.
    EXPECT_TRUE(graph->deleteSink(sink));
    ASSERT_TRUE(waitEvents([&] { return log.deletedCount(DELETE_SINK_OK, sink) == 1; }, 30000));
    EXPECT_TRUE(waitEvents([&] { return graph->deleteEncoder(encoder); }, 10000));
    EXPECT_TRUE(graph->deleteEncoder(encoder2));
    EXPECT_TRUE(graph->isGraphRunning());

    // What reached the disk before it filled decodes.
    const ProbedFile written = probeFile(path);
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(written.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(written.width, 640);
    EXPECT_GT(countVideoFrames(path), 15);
}

} // namespace

int main(int argc, char** argv)
{
    // Inside the namespace the tmpfs folder is set; outside, start again inside one.
    if (qgetenv("LUMI_TMPFS_DIR").isEmpty()) {
        const QByteArray script = qgetenv("LUMI_SOURCE_DIR") + "/tests/support/run-tmpfs.sh";
        std::vector<char*> args;
        args.push_back(const_cast<char*>(script.constData()));
        for (int i = 0; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execv(script.constData(), args.data());
        fprintf(stderr, "cannot start %s\n", script.constData());
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
