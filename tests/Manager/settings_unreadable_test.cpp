// A "config.ini" that QSettings cannot parse (random bytes): set aside under a dated name with
// one log line, and the settings start from their defaults, with nothing of the old bytes
// written back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>

#include <random>

#include "GlobalSettingController.h"
#include "SettingsTestSupport.h"

namespace {

using lumi::test::appDataFolder;
using lumi::test::configPath;
using lumi::test::readConfig;
using lumi::test::sectionLines;

QStringList g_warnings;
QMutex g_warningsLock;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "lumi.settings.file") == 0) {
        QMutexLocker locker(&g_warningsLock);
        g_warnings << message;
    }
}

TEST(UnreadableSettings, AreSetAsideWithOneLineAndDefaultsTakeOver)
{
    QDir().mkpath(appDataFolder());
    std::mt19937 random(20261217);
    QByteArray garbage(4096, '\0');
    for (char& byte : garbage) {
        byte = char(random() & 0xff);
    }
    {
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    {
        // The fixture is what it should be: QSettings cannot parse it.
        QSettings probe(configPath(), QSettings::IniFormat);
        probe.allKeys();
        ASSERT_EQ(probe.status(), QSettings::FormatError);
    }

    const QtMessageHandler previous = qInstallMessageHandler(collect);
    GlobalSettingController* g = GlobalSettingController::singleton();
    EXPECT_EQ(g->getStyleName(), QStringLiteral("Skin00")); // the default
    g->setAppLanguage(QStringLiteral("fr"));                 // written at once
    g->setDisplayTechType(3);                                // written later
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);

    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("could not be read"))) << g_warnings[0].toStdString();
    // The old file, byte for byte, beside the new one under a dated name.
    const QStringList aside = QDir(appDataFolder()).entryList({QStringLiteral("config.ini.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^config\\.ini\\.unreadable-\\d{8}-\\d{6}$")).match(aside[0]).hasMatch())
        << aside[0].toStdString();
    QFile kept(QDir(appDataFolder()).filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_TRUE(g_warnings[0].contains(kept.fileName())) << g_warnings[0].toStdString();
    // The new file holds the changes alone.
    EXPECT_EQ(sectionLines(readConfig(), QStringLiteral("Global")),
              (QStringList{QStringLiteral("AppLanguage=fr"), QStringLiteral("DisplayTechType=3")}));
    EXPECT_EQ(QSettings(configPath(), QSettings::IniFormat).childGroups(), QStringList{QStringLiteral("Global")});
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
