// What the media source tests share: the Qt application and engine set-up, a wait that serves
// the graph's queued reports, a free loopback port, fixtures made with gst-launch-1.0, a child
// process (a gst-launch sender, a local server) that ends with the test, and the check of a
// source snapshot.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <unistd.h>

#include "BlackOpenGlOutput.h"
#include "ChildProcess.h"
#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "LoopbackPorts.h"
#include "EventWait.h"
#include "PulseAudioEnvironment.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstPipGraph.h"

namespace lumi::test {

// The process's set-up and a private PulseAudio server with one stereo sink, "lumi_spk", for the
// media's sound; registered once per test program with AddGlobalTestEnvironment.
class MediaPulseEnvironment : public PulseAudioEnvironment {
public:
    explicit MediaPulseEnvironment(const char* programName)
        : PulseAudioEnvironment({QStringLiteral("lumi_spk:2")}), m_programName(programName)
    {
    }
    void SetUp() override
    {
        startEngineTestProcess(m_programName);
        PulseAudioEnvironment::SetUp();
    }

private:
    const char* m_programName;
};

// The picture-in-picture graph of the media tests, with what a test reads of its insides: the
// tee after the mixer chain (for an output tap) and its pipeline.
using MediaGraph = lumi::test::PipGraphView;

// The media tests' graph: 320 x 240 at 15 frames a second over black (OpenGL), the sound mixed
// in stereo at 48 kHz.
inline std::unique_ptr<MediaGraph> makeMediaGraph()
{
    auto graph = std::make_unique<MediaGraph>(QSize(320, 240), false);
    setBlackOpenGlOutput(*graph, 15);
    graph->setAudioMixerOutputProperty(48000, 2);
    return graph;
}

// The colour at the picture's centre, where the test's films and senders show theirs.
inline QColor centreColour(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Whether the picture's centre is red (the test's films and senders are), or black.
inline bool isRed(const QImage& image)
{
    if (image.isNull()) {
        return false;
    }
    const QColor c = centreColour(image);
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

inline bool isBlack(const QImage& image)
{
    if (image.isNull()) {
        return false;
    }
    const QColor c = centreColour(image);
    return c.red() < 30 && c.green() < 30 && c.blue() < 30;
}

// Waits until something accepts TCP connections on the loopback port.
inline bool waitForTcpListener(int port, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (loopbackAccepts(port)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Runs gst-launch-1.0 with the description to its end; true when it ended normally.
inline bool gstLaunch(const QString& description, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("gst-launch-1.0"), gstLaunchArguments(description));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A snapshot of a film, network stream or SRT listener showing a red picture: written at once,
// its status (0, id) reported before takeSnapshot returns, the file a PNG of the source's size
// red in the middle; BMP is refused without a report.
inline void expectRedSourceSnapshot(VexaGstBaseGraph* graph, int id, const QSize& size)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::pair<int, int>> reports;
    const QMetaObject::Connection connection = QObject::connect(
        graph, &VexaGstBaseGraph::takeSnapshotStatus, graph,
        [&reports](SNAPSHOT_STATUS status, int source) { reports.emplace_back(static_cast<int>(status), source); },
        Qt::DirectConnection);
    const QString bmp = dir.filePath(QStringLiteral("source.bmp"));
    EXPECT_FALSE(graph->takeSnapshot(id, IMAGE_FORMAT_BMP, bmp));
    const QString png = dir.filePath(QStringLiteral("source.png"));
    const bool taken = graph->takeSnapshot(id, IMAGE_FORMAT_PNG, png);
    const auto seen = reports;
    QObject::disconnect(connection);
    ASSERT_TRUE(taken);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), std::make_pair(0, id));
    EXPECT_FALSE(QFile::exists(bmp));
    const QImage image(png);
    ASSERT_FALSE(image.isNull()) << "no picture written";
    EXPECT_EQ(image.size(), size);
    EXPECT_TRUE(isRed(image)) << qPrintable(centreColour(image).name());
}

} // namespace lumi::test
