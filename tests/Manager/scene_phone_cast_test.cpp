// The phone cast on the running graph (OpenGL under xvfb-run, one test camera), inside a
// private network namespace (tests/support/run-netns.sh), so that the listener's fixed port
// and the announcement never meet another program: a real SRT caller (gst-launch-1.0 with
// srtsink) turns the selected child into the phone cast child and its picture shows in the
// output; a second caller at the same time does not take over; when the phone leaves the
// listener is gone and a second cast opens again on the freed port; a caller that connects and
// sends nothing leaves the wait as it was, and a cancel closes the listener.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <unistd.h>

#include "ChildProcess.h"
#include "GlobalSettingController.h"
#include "PrivateNetwork.h"
#include "PulseAudioEnvironment.h"
#include "SceneManager.h"
#include "ScenePreviewSuite.h"
#include "SceneTestSupport.h"
#include "VexaGstPipGraph.h"

using lumi::test::LogCapture;
using lumi::test::ScenePreviewSuite;
using lumi::test::waitUntil;

namespace {

// The cast's sound is monitored on the default output: a private audio server gives it one, as
// a desktop does (without one, every monitor's sink failed to connect, again and again, and the
// media framework's sound sink once aborted the program while failing).
const auto* const g_pulse =
    ::testing::AddGlobalTestEnvironment(new lumi::test::PulseAudioEnvironment({QStringLiteral("lumi_cast:2")}));

const QByteArray kCamera = "Cast Cam A:1234:5678:YUY2/640x360@30\n";

// A phone: red test picture and a tone, H.264 and AAC in a transport stream, SRT caller.
const QString kPhone = QStringLiteral(
    "videotestsrc is-live=true pattern=red ! video/x-raw,format=I420,width=320,height=240,framerate=15/1 ! "
    "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! h264parse ! "
    "mpegtsmux name=m alignment=7 ! srtsink uri=srt://127.0.0.1:8888?mode=caller latency=120 "
    "wait-for-connection=false "
    "audiotestsrc is-live=true wave=sine freq=440 volume=0.5 ! audio/x-raw,rate=48000,channels=2 ! "
    "avenc_aac ! aacparse ! m.");

// A second phone with a stream of its own that ends: three seconds of its pictures and sound
// (45 pictures at 15 per second, 141 blocks of 1024 samples at 48 kHz), then it leaves.
const QString kIntruder = QString(kPhone)
                              .replace(QStringLiteral("pattern=red"), QStringLiteral("pattern=red num-buffers=45"))
                              .replace(QStringLiteral("wave=sine"), QStringLiteral("wave=sine num-buffers=141"));

// A caller that connects and sends nothing.
const QString kSilentCaller = QStringLiteral(
    "fakesrc num-buffers=0 ! srtsink uri=srt://127.0.0.1:8888?mode=caller latency=120 wait-for-connection=false");

using Caller = lumi::test::ChildProcess;

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

class PhoneCast : public ScenePreviewSuite<PhoneCast> {
protected:
    static void SetUpTestSuite()
    {
        showPreview();
        SceneManager* scenes = SceneManager::singleton();
        QObject::connect(scenes, &SceneManager::srtSourceAdd, [] { ++castsShown; });
        ASSERT_NO_FATAL_FAILURE(runProfileGraph(QStringLiteral("LAB_IMG_LIVE_STREAM")));
        ASSERT_TRUE(waitUntil([scenes] { return scenes->attachedSources().size() == 1; }, 20000));
        scenes->setCurrentChildIndex(0);
    }

    SCENE_CHILD_INFO selected()
    {
        SCENE_CHILD_INFO child;
        scenes->getCurrentChildInfo(child);
        return child;
    }
    // The output's picture at the selected child's centre.
    QRgb outputAtChildCentre()
    {
        QTemporaryDir folder;
        QString path;
        if (!scenes->takeSnapshot(folder.path(), &path)) {
            return 0;
        }
        const QImage picture(path);
        const SCENE_CHILD_INFO child = selected();
        return picture.pixel(int((child.fPosX + child.fWidth / 2) * picture.width()),
                             int((child.fPosY + child.fHeight / 2) * picture.height()));
    }

