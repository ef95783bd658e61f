// The scene manager's outputs with the graph running (OpenGL under xvfb-run, one test camera):
// the virtual camera driven by a client of the virtual camera service (its stream start adds
// the sink and the client receives the scene's picture, a format change restarts the mixer at
// the new size, its stop removes the sink) and snapshots of the output.
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

#include "GlobalSettingController.h"
#include "MacDeviceManager.h"
#include "SceneManager.h"
#include "ScenePreviewSuite.h"
#include "SceneTestSupport.h"
#include "VexaGstPipGraph.h"
#include "VirtualCameraEventHandler.h"
#include "dalrelay/VcamClient.h"

using lumi::test::LogCapture;
using lumi::test::ScenePreviewSuite;
using lumi::test::waitUntil;

namespace {

const QByteArray kCamera = "Out Cam A:1234:5678:YUY2/640x360@30\n";

// The top row of the test camera's colour bars: white, yellow, cyan, green, magenta, red, blue.
const QRgb kBars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                      qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};

bool near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 60 && std::abs(qGreen(actual) - qGreen(expected)) <= 60
           && std::abs(qBlue(actual) - qBlue(expected)) <= 60;
}

// How many of the seven bars the picture shows across its upper part.
int barsAcrossTheTop(const QImage& image)
{
    int matching = 0;
    for (int i = 0; i < 7; ++i) {
        const int x = int((i + 0.5) * image.width() / 7);
        matching += near(image.pixel(x, image.height() / 5), kBars[i]) ? 1 : 0;
    }
    return matching;
}

// A BGRA frame of the virtual camera as a picture.
QImage bgraImage(const std::vector<uint8_t>& frame, QSize size)
{
    if (frame.size() != size_t(size.width()) * size.height() * 4) {
        return QImage();
    }
    return QImage(frame.data(), size.width(), size.height(), QImage::Format_ARGB32).copy();
}

class SceneOutputs : public ScenePreviewSuite<SceneOutputs> {
protected:
    static void SetUpTestSuite()
    {
        showPreview();
        SceneManager* scenes = SceneManager::singleton();
        // The main window as the virtual camera commands see it: initialised, shown, the
        // permission flow passed; its graph start runs the graph on the preview.
        SceneManager::VirtualCameraWindow window;
        window.permissionPassed = [] { return true; };
        window.isInitUi = [] { return true; };
        window.isHide = [] { return false; };
        window.initUi = [] {};
        window.showAndHide = [] {};
        window.initGraph = [] { SceneManager::singleton()->startGraph(widget); };
        scenes->setVirtualCameraWindow(window);
        GlobalSettingController::singleton()->setProfileList({QStringLiteral("LAB_IMG_LIVE_STREAM")});
        ASSERT_TRUE(scenes->loadCurrentProfile());
        ASSERT_TRUE(scenes->createVirtualDevice());
        VirtualCameraEventHandler::singleton();
    }
    static void TearDownTestSuite()
    {
        VirtualCameraEventHandler::singleton()->disConnectSignals();
        ScenePreviewSuite::TearDownTestSuite();
    }

    // Starts the graph (when none runs) and waits for the camera's picture in the mixer.
    bool startAndWait()
    {
        if (scenes->m_bIsGraphRun && scenes->attachedSources().size() == 1) {
            return true;
        }
        const int before = graphRuns;
        if (!scenes->startGraph(widget)) {
            return false;
        }
        return waitUntil([&] { return graphRuns > before; }, 30000)
               && waitUntil([&] { return scenes->attachedSources().size() == 1; }, 20000);
    }

    SceneManager* scenes = SceneManager::singleton();
};


} // namespace

