// Shared by the settings test programs: a Qt core application with the program's identity, a
// fresh application-data folder per run, and helpers that read "config.ini" as text.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstring>

#include "AppIdentity.h"
#include "SettingsFileWriter.h"

namespace lumi::test {

inline QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

inline QString configPath()
{
    return appDataFolder() + QStringLiteral("/config.ini");
}

// The file as it is once every change asked for has been written.
inline QByteArray readConfig()
{
    EXPECT_TRUE(lumi::flushSettingsWrites());
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeConfig(const QByteArray& content)
{
    QDir().mkpath(appDataFolder());
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The lines of one INI section, in file order.
inline QStringList sectionLines(const QByteArray& ini, const QString& section)
{
    QStringList lines;
    bool inside = false;
    for (const QByteArray& raw : ini.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('['))) {
            inside = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        if (inside && !line.isEmpty()) {
            lines << line;
        }
    }
    return lines;
}

// Every line of the file that belongs to a group below <section>/<name> (raw bytes).
inline QList<QByteArray> groupLines(const QByteArray& ini, const QByteArray& section, const QByteArray& name)
{
    QList<QByteArray> lines;
    bool inside = false;
    for (const QByteArray& line : ini.split('\n')) {
        if (line.startsWith('[')) {
            inside = line == '[' + section + ']';
            continue;
        }
        if (inside && line.startsWith(name + '\\')) {
            lines << line;
        }
    }
    return lines;
}

// Runs the tests in a core application; the application-data folder starts empty, except in
// the child processes of death tests, which share their parent's folder.
inline int runSettingsTests(int argc, char** argv, bool (*earlyExit)(int&) = nullptr)
{
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i) {
        deathTestChild = deathTestChild || std::strstr(argv[i], "internal_run_death_test") != nullptr;
    }
    QCoreApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    int code = 0;
    if (earlyExit && earlyExit(code)) {
        return code;
    }
    if (!deathTestChild) {
        QDir(appDataFolder()).removeRecursively();
    }
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}

} // namespace lumi::test
