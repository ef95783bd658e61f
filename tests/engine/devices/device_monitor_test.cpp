// The device monitor over the test cameras of our plug-in: lists, ids and paths, hot-plug
// events, the difference rules and availability. The program runs a Qt application so that
// hot-plug rescans run on its main thread, as they do in the application.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "EngineTestSupport.h"
#include "ExtraDeviceProperty.h"
#include "GraphHelper.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstProductIds.h"

using lumi::test::b64;
using lumi::test::cameraNamed;

namespace {

const QString kFirstEntry = QStringLiteral("Lumiscope Test Camera:1234:5678:YUY2/1280x720@30,JPEG/1920x1080@30");

QString kt42Entry()
{
    return QStringLiteral("Lumiscope KT42 Test:%1:%2:YUY2/1920x1080@60|30,NV12/1280x720@30")
        .arg(VexaGstProductIds::kUsbVendorId, 4, 16, QLatin1Char('0'))
        .arg(VexaGstProductIds::kKT42ProductId, 4, 16, QLatin1Char('0'));
}

QString cameraFile()
{
    return QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/test-cameras.txt");
}

// Replaces the watched camera file whole (rewritten in place, a poll could see it empty).
void writeCameraFile(const QString& text)
{
    QSaveFile file(cameraFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    ASSERT_TRUE(file.commit());
}

VexaGstFrameRate fr(int n, int d = 1)
{
    return VexaGstFrameRate(n, d);
}

struct Event {
    int event;
    int type;
    QString id;
};

QList<Event> eventsOf(const QSignalSpy& spy)
{
    QList<Event> events;
    for (const QList<QVariant>& args : spy) {
        events.append({args.at(0).toInt(), args.at(1).toInt(), args.at(2).toString()});
    }
    return events;
}

// Waits until the spy holds an event of that kind for that id; false after the time-out.
bool waitForEvent(QSignalSpy& spy, int event, const QString& id, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        for (const Event& e : eventsOf(spy)) {
            if (e.event == event && e.id == id) {
                return true;
            }
        }
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0) {
            return false;
        }
        spy.wait(left);
    }
}

GstDeviceProvider* testCameraProvider()
{
    return gst_device_provider_factory_get_by_name("lumitestcameraprovider");
}

class DeviceMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitor = VexaGstDeviceMonitor::instance();
        ASSERT_TRUE(monitor->scan());
    }

    VexaGstDeviceMonitor* monitor = nullptr;
};

