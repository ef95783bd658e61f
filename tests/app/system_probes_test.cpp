// Processor and memory use from /proc fixtures, camera authorisation on V4L2 nodes, the
// permission poller, and the platform probes from /proc and sysfs fixtures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>

#include "PlatformInfoCollector.h"
#include "Privacychecker.h"
#include "SystemInfo4Macos.h"
#include "SystemResourceUsage.h"
#include "platformTool.h"

namespace {

// Creates the parent folders and replaces earlier content, so a test can change a fixture between
// two queries. The file is flushed and closed when it leaves scope, before the caller's next probe
// reads it. A failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

// Gives each test an empty folder of its own in place of /proc. The probe classes keep their
// folders and the camera override in static state, which is why they are set and cleared around
// each test.
class SystemProbes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SystemInfo4Macos::setProcFolder(m_dir.path());
    }
    // Runs after a failed assertion too. Without it the next test would see a folder that has been
    // deleted, or call an override whose captured local variables are gone.
    void TearDown() override
    {
        SystemInfo4Macos::setProcFolder(QString());
        SystemInfo4Macos::setDeviceFolder(QString());
        SystemInfo4Macos::setVideoAccessOverride({});
        PlatformInfoCollector::setRootFolder(QString());
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    QTemporaryDir m_dir;
};

// Two processors: user nice system idle iowait irq softirq steal.
const QByteArray kStatBefore = "cpu  300 0 100 1600 0 0 0 0 0 0\n"
                               "cpu0 100 0 50 850 0 0 0 0 0 0\n"
                               "cpu1 200 0 50 750 0 0 0 0 0 0\n"
                               "intr 12345\n";

// Each query is measured against the counters of the one before, so the order of the calls
// matters. Only the numbered cpu lines count: the second fixture has zeros in its summary line and
// the result is still the mean of cpu0 and cpu1.
TEST_F(SystemProbes, ProcessorUseIsTheMeanShareSinceThePreviousQuery)
{
    writeFile(path("stat"), kStatBefore);
    // First query: the mean since boot. cpu0 150/1000, cpu1 250/1000 -> mean 20 %.
    EXPECT_DOUBLE_EQ(SystemInfo4Macos::getCpuUsage(), 20.0);

    // cpu0: busy +30 (user 20, nice 5, irq 5), idle +60 (idle 50, iowait 10) -> 1/3
    // cpu1: busy +10, idle +90 -> 0.1.  Mean 0.216666.. -> 21.66 (truncated, not rounded).
    writeFile(path("stat"), "cpu  0 0 0 0\n"
                            "cpu0 120 5 50 900 10 5 0 0\n"
                            "cpu1 210 0 50 840 0 0 0 0\n");
    EXPECT_DOUBLE_EQ(SystemInfo4Macos::getCpuUsage(), 21.66);

    // Unchanged counters: 0, not NaN.
    const double unchanged = SystemInfo4Macos::getCpuUsage();
    // No ticks have passed, so the share would be 0/0. NaN compares unequal to everything, so this
    // check would catch it.
    EXPECT_EQ(unchanged, 0.0);
    EXPECT_EQ(SystemResourceUsage::singleton()->getCpuUsage(), 0);
}

// Lines that cannot be read are dropped rather than reported: a missing file and a file without
// one usable processor line both end in 0.
TEST_F(SystemProbes, MalformedOrMissingStatGivesZero)
{
    EXPECT_EQ(SystemInfo4Macos::getCpuUsage(), 0.0); // no file
    writeFile(path("stat"), "cpu0 x y z w\ngarbage\n\n");
    EXPECT_EQ(SystemInfo4Macos::getCpuUsage(), 0.0);
    // The summary line is not a processor, and cpu0 has too few fields, so nothing remains.
    EXPECT_TRUE(SystemInfo4Macos::parseProcStat("cpu 1 2 3 4\ncpu0 1 2\n").empty());
    // A processor that went off line changes the count: that query is the mean since boot.
    const auto one = SystemInfo4Macos::parseProcStat("cpu0 10 0 10 80\n");
    const auto two = SystemInfo4Macos::parseProcStat("cpu0 10 0 10 80\ncpu1 50 0 0 50\n");
    // Two processors now against one before: the earlier sample is ignored. cpu0 is busy for 20 of
    // 100 ticks and cpu1 for 50 of 100, which gives a mean of 35.
    EXPECT_DOUBLE_EQ(SystemInfo4Macos::cpuUsagePercent(two, one), 35.0);
}