    SceneManager* scenes = SceneManager::singleton();
    static std::atomic<int> castsShown;
};

std::atomic<int> PhoneCast::castsShown{0};

} // namespace

TEST_F(PhoneCast, CallerBecomesTheSelectedChildLeavesAndASecondCastOpensAgain)
{
    const QString camera = selected().strChildId;
    ASSERT_FALSE(camera.isEmpty());
    ASSERT_FALSE(isRed(outputAtChildCentre()));

    scenes->changeToSrtSource(camera);
    ASSERT_EQ(scenes->srtSources().size(), 1);
    EXPECT_TRUE(scenes->isAnnouncingSrtService());

    Caller phone;
    ASSERT_TRUE(phone.launch(kPhone));
    ASSERT_TRUE(waitUntil([&] { return castsShown == 1; }, 60000)) << "the phone's stream never became the child";
    SCENE_CHILD_INFO child = selected();
    EXPECT_EQ(child.strChildId, QStringLiteral("Tessaline_Srt_Source_Port_8888_0"));
    EXPECT_EQ(child.nState, 1);
    EXPECT_EQ(child.nSceneChildType, 1);
    EXPECT_FALSE(scenes->isAnnouncingSrtService());
    // 320x240 on a 16:9 output keeps the child's height: width 0.75 of it, centre kept.
    EXPECT_NEAR(child.fWidth, 0.75f * child.fHeight, 0.01f);
    EXPECT_NEAR(child.fPosX + child.fWidth / 2, 0.5f, 0.01f);
    const QMap<QString, int> casts = scenes->srtSources();
    ASSERT_EQ(casts.keys(), QStringList{child.strChildId});
    EXPECT_EQ(scenes->attachedSources().value(child.strChildId), casts.value(child.strChildId));
    EXPECT_FALSE(scenes->attachedSources().contains(camera));
    QRgb centre = 0;
    EXPECT_TRUE(waitUntil([&] { return isRed(centre = outputAtChildCentre()); }, 30000)) << std::hex << centre;

    // A second phone at the same time does not take over: the child keeps the first, through
    // the whole of the second phone's stream.
    Caller intruder;
    ASSERT_TRUE(intruder.launch(kIntruder));
    EXPECT_TRUE(waitUntil([&] { return !intruder.running(); }, 60000)) << "the second phone's stream never ended";
    EXPECT_EQ(castsShown, 1);
    EXPECT_EQ(selected().strChildId, child.strChildId);
    intruder.stop();

    // The phone leaves: the listener is closed, the child gets the no-device picture.
    phone.stop();
    ASSERT_TRUE(waitUntil([&] { return scenes->srtSources().isEmpty() && selected().nState == 3; }, 60000));
    EXPECT_EQ(selected().strChildId, child.strChildId);

    // A second cast opens on the freed port and shows.
    scenes->changeToSrtSource(selected().strChildId);
    ASSERT_EQ(scenes->srtSources().size(), 1);
    Caller again;
    ASSERT_TRUE(again.launch(kPhone));
    ASSERT_TRUE(waitUntil([&] { return castsShown == 2; }, 60000)) << "the second cast never showed";
    EXPECT_EQ(selected().strChildId, QStringLiteral("Tessaline_Srt_Source_Port_8888_1"));
    EXPECT_EQ(selected().nState, 1);
    again.stop();
    ASSERT_TRUE(waitUntil([&] { return scenes->srtSources().isEmpty(); }, 60000));
    EXPECT_TRUE(scenes->m_bIsGraphRun);
}