TEST_F(DeviceMonitorTest, ListsTheTestCamerasWithModesIdsAndPaths)
{
    const VexaGstVideoDevice first = cameraNamed(QStringLiteral("Lumiscope Test Camera"));
    EXPECT_EQ(first.vendorId, 0x1234);
    EXPECT_EQ(first.productId, 0x5678);
    EXPECT_EQ(first.product, VexaGstDevice::PRODUCT_UNKNOWN);
    // Vendor and product id in decimal and the location id text (no USB serial number).
    EXPECT_EQ(first.id, b64(QStringLiteral("4660-22136-fa000001")));
    EXPECT_EQ(first.getPath(), first.id);
    EXPECT_EQ(first.realPath, QStringLiteral("0&&1000&&4660&&22136&&%1").arg(0xFA000001u));
    EXPECT_EQ(first.uid, QStringLiteral("lumitestcamera:1000"));
    EXPECT_EQ(first.getFrameRateMode(), 0);
    VexaGstVideoDevice copy = first;
    EXPECT_EQ(copy.getSupportedFormat(), (QList<VIDEO_FORMAT>{VIDEO_FORMAT_YUY2, VIDEO_FORMAT_MJPEG}));
    EXPECT_EQ(copy.getSupportedResolution(VIDEO_FORMAT_YUY2), QList<QSize>{QSize(1280, 720)});
    EXPECT_EQ(copy.getSupportedFrameRate(QSize(1280, 720), VIDEO_FORMAT_YUY2), QList<VexaGstFrameRate>{fr(30)});
    EXPECT_EQ(copy.getSupportedFrameRate(QSize(1920, 1080), VIDEO_FORMAT_MJPEG), QList<VexaGstFrameRate>{fr(30)});

    // The second model is the maker's KT42: its HDR input adds 10-bit copies of its YUY2 modes.
    const VexaGstVideoDevice second = cameraNamed(QStringLiteral("Lumiscope KT42 Test"));
    EXPECT_EQ(second.product, VexaGstDevice::PRODUCT_KT42);
    EXPECT_EQ(second.id, b64(QStringLiteral("%1-%2-fa000002")
                                 .arg(VexaGstProductIds::kUsbVendorId)
                                 .arg(VexaGstProductIds::kKT42ProductId)));
    EXPECT_EQ(second.getFrameRateMode(), 1);
    VexaGstVideoDevice secondCopy = second;
    EXPECT_EQ(secondCopy.getSupportedFormat(),
              (QList<VIDEO_FORMAT>{VIDEO_FORMAT_YUY2, VIDEO_FORMAT_NV12, VIDEO_FORMAT_P010_10LE}));
    EXPECT_EQ(secondCopy.getSupportedFrameRate(QSize(1920, 1080), VIDEO_FORMAT_P010_10LE),
              (QList<VexaGstFrameRate>{fr(60), fr(30)}));

    // Looked up by id, and from the public path back to the internal path and its fields.
    VexaGstVideoDevice byId;
    ASSERT_TRUE(monitor->getVideoDeviceById(VexaGstDevice::VIDEO_SOURCE, first.id, byId));
    EXPECT_EQ(byId.getPath(), first.getPath());
    EXPECT_FALSE(monitor->getVideoDeviceById(VexaGstDevice::AUDIO_SOURCE, first.id, byId));
    QString path = first.getPath();
    ASSERT_TRUE(GraphHelper::getVideoDevicePath(monitor, path));
    EXPECT_EQ(path, first.realPath);
    QString other = first.getPath().toLower(); // differs only in letter case
    EXPECT_FALSE(GraphHelper::getVideoDevicePath(monitor, other));
    EXPECT_EQ(other, first.getPath().toLower());
    QString notAudio = first.getPath();
    EXPECT_FALSE(GraphHelper::getAudioDevicePath(monitor, notAudio)) << "a camera found among the microphones";
    EXPECT_FALSE(GraphHelper::getVideoDevicePath(nullptr, other));
    // Test cameras are not the machine's built-in camera; unknown paths are not either.
    EXPECT_FALSE(GraphHelper::isVideoDeviceBuiltIn(monitor, first.getPath()));
    EXPECT_FALSE(GraphHelper::isFaceTime(monitor, first.getPath()));
    EXPECT_FALSE(GraphHelper::isVideoDeviceBuiltIn(monitor, QStringLiteral("nobody")));
    int product = -1, index = -1, vendor = -1, productId = -1;
    unsigned int location = 0;
    ASSERT_TRUE(GraphHelper::getVideoDevicePath(path, product, index, vendor, productId, location));
    EXPECT_EQ(product, 0);
    EXPECT_EQ(index, 1000);
    EXPECT_EQ(vendor, 0x1234);
    EXPECT_EQ(productId, 0x5678);
    EXPECT_EQ(location, 0xFA000001u);

    // Out of range: default records with an empty path.
    EXPECT_EQ(monitor->videoDevice(-1).getPath(), QStringLiteral(""));
    EXPECT_FALSE(monitor->videoDevice(monitor->videoDeviceSize()).getPath().isNull());
    EXPECT_EQ(monitor->videoDevice(monitor->videoDeviceSize()).vendorId, -1);
}

