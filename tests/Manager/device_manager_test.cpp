// The device manager over the engine's device monitor with test cameras plugged in and out
// through the watched camera file: which cameras are listed, the insert and remove signals,
// the events it ignores, and the transfer-mode worker of the QM65 camera with its firmware
// rule (the camera's firmware answer and the library call are scripted by a subclass), and the
// look-up of a camera's video nodes by its USB ids in a sysfs tree built by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include "Manager/DeviceManager.h"
#include "SceneTestSupport.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaUvcTransport.h"

using lumi::test::cameraPath;
using lumi::test::setTestCameras;
using lumi::test::waitUntil;

namespace {

const QByteArray kCameraA = "Listed Cam A:1234:0001:YUY2/640x480@30";
const QByteArray kCameraB = "Listed Cam B:1234:0002:YUY2/640x480@30,JPEG/1280x720@30";
const QByteArray kCameraC = "Unlisted Cam C:4321:0001:YUY2/640x480@30";
const QByteArray kQm65Old = "Transfer Cam Old:3d71:0405:JPEG/1280x720@30";
const QByteArray kQm65New = "Transfer Cam New:3d71:0405:JPEG/1920x1080@30";

QByteArray cameras(const QList<QByteArray>& entries)
{
    QByteArray text;
    for (const QByteArray& entry : entries) {
        text += entry + '\n';
    }
    return text;
}

// A device manager whose firmware answers and library calls are scripted and counted.
class ScriptedDeviceManager : public DeviceManager {
public:
    ~ScriptedDeviceManager() override
    {
        // The workers call the overrides below: let them end while this part still exists.
        waitUntil([this] { return runningTransferModeWorkers() == 0; }, 30000);
    }
    void setFirmware(const QString& path, const QString& version)
    {
        QMutexLocker locker(&m_lock);
        m_firmware[path] = version;
    }
    QStringList firmwareReads()
    {
        QMutexLocker locker(&m_lock);
        return m_reads;
    }
    int updateCalls()
    {
        QMutexLocker locker(&m_lock);
        return m_updates;
    }

protected:
    bool readFirmwareVersion(const QString& path, QString& version) override
    {
        QMutexLocker locker(&m_lock);
        m_reads << path;
        if (!m_firmware.contains(path)) {
            return false;
        }
        version = m_firmware.value(path);
        return true;
    }
    bool runLensctlTransferModeUpdate() override
    {
        QMutexLocker locker(&m_lock);
        ++m_updates;
        return true;
    }

private:
    QMutex m_lock;
    QMap<QString, QString> m_firmware;
    QStringList m_reads;
    int m_updates = 0;
};

// Records the two signals in the order they come (direct connections on the worker thread).
struct SignalLog {
    QMutex lock;
    QStringList events;
    void attach(DeviceManager* manager)
    {
        QObject::connect(manager, &DeviceManager::deviceInsert, manager,
                         [this](QString path) { add(QStringLiteral("insert ") + path); }, Qt::DirectConnection);
        QObject::connect(manager, &DeviceManager::deviceRemove, manager,
                         [this](QString path) { add(QStringLiteral("remove ") + path); }, Qt::DirectConnection);
    }
    void add(const QString& event)
    {
        QMutexLocker locker(&lock);
        events << event;
    }
    QStringList all()
    {
        QMutexLocker locker(&lock);
        return events;
    }
};

QStringList listedNames(DeviceManager& manager)
{
    QStringList names;
    for (const DEVICE_INFO& info : manager.getDeviceList()) {
        names << info.strDisplayName;
    }
    return names;
}

QString idOfPath(DeviceManager& manager, const QString& path)
{
    for (const DEVICE_INFO& info : manager.getDeviceList()) {
        if (info.strPath == path) {
            return info.strId;
        }
    }
    return QString();
}

// Runs a queued call on the manager's worker thread and waits for it, so that its effects
// (and the signals it sends) are complete when this returns.
void onWorker(DeviceManager& manager, const std::function<void()>& call)
{
    QMetaObject::invokeMethod(&manager, call, Qt::BlockingQueuedConnection);
}

class DeviceManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setTestCameras(QByteArray());
        waitUntil([] { return VexaGstDeviceMonitor::instance()->videoDeviceSize() == 0; }, 10000);
    }
};

