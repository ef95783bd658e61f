// The settings file itself: a "config.ini" that is a symbolic link is replaced by a file of
// its own (its target never written), writes that fail are logged, for the writes the
// setters ask for and for the ones QSettings defers, and no change asked for is lost.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <cstdlib>
#include <thread>

#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SettingsTestSupport.h"

namespace {

using lumi::test::appDataFolder;
using lumi::test::configPath;
using lumi::test::readConfig;
using lumi::test::sectionLines;

// Collects the warnings of the settings-file category while alive.
struct SettingsWarnings {
    SettingsWarnings()
    {
        instance = this;
        previous = qInstallMessageHandler(&SettingsWarnings::handle);
    }
    ~SettingsWarnings()
    {
        qInstallMessageHandler(previous);
        instance = nullptr;
    }
    QStringList take()
    {
        QMutexLocker locker(&lock);
        QStringList out;
        out.swap(messages);
        return out;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (instance && type == QtWarningMsg && qstrcmp(context.category, "lumi.settings.file") == 0) {
            QMutexLocker locker(&instance->lock);
            instance->messages << message;
        }
    }
    static inline SettingsWarnings* instance = nullptr;
    QtMessageHandler previous = nullptr;
    QMutex lock;
    QStringList messages;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Delivers QSettings' deferred write and waits for the writer.
void runDeferredWrites()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    lumi::flushSettingsWrites();
}

TEST(SettingsFile, ALinkedFileIsReplacedAndItsTargetLeftAlone)
{
    QDir().mkpath(appDataFolder());
    const QString target = QDir(appDataFolder()).filePath(QStringLiteral("elsewhere.ini"));
    const QByteArray original = "[Global]\nStyleName=Skin01\nAppLanguage=de\n";
    writeFile(target, original);
    ASSERT_TRUE(QFile::link(target, configPath()));

    SettingsWarnings warnings;
    GlobalSettingController* g = GlobalSettingController::singleton();
    EXPECT_EQ(g->getAppLanguage(), QStringLiteral("de")); // reading through the link is fine
    g->setAppLanguage(QStringLiteral("fr"));
    ASSERT_TRUE(lumi::flushSettingsWrites());

    EXPECT_EQ(readFile(target), original);
    EXPECT_FALSE(QFileInfo(configPath()).isSymLink());
    // The settings the link pointed at stay, with the change.
    EXPECT_EQ(sectionLines(readConfig(), QStringLiteral("Global")),
              (QStringList{QStringLiteral("AppLanguage=fr"), QStringLiteral("StyleName=Skin01")}));
    const QStringList logged = warnings.take();
    ASSERT_EQ(logged.size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("was a link"))) << logged[0].toStdString();

    // A link planted again is replaced on a deferred write too.
    ASSERT_TRUE(QFile::remove(configPath()));
    ASSERT_TRUE(QFile::link(target, configPath()));
    g->setDisplayTechType(3); // not written at once
    runDeferredWrites();
    EXPECT_EQ(readFile(target), original);
    EXPECT_FALSE(QFileInfo(configPath()).isSymLink());
    EXPECT_TRUE(sectionLines(readConfig(), QStringLiteral("Global")).contains(QStringLiteral("DisplayTechType=3")));
}

// Changes made in a burst from two threads, through both stores, all reach the file, each
// with its last value, in the file's own encoding.
TEST(SettingsFile, ABurstOfChangesFromTwoThreadsAllReachTheFile)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    DeviceSettingController child(QStringLiteral("Burst"), 0, QStringLiteral("cam"));
    constexpr int kChanges = 200;
    std::thread other([&] {
        for (int i = 0; i < kChanges; ++i) {
            g->setCurrentScene(QStringLiteral("Burst%1").arg(i), i);
        }
    });
    for (int i = 0; i < kChanges; ++i) {
        g->setResourceMsgAllowTime(1000 + i);
        g->setSnapshotPath(QStringLiteral("/tmp/%1").arg(i));
        child.setOrder(i);
    }
    other.join();
    g->setSnapshotPath(QStringLiteral("/tmp/Bilder ö"));

    const QByteArray file = readConfig();
    const QStringList global = sectionLines(file, QStringLiteral("Global"));
    for (int i = 0; i < kChanges; ++i) {
        EXPECT_TRUE(global.contains(QStringLiteral("Burst%1\\CurrentScene=%1").arg(i))) << i;
    }
    EXPECT_TRUE(global.contains(QStringLiteral("ResourceMsgAllowTime=1199")));
    EXPECT_TRUE(global.contains(QStringLiteral("SnapshotPath=/tmp/Bilder \u00f6")));
    EXPECT_TRUE(sectionLines(file, QStringLiteral("Profile")).contains(QStringLiteral("Burst\\0\\cam\\Order=199")));
}

// A change made just before the process ends is on disk afterwards.
TEST(SettingsFile, AChangeJustBeforeTheProcessEndsIsKept)
{
    EXPECT_EXIT(
        {
            GlobalSettingController::singleton()->setAppLanguage(QStringLiteral("pt-BR"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(sectionLines(readConfig(), QStringLiteral("Global")).contains(QStringLiteral("AppLanguage=pt-BR")));
}

TEST(SettingsFile, FailedWritesAreLogged)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    g->setStyleName(QStringLiteral("Skin00"));
    // A folder where the file should be: no write can succeed, whoever runs the test.
    ASSERT_TRUE(QFile::remove(configPath()));
    ASSERT_TRUE(QDir().mkpath(configPath()));

    SettingsWarnings warnings;
    g->setAppLanguage(QStringLiteral("es"));
    EXPECT_FALSE(lumi::flushSettingsWrites());
    QStringList logged = warnings.take();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("Could not write"))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(configPath())) << logged[0].toStdString();
    // The value is still there for this run.
    EXPECT_EQ(g->getAppLanguage(), QStringLiteral("es"));

    // A deferred write of a handle that has not failed before (QSettings delivers its pending
    // writes one event per change, so earlier handles may report again).
    g->setFirstTimeUseKeystone(false);
    runDeferredWrites();
    logged = warnings.take();
    ASSERT_FALSE(logged.isEmpty());
    for (const QString& message : logged) {
        EXPECT_TRUE(message.contains(QStringLiteral("Could not write"))) << message.toStdString();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
