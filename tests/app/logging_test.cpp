// The program's log: one file per start named "LumiscopeV4Log.g3log.<YYYYMMDD-HHMMSS>.log",
// the line layout, DEBUG lines left out, and a folder that cannot take the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QLoggingCategory>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "AppLog.h"
#include "LogManager.h"

namespace {

Q_LOGGING_CATEGORY(testScene, "lumi.scene")

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(Logging, OneFilePerStartWithInfoWarningAndErrorButNoDebug)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        LogManager log(dir.path());
        LOG(DEBUG) << "debug line " << 1;
        LOG(INFO) << "info line " << 2;
        LOG(WARNING) << "warning line " << QStringLiteral("three");
        LOG(ERR) << "exception!";
        LOG(INFO) << "flag " << true << " " << 1.5;
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    EXPECT_TRUE(QRegularExpression("^LumiscopeV4Log\\.g3log\\.\\d{8}-\\d{6}\\.log$").match(files[0]).hasMatch())
        << files[0].toStdString();

    const QStringList lines = readAll(dir.path() + "/" + files[0]).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    // "YYYY/MM/DD hh:mm:ss uuuuuu<TAB>LEVEL [file->function:line]<TAB>text"
    const QRegularExpression layout(
        "^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{6}\\t(\\w+) \\[tests/app/logging_test\\.cpp->(\\w+):(\\d+)\\]\\t(.*)$");
    const char* levels[] = {"INFO", "WARNING", "ERROR", "INFO"};
    const char* texts[] = {"info line 2", "warning line three", "exception!", "flag 1 1.5"};
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch m = layout.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), levels[i]);
        EXPECT_EQ(m.captured(2), "TestBody");
        EXPECT_EQ(m.captured(4), texts[i]);
    }
    EXPECT_FALSE(lumi::log::isInitialized());
}

// The toolkit's messages, the scene manager's categories among them, land in the same file
// at their levels (debug left out like the program's own), and go back to the toolkit's
// handler when the log closes.
TEST(Logging, ToolkitMessagesAndCategoriesGoToTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        LogManager log(dir.path());
        qDebug() << "left out";
        qInfo("started %d", 7);
        qCWarning(testScene) << "setOverlayInfo fail!";
        qCritical("critical line");
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QStringList lines = readAll(dir.path() + "/" + files[0]).split('\n', Qt::SkipEmptyParts);
    const QRegularExpression layout("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{6}\\t(\\w+) \\[[^\\]]*\\]\\t(.*)$");
    QStringList seen;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = layout.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        seen << m.captured(1) + " " + m.captured(2);
    }
    EXPECT_EQ(seen, QStringList({"INFO started 7", "WARNING [lumi.scene] setOverlayInfo fail!", "ERROR critical line"}))
        << seen.join("\n").toStdString();
}

TEST(Logging, FolderThatCannotTakeTheFileLeavesTheProgramRunning)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        testing::internal::CaptureStderr();
        LogManager log(dir.path() + "/not-a-folder");
        LOG(INFO) << "still running";
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(lumi::log::isInitialized());
        EXPECT_NE(err.find("cannot open the log file"), std::string::npos) << err;
        EXPECT_NE(err.find("still running"), std::string::npos) << err;
    }
    // A later start in a good folder logs again.
    LogManager log(dir.path());
    EXPECT_TRUE(lumi::log::isInitialized());
}

} // namespace