TEST_F(DeviceManagerTest, ListsListedFamiliesAndSignalsEachArrivalAndRemovalOnce)
{
    setTestCameras(cameras({kCameraA, kCameraB, kCameraC}));
    ASSERT_TRUE(waitUntil([] { return VexaGstDeviceMonitor::instance()->videoDeviceSize() == 3; }, 10000));
    const QString pathA = cameraPath(QStringLiteral("Listed Cam A"));
    const QString pathB = cameraPath(QStringLiteral("Listed Cam B"));
    const QString pathC = cameraPath(QStringLiteral("Unlisted Cam C"));
    ASSERT_FALSE(pathA.isEmpty());
    ASSERT_FALSE(pathC.isEmpty());

    ScriptedDeviceManager manager;
    SignalLog log;
    log.attach(&manager);
    manager.startDeviceMonitor();
    ASSERT_TRUE(waitUntil([&] { return manager.getDeviceList().size() == 2; }, 10000));
    waitUntil([] { return false; }, 500); // any late signal would show now
    // The scan reports the cameras in the monitor's order; only the listed family arrives.
    QStringList inserts = log.all();
    std::sort(inserts.begin(), inserts.end());
    QStringList expected{QStringLiteral("insert ") + pathA, QStringLiteral("insert ") + pathB};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inserts, expected);
    EXPECT_TRUE(manager.isInDeviceList(pathA));
    EXPECT_TRUE(manager.isInDeviceList(pathB));
    EXPECT_FALSE(manager.isInDeviceList(pathC));
    EXPECT_TRUE(manager.getDevicePnPid(idOfPath(manager, pathA)).compare(QStringLiteral("vid_1234"), Qt::CaseInsensitive) == 0);

    // Events the manager ignores: a second add of a listed id, a removal of an unknown id,
    // audio events of any kind.
    const QString idB = idOfPath(manager, pathB);
    onWorker(manager, [&] {
        manager.onDeviceChanges(DEVICE_ADDED, VexaGstDevice::VIDEO_SOURCE, idB);
        manager.onDeviceChanges(DEVICE_REMOVED, VexaGstDevice::VIDEO_SOURCE, QStringLiteral("MTIzNC05OTk5"));
        manager.onDeviceChanges(DEVICE_REMOVED, VexaGstDevice::AUDIO_SOURCE, idB);
        manager.onDeviceChanges(DEVICE_ADDED, VexaGstDevice::AUDIO_SINK, idB);
    });
    EXPECT_EQ(log.all().size(), 2);
    EXPECT_EQ(manager.getDeviceList().size(), 2);

    // Pulling A and C: one removal, A's; B keeps its place.
    setTestCameras(cameras({kCameraB}));
    ASSERT_TRUE(waitUntil([&] { return manager.getDeviceList().size() == 1; }, 10000));
    ASSERT_TRUE(waitUntil([] { return VexaGstDeviceMonitor::instance()->videoDeviceSize() == 1; }, 10000));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(log.all().mid(2), QStringList{QStringLiteral("remove ") + pathA});
    EXPECT_EQ(listedNames(manager), QStringList{QStringLiteral("Listed Cam B")});

    // A camera plugged in again goes to the end of the list.
    setTestCameras(cameras({kCameraB, kCameraA}));
    ASSERT_TRUE(waitUntil([&] { return manager.getDeviceList().size() == 2; }, 10000));
    EXPECT_EQ(listedNames(manager), (QStringList{QStringLiteral("Listed Cam B"), QStringLiteral("Listed Cam A")}));
    EXPECT_EQ(log.all().mid(3), QStringList{QStringLiteral("insert ") + cameraPath(QStringLiteral("Listed Cam A"))});

    // No QM65 arrived, so no worker asked any camera for its firmware.
    EXPECT_TRUE(manager.firmwareReads().isEmpty());
    manager.stopDeviceMonitor();
}

