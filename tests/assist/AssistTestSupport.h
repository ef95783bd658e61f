// Shared by the companion's test programs: a widget application with the programs' identity
// and a fresh application-data folder per run (death-test children share their parent's).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstring>

#include "AppIdentity.h"

namespace assist::test {

inline QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

inline QString bundleBinDir()
{
    return qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/bin");
}

inline int runWidgetTests(int argc, char** argv)
{
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i) {
        deathTestChild = deathTestChild || std::strstr(argv[i], "internal_run_death_test") != nullptr;
    }
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    if (!deathTestChild) {
        QDir(appDataFolder()).removeRecursively();
    }
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}

// Collects the messages of Qt's message logger while it lives.
class LogCapture {
public:
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace assist::test
