// "config.ini" as a file: a damaged file loads with every readable key and stays as it is
// until a value changes; writes replace the file through a temporary file and a rename; both
// stores share the one file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>

#include <unistd.h>

#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SettingsTestSupport.h"

namespace {

using lumi::test::configPath;
using lumi::test::readConfig;
using lumi::test::sectionLines;

// One test: the file is written before any store of this process opens it.
TEST(ConfigFile, FileCutOffInALineLoadsAndIsRewrittenOnlyWhenAValueChanges)
{
    const QByteArray damaged = "[Global]\n"
                               "StyleName=Skin01\n"
                               "AppLanguage=fr_FR\n"
                               "ProfileList=LAB_IMG_LIVE_STREAM, Mine\n"
                               "Mine\\CurrentScene=2\n"
                               "\n"
                               "[Profile]\n"
                               "Mine\\0\\MjkxLTY5LTEyMzQ1\\Order=100\n"
                               "Mine\\0\\MjkxLTY5LTEyMzQ1\\Rotate=2\n"
                               "Mine\\MjkxLTY5LTEyMzQ1\\WebCamParameterHue=12\n"
                               "Mine\\1\\MjkxLTY5LTEyMzQ1\\Ord";
    lumi::test::writeConfig(damaged);
    const QDateTime written = QFileInfo(configPath()).lastModified();

    GlobalSettingController* g = GlobalSettingController::singleton();
    EXPECT_EQ(g->getStyleName(), QStringLiteral("Skin01"));
    EXPECT_EQ(g->getAppLanguage(), QStringLiteral("fr_FR"));
    EXPECT_EQ(g->getProfileList(), (QStringList{QStringLiteral("LAB_IMG_LIVE_STREAM"), QStringLiteral("Mine")}));
    EXPECT_EQ(g->getCurrentScene(QStringLiteral("Mine")), 2);
    {
        DeviceSettingController s(QStringLiteral("Mine"), 0, QStringLiteral("MjkxLTY5LTEyMzQ1"));
        EXPECT_EQ(s.getOrder(), 100);
        EXPECT_EQ(s.getRotate(), 2);
        EXPECT_EQ(s.getWebCamParameterHue(), 12);
        DeviceSettingController cut(QStringLiteral("Mine"), 1, QStringLiteral("MjkxLTY5LTEyMzQ1"));
        EXPECT_EQ(cut.getOrder(), 65535);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(readConfig(), damaged);
    EXPECT_EQ(QFileInfo(configPath()).lastModified(), written);

    g->setStyleName(QStringLiteral("Skin00"));
    const QByteArray rewritten = readConfig();
    EXPECT_NE(rewritten, damaged);
    const QStringList global = sectionLines(rewritten, QStringLiteral("Global"));
    EXPECT_TRUE(global.contains(QStringLiteral("StyleName=Skin00")));
    EXPECT_TRUE(global.contains(QStringLiteral("AppLanguage=fr_FR")));
    EXPECT_TRUE(global.contains(QStringLiteral("Mine\\CurrentScene=2")));
    const QStringList profile = sectionLines(rewritten, QStringLiteral("Profile"));
    EXPECT_TRUE(profile.contains(QStringLiteral("Mine\\0\\MjkxLTY5LTEyMzQ1\\Order=100")));
    EXPECT_TRUE(profile.contains(QStringLiteral("Mine\\MjkxLTY5LTEyMzQ1\\WebCamParameterHue=12")));
}

TEST(ConfigFile, AWriteReplacesTheFileInsteadOfWritingIntoIt)
{
    // A second name for the same file: writing into the file would change both names'
    // content; a new file renamed over "config.ini" leaves the second name's content alone.
    const QString twin = lumi::test::appDataFolder() + QStringLiteral("/twin.ini");
    QFile::remove(twin);
    ASSERT_EQ(::link(QFile::encodeName(configPath()).constData(), QFile::encodeName(twin).constData()), 0);
    const QByteArray before = readConfig();

    GlobalSettingController::singleton()->setSnapshotPath(QStringLiteral("/tmp/snapshots"));

    QFile twinFile(twin);
    ASSERT_TRUE(twinFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(twinFile.readAll(), before);
    EXPECT_TRUE(sectionLines(readConfig(), QStringLiteral("Global")).contains(QStringLiteral("SnapshotPath=/tmp/snapshots")));
    const QStringList leftovers = QDir(lumi::test::appDataFolder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftovers, (QStringList{QStringLiteral("config.ini"), QStringLiteral("twin.ini")}));
}

TEST(ConfigFile, BothStoresShareOneImageOfTheFile)
{
    DeviceSettingController s(QStringLiteral("Shared"), 0, QStringLiteral("Child"));
    s.setOrder(7); // not yet written to the file
    QSettings plain(configPath(), QSettings::IniFormat);
    plain.setIniCodec("UTF-8");
    EXPECT_EQ(plain.value(QStringLiteral("Profile/Shared/0/Child/Order")).toInt(), 7);
    GlobalSettingController::singleton()->setCurrentScene(QStringLiteral("Shared"), 3); // syncs
    const QByteArray content = readConfig();
    EXPECT_TRUE(sectionLines(content, QStringLiteral("Profile")).contains(QStringLiteral("Shared\\0\\Child\\Order=7")));
    EXPECT_TRUE(sectionLines(content, QStringLiteral("Global")).contains(QStringLiteral("Shared\\CurrentScene=3")));
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