TEST_F(PhoneCast, SilentCallerLeavesTheWaitAndCancelClosesTheListener)
{
    const QString id = selected().strChildId;
    const int shown = castsShown;
    scenes->changeToSrtSource(id);
    ASSERT_EQ(scenes->srtSources().size(), 1);
    // Opening again for the same child closes the waiting listener first: one listener.
    scenes->changeToSrtSource(id);
    ASSERT_EQ(scenes->srtSources().size(), 1);

    // The listener reports the silent caller's arrival; the caller is gone by then or soon.
    std::atomic<int> callers{0};
    const int listener = scenes->srtSources().value(id, -1);
    QObject reports; // the connection ends with it
    QObject::connect(
        scenes->graph(), &VexaGstBaseGraph::clientStatus, &reports,
        [&](int source, SERVER_SOURCE_CLIENT_STATUS status) {
            callers += source == listener && status == CLIENT_CONNECT ? 1 : 0;
        },
        Qt::DirectConnection);
    Caller silent;
    ASSERT_TRUE(silent.launch(kSilentCaller));
    ASSERT_TRUE(waitUntil([&] { return callers == 1 && !silent.running(); }, 60000))
        << "caller reports " << callers << ", caller running " << silent.running();
    EXPECT_EQ(castsShown, shown);
    EXPECT_TRUE(scenes->isAnnouncingSrtService());
    EXPECT_EQ(selected().strChildId, id);
    silent.stop();

    scenes->cancelChangeToSrtSource(id);
    EXPECT_TRUE(scenes->srtSources().isEmpty());
    EXPECT_FALSE(scenes->isAnnouncingSrtService());
    // The port is free again: a new wait and a phone show.
    scenes->changeToSrtSource(id);
    Caller phone;
    ASSERT_TRUE(phone.launch(kPhone));
    ASSERT_TRUE(waitUntil([&] { return castsShown == shown + 1; }, 60000));
    phone.stop();
    ASSERT_TRUE(waitUntil([&] { return scenes->srtSources().isEmpty(); }, 60000));
    // A cancel with no waiting listener only stops the announcement.
    scenes->cancelChangeToSrtSource(QStringLiteral("no such child"));
    EXPECT_TRUE(scenes->m_bIsGraphRun);
}

// The phone leaves and the graph is stopped at once: the report of its leaving, handled on a
// ring thread, puts the no-device picture in on the graph, and the stop must not delete the
// graph under it (the handler went on with a null or deleted graph and took the program down).
// Several rounds: the stop meets the handler at a different step each time. The graph starts
// again after each stop and the child takes a new cast.
TEST_F(PhoneCast, ACastEndingAsTheGraphStopsIsHandledBeforeTheGraphGoes)
{
    LogCapture& log = LogCapture::instance();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        log.clear();
        const QString id = selected().strChildId;
        ASSERT_FALSE(id.isEmpty());
        const int shown = castsShown;
        scenes->changeToSrtSource(id);
        ASSERT_EQ(scenes->srtSources().size(), 1);
        Caller phone;
        ASSERT_TRUE(phone.launch(kPhone));
        ASSERT_TRUE(waitUntil([&] { return castsShown == shown + 1; }, 60000)) << "the phone never showed";
        phone.stop();
        // The listener goes first; the no-device picture is put in after it, on the ring thread.
        ASSERT_TRUE(waitUntil([&] { return scenes->srtSources().isEmpty(); }, 60000));
        EXPECT_TRUE(scenes->stopGraph());
        EXPECT_EQ(scenes->graph(), nullptr);
        EXPECT_EQ(log.count(QStringLiteral("still handled after")), 0) << log.lines().join('\n').toStdString();

        const int runs = graphRuns;
        ASSERT_TRUE(scenes->startGraph(widget));
        ASSERT_TRUE(waitUntil([&] { return graphRuns > runs; }, 30000));
        scenes->setCurrentChildIndex(0);
    }
    EXPECT_TRUE(scenes->m_bIsGraphRun);
}

int main(int argc, char** argv)
{
    if (!lumi::test::inPrivateNetwork(argc, argv)) {
        return 1;
    }
    return lumi::test::runSceneTests(argc, argv, kCamera, 1);
}
