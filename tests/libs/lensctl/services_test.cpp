// Application services: the login item as an XDG autostart entry, and the CPU load.
#include "LensctlTestSupport.h"

#include <lensctl/MacAppServiceOC.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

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

TEST(CpuLoad, BusyThreadReadsAboutOneProcessor)
{
    MacAppServiceOC service;
    const float idle = service.getCPULoading();
    EXPECT_GE(idle, 0.0f);
    EXPECT_LT(idle, 25.0f);

    std::atomic<bool> stop{false};
    std::thread busy([&] {
        volatile unsigned long x = 0;
        while (!stop)
            x = x + 1;
    });
    const float load = service.getCPULoading();
    stop = true;
    busy.join();
    EXPECT_NEAR(load, 100.0f, 30.0f);
}

}  // namespace