TEST_F(DeviceMonitorTest, EveryScanReportsEveryDeviceAndASilentScanNone)
{
    QSignalSpy spy(monitor, &VexaGstDeviceMonitor::deviceChanges);
    ASSERT_TRUE(monitor->scan());
    const QString first = cameraNamed(QStringLiteral("Lumiscope Test Camera")).id;
    const QString second = cameraNamed(QStringLiteral("Lumiscope KT42 Test")).id;
    int added = 0;
    for (const Event& e : eventsOf(spy)) {
        EXPECT_EQ(e.event, DEVICE_ADDED);
        if (e.id == first || e.id == second) {
            EXPECT_EQ(e.type, VexaGstDevice::VIDEO_SOURCE);
            ++added;
        }
    }
    EXPECT_EQ(added, 2);
    spy.clear();
    ASSERT_TRUE(monitor->scanDevice(true));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(cameraNamed(QStringLiteral("Lumiscope Test Camera")).id.isEmpty());
}

TEST_F(DeviceMonitorTest, UnpluggingAndPluggingATestCameraAreReportedWithinASecond)
{
    const VexaGstVideoDevice camera = cameraNamed(QStringLiteral("Lumiscope KT42 Test"));
    ASSERT_FALSE(camera.id.isEmpty());
    GstDeviceProvider* provider = testCameraProvider();
    ASSERT_NE(provider, nullptr);
    QSignalSpy spy(monitor, &VexaGstDeviceMonitor::deviceChanges);

    gboolean removed = FALSE;
    g_signal_emit_by_name(provider, "remove-camera", 1001, &removed);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(waitForEvent(spy, DEVICE_REMOVED, camera.id, 1000));
    EXPECT_TRUE(cameraNamed(QStringLiteral("Lumiscope KT42 Test")).id.isEmpty());
    for (const Event& e : eventsOf(spy)) {
        EXPECT_EQ(e.event, DEVICE_REMOVED);
        EXPECT_EQ(e.id, camera.id); // nothing else changed
    }

    spy.clear();
    gint index = -1;
    g_signal_emit_by_name(provider, "add-camera", kt42Entry().toUtf8().constData(), &index);
    EXPECT_EQ(index, 1001); // the free slot again, so the same id
    EXPECT_TRUE(waitForEvent(spy, DEVICE_ADDED, camera.id, 1000));
    EXPECT_EQ(cameraNamed(QStringLiteral("Lumiscope KT42 Test")).getPath(), camera.getPath());

    g_signal_emit_by_name(provider, "add-camera", "no modes:1:2:", &index);
    EXPECT_EQ(index, -1);
    g_signal_emit_by_name(provider, "remove-camera", 4242, &removed);
    EXPECT_FALSE(removed);
    gst_object_unref(provider);
}

TEST_F(DeviceMonitorTest, CamerasOfTheWatchedFileComeAndGoWithTheirEntries)
{
    QSignalSpy spy(monitor, &VexaGstDeviceMonitor::deviceChanges);
    writeCameraFile(QStringLiteral("# cameras of this test\nFile Camera:abcd:0001:UYVY/640x480@30|15\n"));
    const QString id = b64(QStringLiteral("%1-1-fa000003").arg(0xabcd));
    ASSERT_TRUE(waitForEvent(spy, DEVICE_ADDED, id, 5000));
    VexaGstVideoDevice camera = cameraNamed(QStringLiteral("File Camera"));
    EXPECT_EQ(camera.getSupportedFrameRate(QSize(640, 480), VIDEO_FORMAT_UYVY), (QList<VexaGstFrameRate>{fr(30), fr(15)}));
    writeCameraFile(QString());
    EXPECT_TRUE(waitForEvent(spy, DEVICE_REMOVED, id, 5000));
}