// A capability file with a family in every key ("vid_", the shipped file's family of any other
// camera) put in place of the bundle's for one test, the fixture back afterwards.
class CatchAllCapabilityFile {
public:
    CatchAllCapabilityFile()
    {
        QFile file(path());
        if (file.open(QIODevice::ReadOnly)) {
            m_saved = file.readAll();
        }
        write("[GuiSetting]\nEasingCurve=23\n\n[vid_]\nProductName=UVC\n\n"
              "[vid_3d71&pid_0405]\nProductName=TransferModeCam\n");
    }
    ~CatchAllCapabilityFile() { write(m_saved); }

private:
    static QString path() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/deviceInfoINI"); }
    static void write(const QByteArray& text)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray m_saved;
};

// Every camera of the catch-all family is managed, and the maker's camera still gets its own
// family's name; the program's own virtual camera (the maker's id 3d71:0f01) never is, although
// "vid_" matches its key too.
TEST_F(DeviceManagerTest, AnyOtherCameraIsManagedButNotTheOwnVirtualCamera)
{
    const CatchAllCapabilityFile capabilities;
    setTestCameras(cameras({"Desk Webcam:046d:085e:YUY2/1280x720@30", "Own Virtual Camera:3d71:0f01:YUY2/1280x720@30",
                            kQm65Old}));
    ASSERT_TRUE(waitUntil([] { return VexaGstDeviceMonitor::instance()->videoDeviceSize() == 3; }, 10000));
    const QString desk = cameraPath(QStringLiteral("Desk Webcam"));
    const QString own = cameraPath(QStringLiteral("Own Virtual Camera"));
    const QString maker = cameraPath(QStringLiteral("Transfer Cam Old"));
    ASSERT_FALSE(desk.isEmpty());
    ASSERT_FALSE(own.isEmpty());

    ScriptedDeviceManager manager;
    manager.startDeviceMonitor();
    ASSERT_TRUE(waitUntil([&] { return manager.getDeviceList().size() == 2; }, 10000));
    waitUntil([] { return false; }, 500); // a late third arrival would show now
    QStringList names = listedNames(manager);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Desk Webcam"), QStringLiteral("Transfer Cam Old")}));
    EXPECT_FALSE(manager.isInDeviceList(own));
    EXPECT_EQ(manager.getDevicePnPid(idOfPath(manager, desk)), QStringLiteral("vid_"));
    EXPECT_EQ(manager.getDevicePnPid(idOfPath(manager, maker)), QStringLiteral("vid_3d71&pid_0405"));
}

TEST_F(DeviceManagerTest, FormatsFollowThePriorityOrderLargestSizeFirst)
{
    setTestCameras(cameras({kCameraB, "Listed H264 Cam:1234:0003:H264/1920x1080@30"}));
    ScriptedDeviceManager manager;
    manager.startDeviceMonitor();
    ASSERT_TRUE(waitUntil([&] { return manager.getDeviceList().size() == 2; }, 10000));
    const QList<DEVICE_FORMAT_INFO> formats =
        manager.getDeviceFormatSupportList(cameraPath(QStringLiteral("Listed Cam B")));
    ASSERT_EQ(formats.size(), 2);
    // The camera reports YUY2 first; MJPEG still leads.
    EXPECT_EQ(formats.at(0).eFormat, VIDEO_FORMAT_MJPEG);
    ASSERT_EQ(formats.at(0).listResolution.size(), 1);
    EXPECT_EQ(formats.at(0).listResolution.at(0).sizeResolution, QSize(1280, 720));
    EXPECT_EQ(formats.at(1).eFormat, VIDEO_FORMAT_YUY2);
    EXPECT_TRUE(manager.getDeviceFormatSupportList(cameraPath(QStringLiteral("Listed H264 Cam"))).isEmpty());
    EXPECT_TRUE(manager.getDeviceFormatSupportList(QStringLiteral("not-a-listed-path")).isEmpty());

    // Availability: the check flag off answers true for anything.
    EXPECT_FALSE(manager.isDeviceAvailable(QStringLiteral("not-a-listed-path")));
    manager.m_bNeedCheckDeviceAvailable = false;
    EXPECT_TRUE(manager.isDeviceAvailable(QStringLiteral("not-a-listed-path")));
    manager.m_bNeedCheckDeviceAvailable = true;
    manager.stopDeviceMonitor();
}

