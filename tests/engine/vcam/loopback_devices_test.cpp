// The v4l2loopback node of the virtual camera, found over a sysfs, /proc and /dev tree of the
// test's own: which nodes are the driver's, which one is chosen, and the service writing a
// published device to it.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

#include "EngineTestSupport.h"
#include "MacDeviceManager.h"
#include "dalrelay/LoopbackDevices.h"

using namespace CMIO::DPA::VEXAVideo::Server;

namespace {

// A machine's tree: video nodes with their attributes, processes with open descriptors.
class FakeTree {
public:
    FakeTree()
    {
        const std::string top = dir.path().toStdString();
        roots.sysfs = top + "/sys";
        roots.proc = top + "/proc";
        roots.dev = top + "/dev";
    }

    void loadDriver() { QDir().mkpath(q(roots.sysfs) + "/module/v4l2loopback"); }
    // A node of v4l2loopback as sysfs shows it: parentless with the driver's attributes.
    void loopbackNode(int n, const char* label) { node(n, label, {"max_openers", "format", "buffers"}, QString()); }
    // A node whose parent names its driver.
    void drivenNode(int n, const char* label, const char* driver) { node(n, label, {}, QString::fromLatin1(driver)); }
    // A process holding `n` open.
    void holdOpen(int pid, int n)
    {
        const QString fds = q(roots.proc) + QStringLiteral("/%1/fd").arg(pid);
        QDir().mkpath(fds);
        const QString target = q(roots.dev) + QStringLiteral("/video%1").arg(n);
        ASSERT_EQ(::symlink(target.toUtf8().constData(), (fds + "/7").toUtf8().constData()), 0);
    }
    std::string dev(int n) const { return roots.dev + "/video" + std::to_string(n); }

    QTemporaryDir dir;
    LoopbackRoots roots;

private:
    static QString q(const std::string& s) { return QString::fromStdString(s); }
    void node(int n, const char* label, std::initializer_list<const char*> attributes, const QString& driver)
    {
        const QString folder = q(roots.sysfs) + QStringLiteral("/class/video4linux/video%1").arg(n);
        QDir().mkpath(folder);
        write(folder + "/name", QByteArray(label) + "\n");
        for (const char* attribute : attributes) {
            write(folder + "/" + attribute, "1\n");
        }
        if (!driver.isEmpty()) {
            const QString drivers = q(roots.sysfs) + "/bus/platform/drivers/" + driver;
            QDir().mkpath(drivers);
            QDir().mkpath(folder + "/device");
            ASSERT_EQ(::symlink(drivers.toUtf8().constData(), (folder + "/device/driver").toUtf8().constData()), 0);
        }
        QDir().mkpath(q(roots.dev));
        write(q(roots.dev) + QStringLiteral("/video%1").arg(n), QByteArray());
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

std::vector<std::string> nodesOf(const std::vector<LoopbackNode>& nodes)
{
    std::vector<std::string> out;
    for (const LoopbackNode& n : nodes) {
        out.push_back(n.node + (n.inUse ? " in use" : "") + " [" + n.label + "]");
    }
    return out;
}

} // namespace

TEST(LoopbackDevices, TheDriversNodesAreListedInNodeOrderWithLabelAndUse)
{
    FakeTree tree;
    tree.loadDriver();
    tree.loopbackNode(12, "Dummy video device (0x0001)");
    tree.loopbackNode(3, "OBS Virtual Camera");
    tree.drivenNode(0, "HD Webcam", "uvcvideo");          // a camera: another driver
    tree.drivenNode(7, "Future loopback", "v4l2loopback"); // a driver that gives its nodes a parent
    tree.holdOpen(4242, 3);
    tree.holdOpen(static_cast<int>(getpid()), 12); // this process's own descriptors do not count
    EXPECT_TRUE(isLoopbackDriverLoaded(tree.roots));
    EXPECT_EQ(nodesOf(listLoopbackNodes(tree.roots, static_cast<int>(getpid()))),
              (std::vector<std::string>{tree.dev(3) + " in use [OBS Virtual Camera]", tree.dev(7) + " [Future loopback]",
                                        tree.dev(12) + " [Dummy video device (0x0001)]"}));

    // Without the driver loaded, attributes alone make no loopback node.
    FakeTree unloaded;
    unloaded.loopbackNode(1, "Leftover");
    EXPECT_FALSE(isLoopbackDriverLoaded(unloaded.roots));
    EXPECT_TRUE(listLoopbackNodes(unloaded.roots, 1).empty());
}

TEST(LoopbackDevices, TheProgramsLabelWinsThenTheFirstFreeNode)
{
    auto node = [](const char* path, const char* label, bool inUse) { return LoopbackNode{path, label, inUse}; };
    const struct {
        const char* what;
        std::vector<LoopbackNode> nodes;
        std::string chosen;
    } cases[] = {
        {"none", {}, ""},
        {"labelled for the program, even behind others and in use",
         {node("/dev/video2", "Other", false), node("/dev/video5", "lumiscope virtual camera", true)}, "/dev/video5"},
        {"no label: the first free one", {node("/dev/video2", "OBS", true), node("/dev/video4", "Dummy", false)}, "/dev/video4"},
        {"every node in use", {node("/dev/video2", "OBS", true)}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseLoopbackNode(c.nodes), c.chosen) << c.what;
    }
}

// The service gives a published device the node the tree shows and counts it as a reader from
// then on (video call programs list such a node only while it is written), so the program
// starts sending frames; the variable overrides the tree; no node: nothing is streamed.
TEST(LoopbackDevices, APublishedDeviceIsWrittenToTheFoundNodeFromTheStart)
{
    lumi::test::ensureEngine();
    auto* manager = qobject_cast<Medora::Lumiscope::MacDeviceManager*>(Medora::Lumiscope::DeviceManager::getInstance());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->startService());
    QMutex lock;
    QStringList starts;
    const QMetaObject::Connection connection = QObject::connect(
        manager, &Medora::Lumiscope::DeviceManager::streamStart, manager,
        [&](QString id) {
            QMutexLocker locker(&lock);
            starts << id;
        },
        Qt::DirectConnection);
    Medora::VideoProperty property;
    property.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(1280, 720), VexaGstFrameRate(30, 1));