TEST_F(DeviceMonitorTest, RescanDifferencesReportChangedModesAndDevicesNewInADisconnectRescan)
{
    QSignalSpy spy(monitor, &VexaGstDeviceMonitor::deviceChanges);
    VexaGstVideoDevice a;
    a.id = QStringLiteral("A");
    a.properties = {};
    VexaGstVideoDevice b = a;
    b.id = QStringLiteral("B");
    VexaGstVideoDevice gone = a;
    gone.id = QStringLiteral("G");
    VexaGstVideoDevice aChanged = a;
    VexaGstVideoProperty mode;
    mode.resolution = QSize(640, 480);
    aChanged.properties = {mode};

    // After a disconnect notification: A changed its modes, B shows up for the first time,
    // G has gone. B is new and stays listed.
    QList<VexaGstVideoDevice> current{aChanged, b};
    QList<VexaGstVideoDevice> previous{a, gone};
    monitor->emitVideoDeviceChanges(DEVICE_REMOVED, current, previous);
    const QList<Event> events = eventsOf(spy);
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events.at(0).event, DEVICE_ADDED);
    EXPECT_EQ(events.at(0).id, QStringLiteral("B"));
    EXPECT_EQ(events.at(1).event, DEVICE_REMOVED);
    EXPECT_EQ(events.at(1).id, QStringLiteral("A"));
    EXPECT_EQ(events.at(2).event, DEVICE_ADDED);
    EXPECT_EQ(events.at(2).id, QStringLiteral("A"));
    EXPECT_EQ(events.at(3).event, DEVICE_REMOVED);
    EXPECT_EQ(events.at(3).id, QStringLiteral("G"));
    EXPECT_EQ(current.size(), 2);
}

TEST_F(DeviceMonitorTest, AKT42WhoseAudioFunctionWentIsTreatedAsGone)
{
    const VexaGstVideoDevice camera = cameraNamed(QStringLiteral("Lumiscope KT42 Test"));
    ASSERT_FALSE(camera.id.isEmpty());
    QSignalSpy spy(monitor, &VexaGstDeviceMonitor::deviceChanges);
    VexaGstAudioDevice audio;
    audio.type = VexaGstDevice::AUDIO_SOURCE;
    audio.id = QStringLiteral("kt42-audio");
    audio.product = VexaGstDevice::PRODUCT_KT42;
    audio.groupId = camera.groupId;
    QList<VexaGstAudioDevice> current;
    QList<VexaGstAudioDevice> previous{audio};
    monitor->emitAudioDeviceChanges(DEVICE_REMOVED, current, previous);
    const QList<Event> events = eventsOf(spy);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).id, QStringLiteral("kt42-audio"));
    EXPECT_EQ(events.at(0).type, VexaGstDevice::AUDIO_SOURCE);
    EXPECT_EQ(events.at(1).event, DEVICE_REMOVED);
    EXPECT_EQ(events.at(1).id, camera.id);
    EXPECT_TRUE(cameraNamed(QStringLiteral("Lumiscope KT42 Test")).id.isEmpty());
}

// A handler of deviceChanges that, for every change, asks the monitor for its camera count on
// another thread and waits for the answer: the way a handler hands work to a thread that uses
// the monitor. A change reported under the monitor's lock makes the answer late (the wait is
// bounded, so such a fault fails the test instead of hanging it).
class ReenteringHandler {
public:
    explicit ReenteringHandler(VexaGstDeviceMonitor* monitor) : m_monitor(monitor)
    {
        m_connection = QObject::connect(
            monitor, &VexaGstDeviceMonitor::deviceChanges,
            [this](DEVICE_EVENT event, VexaGstDevice::TYPE, const QString& id) {
                auto call = std::async(std::launch::async, [this] { return m_monitor->videoDeviceSize(); });
                const bool inTime = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
                seen.append(QStringLiteral("%1%2").arg(event == DEVICE_ADDED ? '+' : '-').arg(id));
                counts.append(inTime ? call.get() : -1);
                if (!inTime) {
                    ++late;
                    m_pending.push_back(std::move(call));
                }
            });
    }
    ~ReenteringHandler()
    {
        QObject::disconnect(m_connection);
        for (auto& call : m_pending) {
            call.wait();
        }
    }

    QStringList seen;
    QList<int> counts; // the camera count the other thread got, -1 when it came late
    int late = 0;

private:
    VexaGstDeviceMonitor* m_monitor;
    QMetaObject::Connection m_connection;
    std::vector<std::future<int>> m_pending;
};