TEST(DeviceManagerFirmwareRule, OnlyTheOldSeriesIsDue)
{
    const struct {
        const char* version;
        bool due;
    } cases[] = {
        {"0.0.8000.31", true}, {"0.0.0.0", true},     {"0.0.100.31", true},  {"x.0.8000.31", true},
        {"0.0.8001.0", false}, {"0.1.0.0", false},    {"1.0.0.0", false},    {"0.0.100.32", false},
        {"0.0.100", false},    {"0.0.100.1.2", false}, {"", false},          {"0.0.8000.31.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceManager::isTransferModeUpdateDue(QString::fromLatin1(c.version)), c.due) << c.version;
    }
}

TEST_F(DeviceManagerTest, TransferModeWorkerRunsForTheQm65AndCallsTheLibraryOnlyForOldFirmware)
{
    setTestCameras(cameras({kQm65Old, kCameraA}));
    ASSERT_TRUE(waitUntil([] { return VexaGstDeviceMonitor::instance()->videoDeviceSize() == 2; }, 10000));
    const QString oldPath = cameraPath(QStringLiteral("Transfer Cam Old"));

    ScriptedDeviceManager manager;
    manager.setFirmware(oldPath, QStringLiteral("0.0.8000.31"));
    manager.startDeviceMonitor();
    ASSERT_TRUE(waitUntil([&] { return manager.getDeviceList().size() == 2; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return manager.updateCalls() == 1; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return manager.runningTransferModeWorkers() == 0; }, 10000));
    // Only the QM65 was asked for its firmware.
    EXPECT_EQ(manager.firmwareReads(), QStringList{oldPath});

    // A second QM65 with new firmware: asked, not updated.
    setTestCameras(cameras({kQm65Old, kCameraA, kQm65New}));
    ASSERT_TRUE(waitUntil([] { return VexaGstDeviceMonitor::instance()->videoDeviceSize() == 3; }, 10000));
    const QString newPath = cameraPath(QStringLiteral("Transfer Cam New"));
    manager.setFirmware(newPath, QStringLiteral("0.0.8001.0"));
    ASSERT_TRUE(waitUntil([&] { return manager.firmwareReads().size() == 2; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return manager.runningTransferModeWorkers() == 0; }, 10000));
    EXPECT_EQ(manager.firmwareReads().at(1), newPath);
    EXPECT_EQ(manager.updateCalls(), 1);
    manager.stopDeviceMonitor();
}

// A sysfs tree as the kernel lays it out for video nodes: /class/video4linux/videoN links to
// the node's folder below its device, whose "device" link names the USB interface; the
// interface's parent is the USB device with its ids, bus number and address.
class SysfsTree {
public:
    bool valid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }

    QString usbDevice(const QString& path, const QByteArray& vendor, const QByteArray& product, int bus, int address)
    {
        const QString folder = root() + QStringLiteral("/devices/pci0000:00/") + path;
        write(folder + QStringLiteral("/idVendor"), vendor + '\n');
        write(folder + QStringLiteral("/idProduct"), product + '\n');
        write(folder + QStringLiteral("/busnum"), QByteArray::number(bus) + '\n');
        write(folder + QStringLiteral("/devnum"), QByteArray::number(address) + '\n');
        return folder;
    }
    // A video node below a device folder (a USB interface or any other device).
    void videoNode(const QString& deviceFolder, const QString& name)
    {
        const QString node = deviceFolder + QStringLiteral("/video4linux/") + name;
        QDir().mkpath(node);
        QFile::link(deviceFolder, node + QStringLiteral("/device"));
        QDir().mkpath(root() + QStringLiteral("/class/video4linux"));
        QFile::link(node, root() + QStringLiteral("/class/video4linux/") + name);
    }
    // A class entry whose folder has no device link.
    void orphanNode(const QString& name) { QDir().mkpath(root() + QStringLiteral("/class/video4linux/") + name); }

private:
    static void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text);
        }
    }
    QTemporaryDir m_dir;
};