    FakeTree tree;
    tree.loadDriver();
    tree.loopbackNode(6, "Dummy video device (0x0000)");
    tree.loopbackNode(8, "Lumiscope Virtual Camera");
    Medora::Lumiscope::MacDeviceManager::setLoopbackRoots(tree.roots);
    qunsetenv("LUMISCOPE_V4L2LOOPBACK_DEVICE");
    QString id;
    ASSERT_TRUE(manager->createDevice(QStringLiteral("loopback-a"), QStringLiteral("A"), property, id));
    EXPECT_EQ(manager->loopbackNode(id).toStdString(), tree.dev(8));
    EXPECT_TRUE(isOwnLoopbackNode(tree.dev(8)));
    {
        QMutexLocker locker(&lock);
        EXPECT_EQ(starts, QStringList{id});
        starts.clear();
    }
    // A second device takes the free node, not the one already written.
    QString second;
    ASSERT_TRUE(manager->createDevice(QStringLiteral("loopback-b"), QStringLiteral("B"), property, second));
    EXPECT_EQ(manager->loopbackNode(second).toStdString(), tree.dev(6));
    EXPECT_TRUE(manager->destroyDevice(second));
    EXPECT_TRUE(manager->destroyDevice(id));
    EXPECT_FALSE(isOwnLoopbackNode(tree.dev(8)));

    // The variable wins over the tree.
    qputenv("LUMISCOPE_V4L2LOOPBACK_DEVICE", "/dev/video42");
    ASSERT_TRUE(manager->createDevice(QStringLiteral("loopback-c"), QStringLiteral("C"), property, id));
    EXPECT_EQ(manager->loopbackNode(id), QStringLiteral("/dev/video42"));
    EXPECT_TRUE(manager->destroyDevice(id));
    qunsetenv("LUMISCOPE_V4L2LOOPBACK_DEVICE");

    // No driver: no node, no reader.
    FakeTree empty;
    Medora::Lumiscope::MacDeviceManager::setLoopbackRoots(empty.roots);
    {
        QMutexLocker locker(&lock);
        starts.clear();
    }
    ASSERT_TRUE(manager->createDevice(QStringLiteral("loopback-d"), QStringLiteral("D"), property, id));
    EXPECT_TRUE(manager->loopbackNode(id).isEmpty());
    {
        QMutexLocker locker(&lock);
        EXPECT_TRUE(starts.isEmpty());
    }
    EXPECT_TRUE(manager->destroyDevice(id));
    QObject::disconnect(connection);
    Medora::Lumiscope::MacDeviceManager::setLoopbackRoots(LoopbackRoots());
}
