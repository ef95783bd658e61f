// The virtual camera service when the process runs out of descriptors: it neither spins on its
// listening socket nor turns clients away at a small backlog, and serves the waiting clients
// once descriptors are free again. A program of its own without the media engine, whose
// threads cannot live through the exhaustion.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "devices/DeviceManager.h"
#include "MacDeviceManager.h"
#include "VexaGstLog.h"
#include "dalrelay/Assistant.h"
#include "dalrelay/VcamClient.h"

using namespace Medora::Lumiscope;

// Counts the service's accept calls: a server that spins on a listening socket it cannot accept
// from shows here as thousands of calls.
namespace {
std::atomic<int> g_acceptCalls{0};
}
extern "C" __attribute__((visibility("default"))) int accept4(int fd, sockaddr* addr, socklen_t* length, int flags)
{
    using Accept4 = int (*)(int, sockaddr*, socklen_t*, int);
    static const auto real = reinterpret_cast<Accept4>(dlsym(RTLD_NEXT, "accept4"));
    g_acceptCalls.fetch_add(1);
    return real(fd, addr, length, flags);
}

namespace {
int highestOpenDescriptor()
{
    int highest = 2;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        highest = std::max(highest, std::atoi(e->d_name));
    }
    if (dir) {
        closedir(dir);
    }
    return highest;
}
} // namespace

TEST(VcamExhaustion, OutOfDescriptorsTheServiceWaitsWithoutSpinningAndServesLater)
{
    auto* manager = qobject_cast<MacDeviceManager*>(DeviceManager::getInstance());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->startService());
    Medora::VideoProperty p;
    p.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(320, 240), VexaGstFrameRate(30, 1));
    QString deviceId;
    ASSERT_TRUE(manager->createDevice(QStringLiteral("exhaust"), QStringLiteral("Lumiscope"), p, deviceId));
    const std::string path = manager->socketPath().toStdString();
    {
        vcam::VcamClient warmUp; // the counter sees the service's accepts
        ASSERT_TRUE(warmUp.open(path));
        ASSERT_EQ(warmUp.connect(), 0);
    }
    ASSERT_GT(g_acceptCalls.load(), 0);

    // Clients that will connect while the process is out of descriptors: more than a small
    // backlog holds, fewer than the per-process cap.
    std::vector<int> waiting;
    for (int i = 0; i < 24; ++i) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        waiting.push_back(fd);
    }
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(highestOpenDescriptor() + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = fcntl(null, F_DUPFD_CLOEXEC, 0)) >= 0;) {
        fillers.push_back(fd);
    }
    const int exhausted = errno;

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int refused = 0;
    g_acceptCalls = 0;
    QElapsedTimer exhaustedFor;
    exhaustedFor.start();
    for (int fd : waiting) {
        refused += ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ? 1 : 0;
    }
    // The service meets the exhaustion for a while: a second of real time, in which a service
    // that spins would try to accept thousands of times.
    QThread::msleep(1000);
    const int acceptsWhileExhausted = g_acceptCalls.load();
    // The bound follows the time that really passed (a loaded machine may sleep longer).
    const qint64 exhaustedSeconds = std::max<qint64>(1, (exhaustedFor.elapsed() + 999) / 1000);

    for (int fd : fillers) {
        close(fd);
    }
    close(null);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(exhausted, EMFILE);
    EXPECT_EQ(refused, 0) << "the backlog holds every waiting client";
    // Pausing the listening socket allows a few attempts a second; a spinning loop makes
    // thousands.
    EXPECT_LT(acceptsWhileExhausted, 60 * exhaustedSeconds);

    // Descriptors are free again: the waiting clients are taken and served.
    for (int fd : waiting) {
        vcam::VcamClient c;
        c.attach(fd);
        EXPECT_EQ(c.connect(), 0);
        std::vector<vcam::DeviceState> states;
        EXPECT_EQ(c.getDeviceStates(states), 0);
        EXPECT_EQ(states.size(), 1u);
    }
    EXPECT_TRUE(manager->destroyDevice(deviceId));
    manager->stopService();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The engine's log without its thread: lines go straight to the standard output.
    VexaGstLog log;
    VexaGstLog::open(LOG_LEVEL_WARNING, LOG_TYPE_IMMEDIATE, QString());
    return RUN_ALL_TESTS();
}
