// Application services: the login item as an XDG autostart entry, and the CPU load.
#include "LensctlTestSupport.h"
#include "TestTimeScale.h"

#include <lensctl/MacAppServiceOC.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <time.h>

namespace {

class LoginItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }

    QStringList entries() const
    {
        return QDir(config.path() + QStringLiteral("/autostart")).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    }
    QString entryText() const
    {
        QFile file(MacAppServiceOC::loginItemFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void setApplication(const QString& path)
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lumiscope"), QStringLiteral("lensctl"));
        settings.setValue(QStringLiteral("loginItem/applicationPath"), path);
    }

    QTemporaryDir config;
    QByteArray previous;
    MacAppServiceOC service;
};

TEST_F(LoginItem, OnOffOnLeavesOneEntryAndOffRemovesIt)
{
    EXPECT_EQ(MacAppServiceOC::loginItemApplicationPath(), QStringLiteral("/Applications/Swivelist.app"));
    service.setLaunchOnLogin(false);  // absent: nothing changes
    EXPECT_TRUE(entries().isEmpty());

    service.setLaunchOnLogin(true);
    service.setLaunchOnLogin(true);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Swivelist.desktop")});
    EXPECT_TRUE(entryText().contains(QStringLiteral("\nExec=/Applications/Swivelist.app\n")));
    EXPECT_TRUE(entryText().startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));

    service.setLaunchOnLogin(false);
    EXPECT_TRUE(entries().isEmpty());
    service.setLaunchOnLogin(true);
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(LoginItem, OtherEntriesStayAndPathsAreQuoted)
{
    QDir().mkpath(config.path() + QStringLiteral("/autostart"));
    QFile other(config.path() + QStringLiteral("/autostart/other.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n");
    other.close();

    const QString odd = config.path() + QStringLiteral("/My Apps/Tool \"$HOME\" 100%.app");
    setApplication(odd);
    service.setLaunchOnLogin(true);
    EXPECT_EQ(entries().size(), 2);
    EXPECT_TRUE(entryText().contains(QStringLiteral("Exec=\"") + config.path()
                                     + QStringLiteral("/My Apps/Tool \\\\\"\\\\$HOME\\\\\" 100%%.app\"\n")))
        << qPrintable(entryText());
    service.setLaunchOnLogin(false);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("other.desktop")});
}

// The reading is checked against the process's own CPU clock over the same call, not against
// a share the machine may not grant: on a loaded machine the busy thread gets what it gets.
float processLoadDuring(const std::function<float()>& call, float* reading)
{
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const auto wall0 = std::chrono::steady_clock::now();
    *reading = call();
    const auto wall1 = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double cpu = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    return float(cpu / std::chrono::duration<double>(wall1 - wall0).count() * 100.0);
}

TEST(CpuLoad, ReadingMatchesTheProcessCpuClock)
{
    // The process clock also counts the reading's own work (each thread's file under /proc,
    // twice), of which the reading sees only part: its share is the fixed part of the slack,
    // larger in the sanitizer builds, which run that work several times slower.
    const float ownWork = 5.0f * float(lumi::test::timeScale());
    MacAppServiceOC service;
    float idle = 0;
    const float idleExpected = processLoadDuring([&] { return service.getCPULoading(); }, &idle);
    EXPECT_GE(idle, 0.0f);
    EXPECT_NEAR(idle, idleExpected, ownWork + 0.1f * idleExpected);

    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::thread busy([&] {
        running = true;
        volatile unsigned long x = 0;
        while (!stop)
            x = x + 1;
    });
    while (!running)  // the thread is running
        std::this_thread::yield();
    float load = 0;
    const float expected = processLoadDuring([&] { return service.getCPULoading(); }, &load);
    stop = true;
    busy.join();
    EXPECT_NEAR(load, expected, ownWork + 0.1f * expected);
}

}  // namespace
