// The scene manager's plumbing without a graph, over three test cameras: the thread ring and
// the tables of pending graph events, the capture-format choice from stored settings (a zero
// frame-rate denominator in config.ini included), the device controllers made through the
// factory seam with their deferred release, and the analytics events of the devices, recorded
// by a loopback collector.
#include <QSemaphore>
#include <QFile>
#include <QSettings>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <limits>
#include <tuple>
#include <typeinfo>
#include <memory>

#include "AnalyticsCollectorEnvironment.h"
#include "GlobalSettingController.h"
#include "LoopbackHttpServer.h"
#include "LumiscopeGa.h"
#include "SceneManager.h"
#include "SceneTestSupport.h"
#include "DeviceControllerFactory.h"
#include "VexaGstDeviceController.h"
#include "VexaGstKT4xDeviceController.h"
#include "VexaGstQM6xDeviceController.h"

using lumi::test::cameraPath;
using lumi::test::LogCapture;
using lumi::test::waitUntil;

namespace {

const QByteArray kCameras = "Fmt Cam:1234:5678:JPEG/1920x1080@60|30|15,JPEG/640x480@30,YUY2/640x480@30\n"
                            "Model Cam:abcd:0001:YUY2/640x360@30\n"
                            "Plain Cam:bcde:0001:YUY2/640x360@30\n";

lumi::test::LoopbackHttpServer* g_collector = nullptr;

struct Event {
    QString category, action, label, value;
    bool operator<(const Event& o) const
    {
        return std::tie(category, action, label, value) < std::tie(o.category, o.action, o.label, o.value);
    }
    bool operator==(const Event& o) const
    {
        return category == o.category && action == o.action && label == o.label && value == o.value;
    }
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.category.toStdString() << ", " << e.action.toStdString() << ", " << e.label.toStdString()
              << ", " << e.value.toStdString() << "}";
}

std::vector<Event> eventsFrom(int first)
{
    std::vector<Event> events;
    const auto& requests = g_collector->requests();
    for (int i = first; i < requests.size(); ++i) {
        const QUrlQuery query(QString::fromLatin1(requests.at(i).body));
        auto field = [&](const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
        events.push_back({field("ec"), field("ea"), field("el"), field("ev")});
    }
    return events;
}

// The events that reach the collector after `first`, once `count` have come (and a short
// while more, so that extra events are seen too).
std::vector<Event> collect(int first, int count)
{
    waitUntil([&] { return g_collector->requests().size() >= first + count; }, 10000);
    waitUntil([] { return false; }, 300);
    std::vector<Event> events = eventsFrom(first);
    std::sort(events.begin(), events.end()); // hits travel on parallel connections
    return events;
}

std::vector<Event> sorted(std::vector<Event> events)
{
    std::sort(events.begin(), events.end());
    return events;
}

class SceneDevices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SceneManager::singleton()->loadCurrentProfile()); }

    SceneManager* scenes = SceneManager::singleton();
    QString fmt = cameraPath(QStringLiteral("Fmt Cam"));
    QString model = cameraPath(QStringLiteral("Model Cam"));
    QString plain = cameraPath(QStringLiteral("Plain Cam"));
};

} // namespace