QStringList describe(const QList<CAMERA_NODE>& nodes)
{
    QStringList text;
    for (const CAMERA_NODE& node : nodes) {
        text << QStringLiteral("%1 bus %2 address %3").arg(node.strNode).arg(node.nBusNumber).arg(node.nAddress);
    }
    return text;
}

TEST(DeviceManagerCameraNodes, ListsTheNodesOfTheCamerasWithTheIdsByNodeNumber)
{
    SysfsTree sys;
    ASSERT_TRUE(sys.valid());
    // Two cameras with the same ids on two buses, another model beside them, a node that is
    // not on USB and a class entry without a device.
    const QString first = sys.usbDevice(QStringLiteral("usb3/3-1"), "1234", "00a1", 3, 7);
    sys.videoNode(first + QStringLiteral("/3-1:1.0"), QStringLiteral("video10"));
    sys.videoNode(first + QStringLiteral("/3-1:1.0"), QStringLiteral("video11"));
    const QString other = sys.usbDevice(QStringLiteral("usb3/3-2"), "1234", "00a2", 3, 8);
    sys.videoNode(other + QStringLiteral("/3-2:1.0"), QStringLiteral("video2"));
    const QString second = sys.usbDevice(QStringLiteral("usb4/4-1"), "1234", "00a1", 4, 2);
    sys.videoNode(second + QStringLiteral("/4-1:1.0"), QStringLiteral("video3"));
    const QString platform = sys.root() + QStringLiteral("/devices/platform/vivid.0");
    sys.videoNode(platform, QStringLiteral("video0"));
    sys.orphanNode(QStringLiteral("video1"));

    const struct {
        int vendor;
        int product;
        QStringList expected;
    } cases[] = {
        // Numbers order the nodes (video3 before video10), whichever bus they are on.
        {0x1234, 0x00a1,
         {QStringLiteral("/dev/video3 bus 4 address 2"), QStringLiteral("/dev/video10 bus 3 address 7"),
          QStringLiteral("/dev/video11 bus 3 address 7")}},
        {0x1234, 0x00a2, {QStringLiteral("/dev/video2 bus 3 address 8")}},
        {0x1234, 0x00a3, {}},
        {0x4321, 0x00a1, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(DeviceManager::findCameraNodes(c.vendor, c.product, sys.root())), c.expected)
            << std::hex << c.vendor << ":" << c.product;
    }
}

TEST(DeviceManagerCameraNodes, NoCameraWithTheIdsGivesNoTransport)
{
    // Ids no USB device carries: nothing is found on this machine, nothing is opened.
    ASSERT_TRUE(DeviceManager::findCameraNodes(0xfffe, 0xfffd).isEmpty());
    EXPECT_FALSE(DeviceManager::openCameraControl(0xfffe, 0xfffd));
}

} // namespace

int main(int argc, char** argv)
{
    const QString camerasFile = lumi::test::writeTestCamerasFile(QStringLiteral("device-manager"));
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    lumi::test::LogCapture::instance().install();
    lumi::test::ensureEngine();
    VexaGstDeviceMonitor::instance()->scan();
    const int result = RUN_ALL_TESTS();
    QFile::remove(camerasFile);
    return result;
}