TEST_F(DeviceMonitorTest, AHandlerMayUseTheMonitorFromAnotherThreadWhileChangesAreReported)
{
    const VexaGstVideoDevice camera = cameraNamed(QStringLiteral("Lumiscope KT42 Test"));
    ASSERT_FALSE(camera.id.isEmpty());
    const int cameras = monitor->videoDeviceSize();
    QSignalSpy spy(monitor, &VexaGstDeviceMonitor::deviceChanges);
    {
        // The differences of a rescan, reported in the order the rescan finds them.
        ReenteringHandler handler(monitor);
        VexaGstVideoDevice a;
        a.id = QStringLiteral("A");
        VexaGstVideoDevice b = a;
        b.id = QStringLiteral("B");
        VexaGstVideoDevice gone = a;
        gone.id = QStringLiteral("G");
        QList<VexaGstVideoDevice> current{a, b};
        QList<VexaGstVideoDevice> previous{gone};
        monitor->emitVideoDeviceChanges(DEVICE_ADDED, current, previous);
        EXPECT_EQ(handler.seen, (QStringList{QStringLiteral("+B"), QStringLiteral("+A"), QStringLiteral("-G")}));
        EXPECT_EQ(handler.late, 0);
    }
    spy.clear();
    // A camera unplugged and plugged again: hot-plug rescans on this thread's event loop, with
    // the lists already updated when each change is reported.
    ReenteringHandler handler(monitor);
    GstDeviceProvider* provider = testCameraProvider();
    ASSERT_NE(provider, nullptr);
    gboolean removed = FALSE;
    g_signal_emit_by_name(provider, "remove-camera", 1001, &removed);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(waitForEvent(spy, DEVICE_REMOVED, camera.id, 15000));
    gint index = -1;
    g_signal_emit_by_name(provider, "add-camera", kt42Entry().toUtf8().constData(), &index);
    EXPECT_EQ(index, 1001);
    EXPECT_TRUE(waitForEvent(spy, DEVICE_ADDED, camera.id, 15000));
    gst_object_unref(provider);
    EXPECT_EQ(handler.seen, (QStringList{QStringLiteral("-") + camera.id, QStringLiteral("+") + camera.id}));
    EXPECT_EQ(handler.counts, (QList<int>{cameras - 1, cameras}));
    EXPECT_EQ(handler.late, 0);
}

TEST_F(DeviceMonitorTest, ATestCameraIsBusyWhileASourceRunsIt)
{
    const VexaGstVideoDevice camera = cameraNamed(QStringLiteral("Lumiscope Test Camera"));
    bool available = false;
    ASSERT_TRUE(monitor->isDeviceAvailable(VexaGstDevice::VIDEO_SOURCE, camera.id, available));
    EXPECT_TRUE(available);

    GstElement* pipeline = gst_parse_launch(
        "lumitestcamerasrc device-index=1000 ! image/jpeg,width=1920,height=1080 ! fakesink", nullptr);
    ASSERT_NE(pipeline, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    ASSERT_NE(gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND), GST_STATE_CHANGE_FAILURE);
    ASSERT_TRUE(monitor->isDeviceAvailable(VexaGstDevice::VIDEO_SOURCE, camera.id, available));
    EXPECT_FALSE(available);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    ASSERT_TRUE(monitor->isDeviceAvailable(VexaGstDevice::VIDEO_SOURCE, camera.id, available));
    EXPECT_TRUE(available);

    EXPECT_FALSE(monitor->isDeviceAvailable(VexaGstDevice::VIDEO_SOURCE, QStringLiteral("nope"), available));
    EXPECT_FALSE(monitor->isDeviceAvailable(VexaGstDevice::AUDIO_SINK, camera.id, available));
}