// The use is (MemTotal - MemAvailable) / MemTotal, cut to a whole percent: 16000000 and 12000000
// kB give 25, whatever MemFree says. A missing field, a total of zero or more available than total
// gives -1, which keeps a failed reading apart from a real 0 %.
TEST_F(SystemProbes, MemoryUseIsAWholePercentOrMinusOne)
{
    struct Case {
        const char* meminfo;
        double expected;
    } cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  1000 kB\nMemAvailable:   12000000 kB\n", 25.0},
        {"MemTotal: 3000 kB\nMemAvailable: 1001 kB\n", 66.0}, // 66.63 truncated
        {"MemTotal: 3000 kB\nMemAvailable: 3000 kB\n", 0.0},
        {"MemTotal: 3000 kB\n", -1.0},
        {"MemAvailable: 3000 kB\n", -1.0},
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", -1.0},
        {"MemTotal: 100 kB\nMemAvailable: 200 kB\n", -1.0},
        {"", -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemInfo4Macos::memoryUsePercent(QString::fromLatin1(c.meminfo)), c.expected) << c.meminfo;
    }
    EXPECT_EQ(SystemInfo4Macos::getAvailableMemory(), -1.0); // no meminfo in the fixture folder
    EXPECT_EQ(SystemResourceUsage::singleton()->getRamUsage(), -1);
    writeFile(path("meminfo"), "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    EXPECT_EQ(SystemResourceUsage::singleton()->getRamUsage(), 75);
    EXPECT_EQ(SystemResourceUsage::singleton()->getGpuUsage(), 0);
}

// The status depends on whether a video node can be opened. It is Denied only when nodes exist and
// none of them opens, so a machine without a camera is not asked for a permission.
TEST_F(SystemProbes, CameraAuthorisationFollowsTheVideoNodes)
{
    const QString dev = path("dev");
    QDir().mkpath(dev);
    // No camera node at all: nothing to refuse.
    EXPECT_EQ(SystemInfo4Macos::videoAccessStatus(dev), SystemInfo4Macos::Authorized);
    // A node that cannot be opened (a dangling link stands for a refused node).
    ASSERT_TRUE(QFile::link(dev + "/missing-target", dev + "/video0"));
    // The dangling link must be counted as a node: a listing that left out broken links would find
    // none and answer Authorized. Opening it fails for root as well, which permission bits alone
    // would not ensure.
    EXPECT_EQ(SystemInfo4Macos::videoAccessStatus(dev), SystemInfo4Macos::Denied);
    // One node that opens is enough.
    writeFile(dev + "/video1", "");
    EXPECT_EQ(SystemInfo4Macos::videoAccessStatus(dev), SystemInfo4Macos::Authorized);
    // The free functions take no folder argument, so the fixture reaches them through this static
    // setting.
    SystemInfo4Macos::setDeviceFolder(dev);
    EXPECT_EQ(canAccessVideoDevice(), SystemInfo4Macos::Authorized);
    EXPECT_EQ(canAccessAudioDevice(), SystemInfo4Macos::Authorized);
    EXPECT_TRUE(canCaptureScreen());
}