TEST_F(SceneOutputs, OfferedVirtualCameraModes)
{
    struct Case {
        QSize size;
        int n, d;
        bool offered;
    } cases[] = {
        {{1920, 1080}, 30, 1, true}, {{1920, 1080}, 60, 1, true}, {{1280, 720}, 30, 1, true},
        {{3840, 2160}, 60, 1, true}, {{640, 480}, 30, 1, false},  {{1280, 720}, 2997, 100, false},
        {{1280, 720}, 15, 1, false}, {{1280, 720}, 30, 0, false}, {{-1, -1}, 30, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneManager::isOfferedVirtualCameraMode(c.size, VexaGstFrameRate(c.n, c.d)), c.offered)
            << c.size.width() << "x" << c.size.height() << " " << c.n << "/" << c.d;
    }
    // Published once, however often asked; the log names its v4l2loopback device, or says how
    // to get one, once.
    EXPECT_TRUE(scenes->createVirtualDevice());
    EXPECT_GE(LogCapture::instance().count(QStringLiteral("m_bIsExistVirtualDevice")), 1);
    EXPECT_EQ(LogCapture::instance().count(QStringLiteral("v4l2loopback device")), 1);
}

TEST_F(SceneOutputs, ClientStreamAddsTheSinkFormatChangeRestartsTheMixerStopRemovesIt)
{
    ASSERT_TRUE(startAndWait());
    auto* service = qobject_cast<Medora::Lumiscope::MacDeviceManager*>(Medora::Lumiscope::DeviceManager::getInstance());
    ASSERT_NE(service, nullptr);
    vcam::VcamClient client;
    ASSERT_TRUE(client.open(service->socketPath().toStdString()));
    ASSERT_EQ(client.connect(), 0);
    std::vector<vcam::DeviceState> states;
    ASSERT_EQ(client.getDeviceStates(states), 0);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(QString::fromStdString(states[0].uniqueId), scenes->virtualDeviceId());
    const uint64_t guid = states[0].guid;

    // The device reads first in the first mode published, the output's own: 1920x1080 at 30.
    EXPECT_EQ(QSize(states[0].width, states[0].height), QSize(1920, 1080));
    EXPECT_EQ(VexaGstFrameRate(states[0].frameRateNumerator, states[0].frameRateDenominator), VexaGstFrameRate(30, 1));

    // The client tries 60 and comes back to 30 before it reads: no sink yet, so the commands
    // only set the values of the next start.
    const int changesBefore = LogCapture::instance().count(QStringLiteral("VIRTUAL_DEVICE_COMMAND_TYPE_CHANGE"));
    const int bgra1080 = Medora::Lumiscope::MacDeviceManager::formatIndexOf(VIDEO_FORMAT_BGRA, QSize(1920, 1080));
    ASSERT_GE(bgra1080, 0);
    ASSERT_EQ(client.setFormatIndex(guid, uint32_t(bgra1080)), 0);
    ASSERT_EQ(client.setFrameRate(guid, 60.0), 0);
    ASSERT_EQ(client.setFrameRate(guid, 30.0), 0);
    ASSERT_TRUE(waitUntil([&] {
        return LogCapture::instance().count(QStringLiteral("VIRTUAL_DEVICE_COMMAND_TYPE_CHANGE")) >= changesBefore + 2
               && scenes->baseGraphFrameRate() == VexaGstFrameRate(30, 1);
    }, 10000));
    EXPECT_FALSE(scenes->mIsVirtualSinkExist);
    EXPECT_EQ(scenes->virtualSinkId(), -1);

    // The stream start adds the sink to the running graph, without a restart.
    const int runsBefore = graphRuns;
    ASSERT_EQ(client.startStream(guid), 0);
    ASSERT_TRUE(waitUntil([&] { return scenes->mIsVirtualSinkExist && scenes->virtualSinkId() >= 0; }, 20000));
    EXPECT_TRUE(scenes->isVirtualCameraStreaming());
    EXPECT_EQ(graphRuns, runsBefore);
    EXPECT_EQ(scenes->runningGraphResolution(), QSize(1920, 1080));

    // The client receives the scene's picture: the camera's bars over the whole output.
    auto receivesBars = [&](QSize size) {
        std::vector<uint8_t> frame;
        QImage last;
        const bool seen = waitUntil([&] {
            if (!client.readFrame(frame, 200)) {
                return false;
            }
            last = bgraImage(frame, size);
            return !last.isNull() && barsAcrossTheTop(last) == 7;
        }, 60000);
        if (!seen && !last.isNull()) {
            last.save(QDir::temp().filePath(QStringLiteral("scene_outputs_last_frame.png")));
        }
        return seen;
    };
    EXPECT_TRUE(receivesBars(QSize(1920, 1080)));

    // 1280x720 at 30 from the client: the mixer is restarted at that size and the sink comes
    // back with the new graph.
    const int bgra720 = Medora::Lumiscope::MacDeviceManager::formatIndexOf(VIDEO_FORMAT_BGRA, QSize(1280, 720));
    ASSERT_EQ(client.setFormatIndex(guid, uint32_t(bgra720)), 0);
    ASSERT_TRUE(waitUntil([&] {
        return graphRuns > runsBefore && scenes->runningGraphResolution() == QSize(1280, 720)
               && scenes->m_bIsGraphRun && scenes->virtualSinkId() >= 0;
    }, 60000));
    EXPECT_EQ(scenes->m_BaseGraphResolution, QSize(1280, 720));
    EXPECT_TRUE(scenes->mIsVirtualSinkExist);
    ASSERT_TRUE(waitUntil([&] { return scenes->attachedSources().size() == 1; }, 20000));
    EXPECT_TRUE(receivesBars(QSize(1280, 720)));

    // A rate the device does not offer is ignored: the mixer keeps its mode.
    const int runsAt720 = graphRuns;
    const int refusals = LogCapture::instance().count(QStringLiteral("does not offer"));
    ASSERT_EQ(client.setFrameRate(guid, 29.97), 0);
    ASSERT_TRUE(waitUntil([&] { return LogCapture::instance().count(QStringLiteral("does not offer")) > refusals; },
                          10000));
    EXPECT_EQ(scenes->baseGraphFrameRate(), VexaGstFrameRate(30, 1));
    EXPECT_EQ(graphRuns, runsAt720);

    // The client stops: the sink goes, the graph keeps running for the shown window.
    ASSERT_EQ(client.stopStream(guid), 0);
    ASSERT_TRUE(waitUntil([&] { return !scenes->mIsVirtualSinkExist && !scenes->isVirtualCameraStreaming(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return scenes->pendingGraphEvents() == 0; }, 20000));
    EXPECT_TRUE(scenes->m_bIsGraphRun);
    EXPECT_EQ(graphRuns, runsAt720);
    client.disconnect();
}

TEST_F(SceneOutputs, SnapshotIsADecodablePngOfTheOutputNamedByItsTime)
{
    ASSERT_TRUE(startAndWait());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString base = folder.filePath(QStringLiteral("not/yet/there"));
    QString path;
    ASSERT_TRUE(scenes->takeSnapshot(base, &path));
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QDir(base).absoluteFilePath(QStringLiteral("Tessaline Lumiscope")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_\\d{3}\\.png$")).match(info.fileName()).hasMatch())
        << info.fileName().toStdString();
    const QImage picture(path, "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), scenes->runningGraphResolution());
    const int bars = barsAcrossTheTop(picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(bars, 7);
    if (bars != 7) {
        picture.save(QDir::temp().filePath(QStringLiteral("scene_outputs_snapshot.png")));
    }

    // A folder that cannot be made: refused, and the graph goes on (the next one works).
    EXPECT_FALSE(scenes->takeSnapshot(QStringLiteral("/proc/lumiscope-no-such-folder")));
    EXPECT_TRUE(scenes->m_bIsGraphRun);
    EXPECT_EQ(scenes->pendingGraphEvents(), 0);
    ASSERT_TRUE(scenes->takeSnapshot(base, &path));
    EXPECT_FALSE(QImage(path, "PNG").isNull());

    // Without a graph nothing happens and no folder is made.
    ASSERT_TRUE(scenes->stopGraph());
    const QString untouched = folder.filePath(QStringLiteral("untouched"));
    EXPECT_FALSE(scenes->takeSnapshot(untouched));
    EXPECT_FALSE(QFileInfo::exists(untouched));
}

// Stopping the relay while a command waits for the main window's answer (the main thread is
// the one stopping the relay): the command gives its step up, the relay's thread ends without
// being killed, and the step never runs afterwards. The relay works again once reconnected.
TEST_F(SceneOutputs, RelayStopsWhileACommandWaitsForTheWindow)
{
    auto asked = std::make_shared<std::atomic<int>>(0);
    SceneManager::VirtualCameraWindow window;
    window.isHide = [asked] {
        ++*asked;
        return false;
    };
    scenes->setVirtualCameraWindow(window);
    VirtualCameraEventHandler* relay = VirtualCameraEventHandler::singleton();
    const int killed = LogCapture::instance().count(QStringLiteral("did not end"));
    VIRTUAL_DEVICE_COMMAND stop;
    stop.nType = VIRTUAL_DEVICE_COMMAND_TYPE_STOP;
    relay->queueCommand(stop);
    QThread::msleep(300); // no events here: the command's question to the window waits
    relay->disConnectSignals();
    EXPECT_TRUE(relay->relayThread()->isFinished());
    EXPECT_EQ(LogCapture::instance().count(QStringLiteral("did not end")), killed);
    QCoreApplication::processEvents();
    QTest::qWait(200);
    EXPECT_EQ(*asked, 0);

    relay->connectSignals();
    EXPECT_FALSE(relay->isStopping());
    relay->queueCommand(stop);
    EXPECT_TRUE(waitUntil([&] { return *asked > 0; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !relay->hasCommands() && !scenes->isProcessingVirtualDeviceCommand(); }, 10000));
}

// A client's start handled while the graph is being started (the window opening at that
// moment): the sink is added once, whether by the start or by the graph's run report, is
// recorded, and the client's stop removes it, leaving the device free for the next start.
TEST_F(SceneOutputs, AStreamStartWhileTheGraphStartsAddsOneSinkThatTheStopRemoves)
{
    ASSERT_TRUE(scenes->stopGraph());
    const int failures = LogCapture::instance().count(QStringLiteral("addVirtualVideoSink fail!"));
    const int before = graphRuns;
    scenes->m_bIsVirtualDeviceStart = true;
    ASSERT_TRUE(scenes->startGraph(widget));
    // The relay's part of the start, on a thread of its own like the relay's.
    std::thread start([&] { scenes->addVirtualSink(); });
    start.join();
    ASSERT_TRUE(waitUntil([&] { return graphRuns > before; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return scenes->pendingGraphEvents() == 0; }, 20000));
    EXPECT_TRUE(scenes->mIsVirtualSinkExist);
    EXPECT_GE(scenes->virtualSinkId(), 0);
    EXPECT_EQ(LogCapture::instance().count(QStringLiteral("addVirtualVideoSink fail!")), failures);

    // The client's stop: no sink of the device is left in the graph (a new one can be made).
    scenes->m_bIsVirtualDeviceStart = false;
    scenes->removeVirtualSink();
    ASSERT_TRUE(waitUntil([&] { return scenes->pendingGraphEvents() == 0; }, 20000));
    EXPECT_FALSE(scenes->mIsVirtualSinkExist);
    EXPECT_EQ(scenes->virtualSinkId(), -1);
    ASSERT_NE(scenes->graph(), nullptr);
    const int probe = scenes->graph()->addVirtualVideoSink(scenes->virtualDeviceId());
    EXPECT_GE(probe, 0) << "a sink of the virtual camera was left in the graph";
    ASSERT_TRUE(scenes->stopGraph());
}

int main(int argc, char** argv)
{
    return lumi::test::runSceneTests(argc, argv, kCamera, 1);
}