TEST_F(DeviceMonitorTest, ReadersOnOtherThreadsAlwaysSeeWholeListsDuringRescans)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    QThread* reader = QThread::create([&] {
        while (!stop.load()) {
            const int size = monitor->videoDeviceSize();
            for (int i = 0; i < size; ++i) {
                const VexaGstVideoDevice device = monitor->videoDevice(i);
                // A record is never half-built: a listed test camera has all its modes.
                if (device.name == QStringLiteral("Lumiscope Test Camera") && device.properties.size() != 2) {
                    ++torn;
                }
            }
            VexaGstAudioDevice audio;
            monitor->getAudioDeviceById(VexaGstDevice::AUDIO_SOURCE, QStringLiteral("x"), audio);
            ++reads;
        }
    });
    reader->start();
    QElapsedTimer timer;
    timer.start();
    while (reads.load() == 0 && timer.elapsed() < 5000) {
        QThread::yieldCurrentThread();
    }
    // Each rescan probes the providers that do not run (with no sound server, PulseAudio's
    // leaks descriptors on every probe): a bounded number of them.
    const int startReads = reads.load();
    for (int i = 0; i < 60; ++i) {
        VexaGstDeviceMonitor::deviceRemovedCallback(monitor);
    }
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_GT(reads.load(), startReads);
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(DeviceMonitorTest, GstDeviceMonitorToolListsTheTestCameras)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the tool cannot load a plug-in built with the address or thread sanitizer";
#endif
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-device-monitor-1.0"));
    if (tool.isEmpty()) {
        GTEST_SKIP() << "gst-device-monitor-1.0 is not installed (gstreamer1.0-plugins-base-apps)";
    }
    QProcess process;
    process.start(tool, {QStringLiteral("Video/Source")});
    ASSERT_TRUE(process.waitForFinished(30000))
        << qPrintable(process.errorString()) << qPrintable(QString::fromUtf8(process.readAllStandardError()));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(output.contains(QStringLiteral("name  : Lumiscope Test Camera"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("device.vendor.id = 1234")));
    EXPECT_TRUE(output.contains(QStringLiteral("name  : Lumiscope KT42 Test")));
    EXPECT_TRUE(output.contains(QStringLiteral("image/jpeg, width=1920, height=1080, framerate=30/1")));
}

// Last: the monitor goes away and comes back.
TEST_F(DeviceMonitorTest, ZZAfterDestroyInstanceNotificationsReachNothingAndANewMonitorScansAgain)
{
    VexaGstDeviceMonitor::destroyInstance();
    GstDeviceProvider* provider = testCameraProvider();
    gint index = -1;
    g_signal_emit_by_name(provider, "add-camera", "Late Camera:1:2:YUY2/320x240@30", &index);
    ASSERT_GE(index, 1000);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 700) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    monitor = VexaGstDeviceMonitor::instance();
    ASSERT_TRUE(monitor->scan());
    EXPECT_FALSE(cameraNamed(QStringLiteral("Late Camera")).id.isEmpty());
    gboolean removed = FALSE;
    g_signal_emit_by_name(provider, "remove-camera", index, &removed);
    EXPECT_TRUE(removed);
    gst_object_unref(provider);
}

} // namespace

int main(int argc, char** argv)
{
    // Two test cameras (one of the maker's models) and a watched file, before the engine's
    // first scan; a KT42 whose input carries HDR.
    qputenv("LUMISCOPE_TEST_CAMERAS", (kFirstEntry + QLatin1Char(';') + kt42Entry()).toUtf8());
    // The engine's GLib thread serves GLib's default context; Qt keeps its own loop.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    qputenv("LUMISCOPE_TEST_CAMERAS_FILE", cameraFile().toLocal8Bit());
    QFile::remove(cameraFile());
    KT42DeviceProperty::setStatusReader([](unsigned int, unsigned char* block, int) {
        block[5] = 1;
        return 0;
    });
    // No real USB device takes part: the test cameras are the only ones.
    VexaLinuxDeviceIdentity::setFactsSource(std::make_shared<lumi::test::FakeFactsSource>());
    ::testing::InitGoogleTest(&argc, argv);
    lumi::test::ensureEngine();
    const int result = RUN_ALL_TESTS();
    VexaGstStreamCore::uninit();
    return result;
}