// Starts the same poller twice: the first run ends by itself on the grant, the second only because
// stop() is called.
TEST_F(SystemProbes, PollerReportsTheGrantAndStopsWhenAsked)
{
    int argc = 1;
    char name[] = "system_probes_test";
    char* argv[] = {name, nullptr};
    // QSignalSpy::wait() runs an event loop and needs an application object. Qt keeps references
    // to argc and argv, so both are declared before it and outlive it.
    QCoreApplication app(argc, argv);

    // Atomic because the polling thread reads it through the override while the test changes it.
    // It is declared before the checker and so outlives it.
    std::atomic<int> status{SystemInfo4Macos::Denied};
    SystemInfo4Macos::setVideoAccessOverride([&] { return status.load(); });
    Privacychecker checker;
    EXPECT_FALSE(checker.isCameraPrivacyEnable());
    QSignalSpy enabled(&checker, &Privacychecker::privacyEnabled);
    checker.start();
    QThread::msleep(1300); // at least one refused poll
    EXPECT_EQ(enabled.count(), 0);
    status = SystemInfo4Macos::Authorized;
    EXPECT_TRUE(enabled.wait(5000));
    // The thread finishes without stop() once it has reported the grant, so the signal comes once
    // and not with each later poll.
    EXPECT_TRUE(checker.wait(5000));
    EXPECT_EQ(enabled.count(), 1);

    // Refused throughout: stop ends the thread after its next poll, without the signal.
    status = SystemInfo4Macos::Denied;
    // A fresh spy starts at zero, so the grant of the first run does not count here.
    QSignalSpy again(&checker, &Privacychecker::privacyEnabled);
    checker.start();
    QThread::msleep(200);
    checker.stop();
    EXPECT_TRUE(checker.wait(5000));
    EXPECT_EQ(again.count(), 0);
    EXPECT_FALSE(checker.isPolling());

    // A system that cannot tell counts as allowed.
    status = SystemInfo4Macos::NotSupported;
    EXPECT_TRUE(checker.isCameraPrivacyEnable());
}

// Asks the same object first with an empty root and then with fixtures, so a failed probe must not
// be remembered as the answer.
TEST_F(SystemProbes, PlatformProbesReadProcAndSysfs)
{
    PlatformInfoCollector::setRootFolder(m_dir.path());
    PlatformInfoCollector probes;
    // Nothing there: the failure values.
    EXPECT_EQ(probes.GetCpuName(), "");
    EXPECT_EQ(probes.GetMemorySize(), -1.0);
    EXPECT_EQ(probes.GetMotherBoard(), "");
    EXPECT_EQ(probes.GetVgaName(), "");

    // The second processor has another model name, which shows that the first entry is the one
    // taken.
    writeFile(path("proc/cpuinfo"), "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                    "model name\t: Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz\n"
                                    "processor\t: 1\nmodel name\t: Other\n");
    writeFile(path("proc/meminfo"), "MemTotal:       16303756 kB\nMemFree: 1 kB\n");
    writeFile(path("sys/class/dmi/id/product_name"), "XPS 13 9380\n");
    // A connector folder also starts with "card0" but has no device/uevent, so it must not be
    // taken for a graphics card.
    writeFile(path("sys/class/drm/card0-eDP-1/status"), "connected\n");
    writeFile(path("sys/class/drm/card0/device/uevent"), "DRIVER=i915\nPCI_CLASS=30000\nPCI_ID=8086:3EA0\n");
    writeFile(path("sys/class/drm/card1/device/uevent"), "DRIVER=nouveau\nPCI_ID=10DE:1C8D\n");

    EXPECT_EQ(probes.GetCpuName(), "Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz");
    EXPECT_EQ(probes.GetMemorySize(), 16.0); // 15.55 GiB rounds to 16
    EXPECT_EQ(probes.GetMotherBoard(), "XPS 13 9380");
    EXPECT_EQ(probes.GetVgaName(), "i915 8086:3EA0"); // the first card listed
    EXPECT_GE(probes.getCpuCoreNumber(), 1);
}