// First in the program: the scene manager is still on the ring thread it was built on.
TEST(SceneEvents, MovesGoToRingThreadsThatWaitAndNeverToABusyOne)
{
    SceneManager* scenes = SceneManager::singleton();
    QThread* first = scenes->thread();
    ASSERT_EQ(scenes->eventThreadIndex(), 0);
    ASSERT_NE(first, QThread::currentThread());
    // Moves from handlers that end at once: each goes to another thread, and a few threads
    // serve them all (going round the ring started all 100 and kept them).
    for (int i = 1; i <= 100; ++i) {
        QThread* before = scenes->thread();
        QMetaObject::invokeMethod(scenes, [scenes] { scenes->changeThread(); }, Qt::BlockingQueuedConnection);
        EXPECT_NE(scenes->thread(), before) << "move " << i;
    }
    EXPECT_LE(scenes->ringThreadsRunning(), 10);

    // A handler that waits keeps its thread busy: no move goes there until it has ended. Its
    // semaphores are shared with it: woken, it may still be inside acquire() when the test has
    // returned (on the test's stack, its last atomic steps wrote into the next test's frames).
    struct Handler {
        QSemaphore moved;
        QSemaphore release;
        QThread* busy = nullptr;
    };
    auto handler = std::make_shared<Handler>();
    QMetaObject::invokeMethod(
        scenes,
        [scenes, handler] {
            handler->busy = QThread::currentThread();
            scenes->changeThread();
            handler->moved.release();
            handler->release.acquire();
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(handler->moved.tryAcquire(1, 30000));
    for (int i = 0; i < 20; ++i) {
        QMetaObject::invokeMethod(scenes, [scenes] { scenes->changeThread(); }, Qt::BlockingQueuedConnection);
        EXPECT_NE(scenes->thread(), handler->busy) << "move " << i;
    }
    handler->release.release();

    // From a thread that does not own it, the object stays; only the index moves on.
    QThread* owner = scenes->thread();
    const int index = scenes->eventThreadIndex();
    scenes->changeThread();
    EXPECT_EQ(scenes->thread(), owner);
    EXPECT_NE(scenes->eventThreadIndex(), index);
}

TEST(SceneEvents, SinkAddAndDeleteOfOneSinkAreOneEntry)
{
    SceneManager* scenes = SceneManager::singleton();
    LogCapture::instance().clear();
    scenes->lockGraphEvent(GRAPH_EVENT_TYPE_SINK_ADD, 5);
    scenes->lockGraphEvent(GRAPH_EVENT_TYPE_SINK_DELETE, 5);
    EXPECT_EQ(scenes->pendingGraphEvents(), 1);
    EXPECT_EQ(LogCapture::instance().count(QStringLiteral("LockGraphSinkSource = 2 ")), 1);
    // Another type outside the tables registers nothing.
    scenes->lockGraphEvent(GRAPH_EVENT_TYPE(9), 5);
    EXPECT_EQ(scenes->pendingGraphEvents(), 1);

    scenes->unlockGraphEvent(GRAPH_EVENT_TYPE_SINK_DELETE, 5);
    EXPECT_EQ(scenes->pendingGraphEvents(), 0);
    EXPECT_GE(LogCapture::instance().count(QStringLiteral("LockGraphSinkSource = 1 ")), 1);
    scenes->unlockGraphEvent(GRAPH_EVENT_TYPE_SINK_ADD, 5); // finds nothing
    EXPECT_EQ(scenes->pendingGraphEvents(), 0);
    EXPECT_GE(LogCapture::instance().count(QStringLiteral("LockGraphSinkSource = 1 ")), 2);
    scenes->waitForAllGraphEventFinished(); // empty tables: returns at once
}

TEST_F(SceneDevices, CaptureFormatFromTheStoredSetting)
{
    ASSERT_FALSE(fmt.isEmpty());
    GlobalSettingController* global = GlobalSettingController::singleton();
    const struct {
        const char* name;
        QSize stored;
        int n, d;
        QSize size;
        int rateN, rateD;
    } cases[] = {
        {"stored size and rate offered", QSize(1920, 1080), 30, 1, QSize(1920, 1080), 30, 1},
        {"30000/1001 takes the nearest, 30", QSize(1920, 1080), 30000, 1001, QSize(1920, 1080), 30, 1},
        {"zero denominator counts as 30/1", QSize(1920, 1080), 30, 0, QSize(1920, 1080), 30, 1},
        {"size not offered: the largest", QSize(1280, 720), 15, 1, QSize(1920, 1080), 15, 1},
        {"other offered size", QSize(640, 480), 60, 1, QSize(640, 480), 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        global->setLastResolution(fmt, c.stored);
        global->setLastFps(fmt, VexaGstFrameRate(c.n, c.d));
        const VIDEO_CAPTURE_SETTING answer = scenes->getDeviceLastVideoCaptureSettingWithAdjust(fmt, 100);
        EXPECT_EQ(int(answer.eFormat), int(VIDEO_FORMAT_MJPEG));
        EXPECT_EQ(answer.oResolution, c.size);
        EXPECT_EQ(answer.oFps.getFrameRateN(), c.rateN);
        EXPECT_EQ(answer.oFps.getFrameRateD(), c.rateD);
    }
    // The zero denominator stood in the settings file as written.
    global->setLastFps(fmt, VexaGstFrameRate(30, 0));
    global->setLastResolution(fmt, QSize(1920, 1080));
    {
        QSettings file(lumi::test::configFilePath(), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Global"));
        file.beginGroup(fmt);
        EXPECT_EQ(file.value(QStringLiteral("LastFpsD")).toInt(), 0);
    }
    const VIDEO_CAPTURE_SETTING again = scenes->getDeviceLastVideoCaptureSettingWithAdjust(fmt, -1);
    EXPECT_EQ(again.oFps, VexaGstFrameRate(30, 1));

    // A device without a format list: the capability profile's format at the default size.
    LogCapture::instance().clear();
    const VIDEO_CAPTURE_SETTING none = scenes->getDeviceLastVideoCaptureSettingWithAdjust(
        QStringLiteral("/dev/video-that-is-not-there"), 100);
    EXPECT_EQ(int(none.eFormat), 9);
    EXPECT_EQ(none.oResolution, scenes->m_BaseGraphResolution);
    EXPECT_EQ(none.oFps, VexaGstFrameRate(30, 1));
    EXPECT_EQ(LogCapture::instance().count(
                  QStringLiteral("cannot find strDeviceId in m_mapDeviceSetting or m_mapDeviceFormatSetting")),
              1);
    EXPECT_TRUE(scenes->getDeviceFormatSetting(QStringLiteral("/dev/video-that-is-not-there")).isEmpty());
    EXPECT_EQ(scenes->getDeviceFormatSetting(fmt).size(), 2); // JPEG, then YUY2
}

namespace {

// A camera controller that only records what the scene manager does with it.
struct ControllerLog {
    std::atomic<int> made{0}, opened{0}, closed{0}, destroyed{0};
    QString openedPath;
    bool openSucceeds = true;
};

class RecordingController : public VexaGstDeviceController {
public:
    explicit RecordingController(ControllerLog* log) : m_log(log) { ++m_log->made; }
    ~RecordingController() override { ++m_log->destroyed; }
    bool open(const QString& path) override
    {
        ++m_log->opened;
        m_log->openedPath = path;
        return m_log->openSucceeds;
    }
    void close() override { ++m_log->closed; }

private:
    ControllerLog* m_log;
};

} // namespace

TEST_F(SceneDevices, ControllersComeFromTheFactoryAndOutliveTheirRemovalForAWhile)
{
    ASSERT_FALSE(model.isEmpty());
    auto log = std::make_shared<ControllerLog>();
    QStringList asked;
    scenes->setDeviceControllerFactory([log, &asked](const QString& product) -> std::unique_ptr<VexaGstDeviceController> {
        asked << product;
        if (product == QLatin1String("QM62")) {
            return std::make_unique<RecordingController>(log.get());
        }
        return nullptr;
    });

    // No graph runs: a look-up makes nothing.
    EXPECT_EQ(scenes->getDeviceController(model), nullptr);
    EXPECT_TRUE(asked.isEmpty());

    scenes->createDeviceController(model);
    EXPECT_EQ(asked, QStringList{QStringLiteral("QM62")});
    EXPECT_EQ(log->opened.load(), 1);
    EXPECT_EQ(log->openedPath, model);
    EXPECT_EQ(scenes->deviceControllerCount(), 1);
    scenes->createDeviceController(model); // the first one stays
    EXPECT_EQ(log->made.load(), 1);
    EXPECT_EQ(scenes->deviceControllerCount(), 1);

    scenes->createDeviceController(fmt); // a product without a controller class
    scenes->createDeviceController(QStringLiteral("/dev/video-that-is-not-there"));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(scenes->deviceControllerCount(), 1);

    // Removed: unregistered at once, closed and freed only after its grace time.
    scenes->deleteDeviceController(model);
    EXPECT_EQ(scenes->deviceControllerCount(), 0);
    EXPECT_EQ(scenes->retiredDeviceControllerCount(), 1);
    EXPECT_EQ(log->closed.load(), 0);
    EXPECT_EQ(log->destroyed.load(), 0);
    EXPECT_TRUE(waitUntil([&] { return log->destroyed.load() == 1; }, SceneManager::kControllerGraceMs + 10000));
    EXPECT_EQ(log->closed.load(), 1);
    EXPECT_EQ(scenes->retiredDeviceControllerCount(), 0);

    // A camera that cannot be opened gets none, and its controller goes at once.
    log->openSucceeds = false;
    scenes->createDeviceController(model);
    EXPECT_EQ(scenes->deviceControllerCount(), 0);
    EXPECT_EQ(log->destroyed.load(), 2);

    // The program's own factory makes the QM62's controller, whose open fails on a test camera
    // (no USB device behind it): the device keeps none.
    scenes->setDeviceControllerFactory(nullptr);
    scenes->createDeviceController(model);
    EXPECT_EQ(scenes->deviceControllerCount(), 0);
}

// Whether the factory makes a controller of class T for the product name.
template <typename T>
bool makes(const device_controllers::Factory& factory, const char* product)
{
    const std::unique_ptr<VexaGstDeviceController> made = factory(QString::fromLatin1(product));
    return dynamic_cast<T*>(made.get()) != nullptr;
}

// The program's factory: the maker's webcams get their model's controller, a KT42 the KT42
// controller, the family of any other camera the plain UVC controller, everything else none
// (names compared exactly).
TEST(DeviceControllerFactory, MakesTheModelsControllerByProductName)
{
    const auto factory = device_controllers::defaultFactory();
    EXPECT_TRUE(makes<VexaGstQM60DeviceController>(factory, "QM60"));
    EXPECT_TRUE(makes<VexaGstQM61DeviceController>(factory, "QM61"));
    EXPECT_TRUE(makes<VexaGstQM62DeviceController>(factory, "QM62"));
    EXPECT_TRUE(makes<VexaGstQM63DeviceController>(factory, "QM63"));
    EXPECT_TRUE(makes<VexaGstQM65DeviceController>(factory, "QM65"));
    EXPECT_TRUE(makes<VexaGstKT42DeviceController>(factory, "KT42"));
    // The QM61's own controller (it caps its exposure range), not another model's.
    EXPECT_FALSE(makes<VexaGstQM62DeviceController>(factory, "QM61"));
    const std::unique_ptr<VexaGstDeviceController> uvc = factory(QStringLiteral("UVC"));
    ASSERT_NE(uvc, nullptr);
    EXPECT_EQ(typeid(*uvc), typeid(VexaGstDeviceController));
    for (const char* none : {"qm61", "QM64", "KT40", "KT41", "KX80", "KR22", "", "QM61 ", "uvc", "Unknown"}) {
        EXPECT_EQ(factory(QString::fromLatin1(none)), nullptr) << none;
    }
}

TEST_F(SceneDevices, DeviceEventsAreNamedByTheAnalyticsProductName)
{
    ASSERT_NE(g_collector, nullptr);
    const QString cam = QStringLiteral("SceneTestCam");
    auto ev = [&](const char* action, const char* label, const char* value = "0") {
        return Event{cam, QString::fromLatin1(action), QString::fromLatin1(label), QString::fromLatin1(value)};
    };

    SCENE_CHILD_INFO child;
    child.strChildId = fmt;
    int first = g_collector->requests().size();
    scenes->sendGaFunctionOnOffAll(child);
    const std::vector<Event> allOff{ev("FunctionOnOff", "FunctionOnOff_Eptz_Off"),
                                  ev("FunctionOnOff", "FunctionOnOff_Face2D_Off"),
                                  ev("FunctionOnOff", "FunctionOnOff_Filter_Off"),
                                  ev("FunctionOnOff", "FunctionOnOff_KeyStoneCorrection_Off"),
                                  ev("FunctionOnOff", "FunctionOnOff_BackgroundRemove_Off")};
    EXPECT_EQ(collect(first, 5), sorted(allOff));

    child.bIsEnableRtxBackgroundRemove = true;
    child.nRtxType = 3;
    child.fRtxBackgroundRemoveBlur = 0.2941f;
    first = g_collector->requests().size();
    scenes->sendGaFunctionOnOffAll(child);
    std::vector<Event> expected(allOff.begin(), allOff.begin() + 4);
    expected.push_back(ev("FunctionOnOff", "FunctionOnOff_BackgroundRemove_On"));
    expected.push_back(ev("Function_BackgroundRemove_Mode", "RTX_Mode_Blur"));
    expected.push_back(ev("Function_BackgroundRemove_BlurValue", "021_030", "29"));
    EXPECT_EQ(collect(first, 7), sorted(expected));

    // Manual level 75 of 255 is 29 %; the automatic level is "AUTO".
    child.nRtxType = 1;
    child.bIsEnableRtxAutoLevel = false;
    child.fRtxBackgroundRemoveLevel = 75.0f;
    first = g_collector->requests().size();
    scenes->sendGaFunctionOnOffAll(child);
    expected.resize(5);
    expected.push_back(ev("Function_BackgroundRemove_Mode", "RTX_Mode_Transparent"));
    expected.push_back(ev("Function_BackgroundRemove_Auto", "021_030", "29"));
    EXPECT_EQ(collect(first, 7), sorted(expected));
    first = g_collector->requests().size();
    scenes->sendGaBackgroundRemoveAutoValue(fmt, -1);
    std::vector<Event> events = collect(first, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].label, QStringLiteral("AUTO"));

    // Modes, and a filter level's ten-step label.
    first = g_collector->requests().size();
    scenes->sendGaEptzMode(fmt, 7);
    scenes->sendGaFilterValue(fmt, QStringLiteral("Function_Filter_Smoothing"), 91);
    scenes->sendGaFilterValue(fmt, QStringLiteral("Function_Filter_Smoothing"), -1); // no event
    scenes->sendGaKeyStoneCorrectionMode(fmt, true);
    EXPECT_EQ(collect(first, 3),
              sorted({ev("Function_Eptz_Mode", "Eptz_Mode_SpeakTracking"), ev("Function_Filter_Smoothing", "91_100", "91"),
                      ev("Function_KeyStoneCorrection_Mode", "KeyStoneCorrection_Mode_Auto")}));

    // A family without an analytics name is "Unknown": nothing is sent for it.
    first = g_collector->requests().size();
    scenes->sendGaFunctionOnOffAll(SCENE_CHILD_INFO{});
    child.strChildId = plain;
    scenes->sendGaFunctionOnOffAll(child);
    EXPECT_TRUE(collect(first, 1).empty());

    // The capture-format choice reports the stored setting.
    GlobalSettingController::singleton()->setLastResolution(fmt, QSize(640, 480));
    GlobalSettingController::singleton()->setLastFps(fmt, VexaGstFrameRate(30, 1));
    first = g_collector->requests().size();
    scenes->getDeviceLastVideoCaptureSettingWithAdjust(fmt, 100);
    EXPECT_EQ(collect(first, 1), (std::vector<Event>{ev("DeviceSetting_ResolutionFps", "640x480 (30.00)")}));
}

TEST_F(SceneDevices, RecordsWithPlacementsOutOfRangeAreRefused)
{
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    const int scene = scenes->getCurrentSceneIndex();
    ASSERT_TRUE(scene >= 0 && scene < info.size() && !info.at(scene).childList.isEmpty());
    SCENE_CHILD_INFO child = info.at(scene).childList.first();
    const SCENE_CHILD_INFO before = child;
    EXPECT_FALSE(scenes->updateSceneChildPosition(child.strChildId, std::numeric_limits<float>::quiet_NaN(), 0.0f,
                                                  0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(scenes->updateSceneChildPosition(child.strChildId, 0.0f, 0.0f, -0.5f, 0.5f, 1.0f));
    child.fZoomSize = 0.0f;
    EXPECT_FALSE(scenes->updateSceneChildInfo(child, false));
    child.fZoomSize = 1.0f;
    child.fWidth = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(scenes->updateSceneChildInfo(child, true));
    const SCENE_CHILD_INFO after = scenes->getSceneInfo().at(scene).childList.first();
    EXPECT_EQ(after.fPosX, before.fPosX);
    EXPECT_EQ(after.fWidth, before.fWidth);
    EXPECT_EQ(after.fZoomSize, before.fZoomSize);
    // A sound placement of the same child is taken.
    EXPECT_TRUE(scenes->updateSceneChildPosition(child.strChildId, 0.25f, 0.25f, 0.5f, 0.5f, 1.0f));
}

int main(int argc, char** argv)
{
    ::testing::AddGlobalTestEnvironment(new lumi::test::AnalyticsCollectorEnvironment(g_collector));
    return lumi::test::runSceneTests(argc, argv, kCameras, 3);
}
