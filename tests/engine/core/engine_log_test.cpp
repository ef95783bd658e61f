#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "VexaGstLog.h"
#include "VexaGstStreamCore.h"

namespace {

QStringList readLog()
{
    QFile f(lumi::test::engineLogPath());
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The application object ends between two lines, then the process.
void logAroundTheApplicationsEnd()
{
    int argc = 1;
    char name[] = "engine_log_test";
    char* argv[] = {name, nullptr};
    auto* app = new QCoreApplication(argc, argv);
    lumi::test::ensureEngine();
    VEXA_LOG("Test", LOG_LEVEL_INFO, "queued while the application runs");
    delete app;
    VEXA_LOG("Test", LOG_LEVEL_INFO, "written after the application ended");
    std::exit(0);
}

} // namespace

// Runs before anything initialises the engine: in its own child process, where the engine
// was never started.
TEST(EngineLogDeathTest, WriteBeforeInitEndsTheProcess)
{
    EXPECT_EXIT(VexaGstLog::writeLog("Test", LOG_LEVEL_ERROR, "f", 1, "x"),
                ::testing::ExitedWithCode(255), "Call Mediaforge::init\\(\\) before any operation\\.");
}

// In its own child process: the application object ends, then the process. A line queued
// while the application ran and a line written after it ended are both in the file, each with
// its time (drained while the process ended, a line lost its time or was lost).
TEST(EngineLogDeathTest, LinesAroundTheApplicationsEndAreWrittenWithTheirTime)
{
    EXPECT_EXIT(logAroundTheApplicationsEnd(), ::testing::ExitedWithCode(0), "");
    const QStringList lines = readLog();
    for (const char* text : {"queued while the application runs", "written after the application ended"}) {
        SCOPED_TRACE(text);
        const QRegularExpression line(
            QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] INFO     Test:[A-Za-z_]+:\\d+ %1$")
                .arg(QString::fromLatin1(text)));
        EXPECT_EQ(lines.filter(line).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(EngineLog, FirstLineLevelFilterOrderAndSecondInit)
{
    lumi::test::ensureEngine();
    // A second init with other arguments changes nothing: same file, same level.
    const QString other = lumi::test::engineLogPath() + QStringLiteral(".other");
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_IMMEDIATE, other);
    EXPECT_FALSE(QFile::exists(other));

    for (int i = 0; i < 1000; ++i) {
        VEXA_LOG("Test", LOG_LEVEL_INFO, "line %d", i);
    }
    VexaGstLog::writeLog("Test", static_cast<LOG_LEVEL>(6), "f", 1, "above the level");
    VEXA_LOG("Test", LOG_LEVEL_DEBUG2, "last line");
    VexaGstLog::flush();

    const QStringList lines = readLog();
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression first(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} VexaMedora: v3\\.5\\.26\\.1 Log Level: 5 Log Type: 0$"));
    EXPECT_TRUE(first.match(lines.first()).hasMatch()) << lines.first().toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("VexaMedora:")).size(), 1);

    const QRegularExpression numbered(QStringLiteral(
        "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] INFO     Test:[A-Za-z_]+:\\d+ line (\\d+)$"));
    int expected = 0;
    for (const QString& line : lines) {
        const auto m = numbered.match(line);
        if (m.hasMatch()) {
            ASSERT_EQ(m.captured(1).toInt(), expected) << "lines out of order or lost";
            ++expected;
        }
    }
    EXPECT_EQ(expected, 1000);
    EXPECT_TRUE(lines.filter(QStringLiteral("above the level")).isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("DEBUG2   Test:")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" last line")));
}

TEST(EngineLog, LineFormatPadsLevelNames)
{
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    const struct { int level; const char* text; } cases[] = {
        {0, "[2026-01-02 03:04:05.006] CRITICAL BaseGraph:runGraph:261 Enter"},
        {1, "[2026-01-02 03:04:05.006] ERROR    BaseGraph:runGraph:261 Enter"},
        {2, "[2026-01-02 03:04:05.006] WARNING  BaseGraph:runGraph:261 Enter"},
        {4, "[2026-01-02 03:04:05.006] DEBUG    BaseGraph:runGraph:261 Enter"},
        {6, "[2026-01-02 03:04:05.006] UNKNOWN  BaseGraph:runGraph:261 Enter"},
    };
    for (const auto& c : cases) {
        VexaGstLogMessage m(t, "BaseGraph", static_cast<LOG_LEVEL>(c.level), "runGraph", 261, "Enter");
        EXPECT_EQ(m.getLog().toStdString(), c.text);
    }
    // A text with placeholders is written as it stands.
    VexaGstLogMessage m(t, "T", LOG_LEVEL_INFO, "f", 1, "100% %1 done");
    EXPECT_TRUE(m.getLog().endsWith(QStringLiteral("100% %1 done")));
}

TEST(EngineLog, FlushOnEmptyQueueReturnsAtOnce)
{
    lumi::test::ensureEngine();
    VexaGstLog::flush();
    QElapsedTimer timer;
    timer.start();
    VexaGstLog::flush();
    // It returns (a flush that never ends fails here, with a bound no busy machine reaches).
    EXPECT_LT(timer.elapsed(), 10000);
}