// Bytes are divided by 2^30 and rounded to the nearest whole number: 1610612736 is exactly 1.5 and
// gives 2, while 536870911 is one byte short of a half and gives 0. Surrounding blanks are
// accepted; any other text around the number gives -1.
TEST(PlatformProbes, MemoryFromByteCounts)
{
    struct Case {
        const char* text;
        double gb;
    } cases[] = {
        {"17179869184\n", 16.0}, {"8589934592", 8.0},  {"1610612736", 2.0}, // 1.5 GB rounds up
        {" 1073741824 \n", 1.0}, {"536870911", 0.0},   {"abc", -1.0},
        {"", -1.0},              {"12 GB", -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformInfoCollector::memorySizeFromBytesText(QString::fromLatin1(c.text)), c.gb) << c.text;
    }
}

// Global because a Qt message handler is a plain function and cannot capture a local list.
QList<QPair<QtMsgType, QString>> g_probeMessages;

void keepProbeMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_probeMessages.append({type, text});
}

TEST(PlatformProbes, ClockSpeedIsLoggedAtDebugLevelOnly)
{
    g_probeMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepProbeMessage);
    const double ghz = PlatformInfoCollector().getCpuClockSpeed();
    // The previous handler is put back before anything is checked, so only messages from the probe
    // are in the list.
    qInstallMessageHandler(previous);
    for (const auto& message : g_probeMessages) {
        EXPECT_EQ(message.first, QtDebugMsg) << message.second.toStdString();
    }
    // A probe that could not measure gives no positive value, and then no message is demanded.
    // Whatever it did log must still be at debug level.
    if (ghz > 0) {
        ASSERT_EQ(g_probeMessages.size(), 1);
        EXPECT_TRUE(g_probeMessages.first().second.startsWith(QLatin1String("getCpuClockSpeed ")));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The start-up waits on this probe: it answers well within a second, and two measurements of
// the counter's rate agree (it runs at a constant rate, whatever the load).
TEST(PlatformProbes, ClockSpeedIsMeasuredQuicklyAndConsistently)
{
    QElapsedTimer timer;
    timer.start();
    const double first = PlatformInfoCollector().getCpuClockSpeed();
    EXPECT_LT(timer.elapsed(), 1000);
    const double second = PlatformInfoCollector().getCpuClockSpeed();
    EXPECT_GT(first, 0.1);
    EXPECT_LT(first, 20.0);
    // Allows a tenth of the first value: after a first reading of 3.0 GHz the second may lie
    // between 2.7 and 3.3.
    EXPECT_NEAR(second, first, first * 0.1);
}
#endif

// The kernel type can decide alone, in either letter case: "unknown" with "WINNT" is Windows. The
// Windows version is major.minor of the kernel version, with ".0" added to a bare "10" and the
// product version used when the kernel's is empty. Mac and Linux take the product version as it
// is, so Darwin's 19.6.0 does not appear.
TEST(PlatformProbes, OperatingSystemNameAndVersion)
{
    EXPECT_EQ(platformTool::osTypeFor("debian", "linux"), "Linux");
    EXPECT_EQ(platformTool::osTypeFor("osx", "darwin"), "Mac");
    EXPECT_EQ(platformTool::osTypeFor("macos", "Darwin"), "Mac");
    EXPECT_EQ(platformTool::osTypeFor("Windows", "winnt"), "Windows");
    EXPECT_EQ(platformTool::osTypeFor("unknown", "WINNT"), "Windows");
    EXPECT_EQ(platformTool::osVersionFor("Windows", "6.1.7601", "7"), "6.1");
    EXPECT_EQ(platformTool::osVersionFor("Windows", "10.0.19041", "10"), "10.0");
    EXPECT_EQ(platformTool::osVersionFor("Windows", "10", "10"), "10.0");
    EXPECT_EQ(platformTool::osVersionFor("Windows", "", "10"), "10.0");
    EXPECT_EQ(platformTool::osVersionFor("Mac", "19.6.0", "10.15"), "10.15");
    EXPECT_EQ(platformTool::osVersionFor("Linux", "6.1.0", "12"), "12");
    // These two ask the machine the test runs on, so they hold only on 64-bit Linux.
    platformTool tool;
    EXPECT_EQ(tool.getOsType(), "Linux");
    EXPECT_EQ(tool.getX86X64(), 64);
}

} // namespace
