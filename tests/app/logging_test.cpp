// The program's log: one file per start named "LumiscopeV4Log.g3log.<YYYYMMDD-HHMMSS>.log",
// the line layout, DEBUG lines left out, a folder that cannot take the file, lines from before
// the file opened (the program's, the toolkit's and GLib's), rotation past the size cap, and
// repeated lines collapsed.
#include <gtest/gtest.h>

#include <QDir>
#include <QLoggingCategory>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <glib.h>

#include <sonicfx/NoiseSuppression.h>

#include "AppLog.h"
#include "LogManager.h"

namespace {

// The toolkit test below expects this category's name in square brackets before the message text,
// while messages of Qt's default category get no such prefix.
Q_LOGGING_CATEGORY(testScene, "lumi.scene")

QString readAll(const QString& path)
{
    // A file that cannot be opened reads as an empty string, so the failure shows up later in the
    // caller, as a wrong line count or a missing text.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// First in this program: nothing was logged to a file before it.
TEST(Logging, WhatWentToStandardErrorBeforeTheFileOpenedIsInTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Called before any LogManager exists, so that the qWarning, g_warning and g_log calls below
    // already pass through the log while it has no file.
    LogManager::routeMessagesToLog();
    testing::internal::CaptureStderr();
    LOG(INFO) << "before the file";
    qWarning("toolkit before %d", 1);
    g_warning("glib before %d", 2);
    // The domain given here is expected in the function's place ("glib->GStreamer:0"), and GLib's
    // critical level is expected as ERROR.
    g_log("GStreamer", G_LOG_LEVEL_CRITICAL, "a critical of %s", "GStreamer");
    const std::string err = testing::internal::GetCapturedStderr();
    {
        // The inner block ends the LogManager's life, which closes the log, before the folder is
        // listed and the file is read.
        LogManager log(dir.path());
        LOG(INFO) << "after the file";
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QStringList lines = readAll(dir.path() + "/" + files[0]).split('\n', Qt::SkipEmptyParts);
    // The single capture takes everything after the time (level, place and text), which is the
    // form the standard error lines are compared in further down.
    const QRegularExpression layout("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{6}\\t(\\w+ \\[[^\\]]*\\]\\t.*)$");
    QStringList seen;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = layout.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        seen << m.captured(1);
    }
    // Four lines from before the file opened and one from after it, in the order they were logged.
    // The check has to stop the test, because the indexes 0 to 4 are used next.
    ASSERT_EQ(seen.size(), 5) << seen.join("\n").toStdString();
    EXPECT_TRUE(seen[0].startsWith("INFO [tests/app/logging_test.cpp->TestBody:") && seen[0].endsWith("]\tbefore the file"))
        << seen[0].toStdString();
    EXPECT_TRUE(seen[1].startsWith("WARNING [") && seen[1].endsWith("]\ttoolkit before 1")) << seen[1].toStdString();
    EXPECT_EQ(seen[2], "WARNING [glib->glib:0]\tglib before 2");
    EXPECT_EQ(seen[3], "ERROR [glib->GStreamer:0]\ta critical of GStreamer");
    EXPECT_TRUE(seen[4].endsWith("]\tafter the file")) << seen[4].toStdString();
    // Every line standard error got is in the file.
    for (const QString& line : QString::fromStdString(err).split('\n', Qt::SkipEmptyParts)) {
        // The captured lines are compared whole with entries stripped of their time, so standard
        // error must show the same level, place and text but no date. The check runs one way only:
        // "after the file" was logged when the capture had already ended.
        EXPECT_TRUE(seen.contains(line)) << line.toStdString();
    }
}

// The audio effect library writes nothing by itself: its lines reach the file as warnings.
TEST(Logging, TheAudioEffectLibrarysLinesGoToTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        LogManager log(dir.path());
        // A null handle with type 0 and level 3 is refused with -1. The call is made while the log
        // is open, and the same two numbers must appear in the logged line.
        EXPECT_EQ(SetNoiseSuppressLevel(nullptr, 0, 3), -1);
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString text = readAll(dir.path() + "/" + files[0]);
    // The leading tab ends the time field and the closing newline ends the text, so the line has
    // to match in full apart from its time.
    EXPECT_TRUE(text.contains("\tWARNING [sonicfx->libsonicfx:0]\tSetNoiseSuppressLevel(type 0, level 3) refused: no "
                              "suppressor has this setting\n"))
        << text.toStdString();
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
        // A bool is expected as a standard stream prints it by default, so true becomes 1.
        LOG(INFO) << "flag " << true << " " << 1.5;
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    EXPECT_TRUE(QRegularExpression("^LumiscopeV4Log\\.g3log\\.\\d{8}-\\d{6}\\.log$").match(files[0]).hasMatch())
        << files[0].toStdString();

    const QStringList lines = readAll(dir.path() + "/" + files[0]).split('\n', Qt::SkipEmptyParts);
    // Five calls, four lines: the DEBUG one is missing.
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    // "YYYY/MM/DD hh:mm:ss uuuuuu<TAB>LEVEL [file->function:line]<TAB>text"
    const QRegularExpression layout(
        "^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{6}\\t(\\w+) \\[tests/app/logging_test\\.cpp->(\\w+):(\\d+)\\]\\t(.*)$");
    const char* levels[] = {"INFO", "WARNING", "ERROR", "INFO"};
    const char* texts[] = {"info line 2", "warning line three", "exception!", "flag 1 1.5"};
    // Line i must match entry i of both arrays, which checks the order too. Capture 3, the source
    // line number, is left unchecked, so moving the calls within the file breaks nothing.
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch m = layout.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), levels[i]);
        // GoogleTest turns the body of each TEST into a method named TestBody, hence the function
        // name in the log.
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
    // What stands in the square brackets is matched but not compared: Qt's release builds leave
    // out a message's file and line unless QT_MESSAGELOGCONTEXT is defined.
    const QRegularExpression layout("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{6}\\t(\\w+) \\[[^\\]]*\\]\\t(.*)$");
    QStringList seen;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = layout.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        seen << m.captured(1) + " " + m.captured(2);
    }
    // Comparing the whole list checks number, order and levels at once; the qDebug line would show
    // up as an extra first entry.
    EXPECT_EQ(seen, QStringList({"INFO started 7", "WARNING [lumi.scene] setOverlayInfo fail!", "ERROR critical line"}))
        << seen.join("\n").toStdString();
}

TEST(Logging, PastItsCapTheFileRotatesKeepingItsNameAndLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr size_t kCap = 64 * 1024;
    // Opens the log directly instead of through a LogManager, to set a small cap and the number of
    // older files kept (2). The test therefore has to call shutdown itself before it reads the
    // files.
    ASSERT_TRUE(lumi::log::initialize(dir.path(), LogManager::filePrefix(), kCap, 2));
    const int count = 3000; // about 300 kB: the two older files and the current one hold the end
    for (int i = 0; i < count; ++i) {
        // The running number makes each text different, so the collapsing of repeated lines cannot
        // swallow any. With a four-digit number a line takes 146 bytes including its newline, so a
        // file of 65536 bytes holds at most 448 and three files at most 1344 of the 3000 lines.
        LOG(INFO) << "line " << i << " " << std::string(60, 'x');
    }
    lumi::log::shutdown();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 3) << files.join(",").toStdString();
    // For "….2.log" capture 2 is "2"; for the current file the optional group does not take part
    // and capture 2 is empty, which equals the QString() in the loop below.
    const QRegularExpression name("^LumiscopeV4Log\\.g3log\\.\\d{8}-\\d{6}(\\.(\\d))?\\.log$");
    // Oldest first: .2, .1, then the current file.
    QStringList ordered;
    // The outer loop sets the order, whatever order the folder listing has.
    for (const QString& number : {QStringLiteral("2"), QStringLiteral("1"), QString()}) {
        for (const QString& file : files) {
            const QRegularExpressionMatch m = name.match(file);
            ASSERT_TRUE(m.hasMatch()) << file.toStdString();
            if (m.captured(2) == number) {
                ordered << file;
            }
        }
    }
    // A file numbered 3, say, would fit the name pattern but match none of the three numbers, and
    // the count would fail here.
    ASSERT_EQ(ordered.size(), 3) << files.join(",").toStdString();
    const QRegularExpression layout("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{6}\\tINFO "
                                    "\\[tests/app/logging_test\\.cpp->TestBody:\\d+\\]\\tline (\\d+) x{60}$");
    // -1 means that no line has been read yet. The first kept line may have any number, since the
    // oldest ones are gone: if it is 1700, the next must be 1701, also across a file boundary. The
    // last line, 2999, leaves 3000, which equals count.
    int expected = -1;
    for (const QString& file : ordered) {
        EXPECT_LE(QFileInfo(dir.path() + "/" + file).size(), qint64(kCap)) << file.toStdString();
        for (const QString& line : readAll(dir.path() + "/" + file).split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = layout.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            // One run of consecutive lines through the files, ending with the last one.
            if (expected >= 0) {
                EXPECT_EQ(m.captured(1).toInt(), expected);
            }
            expected = m.captured(1).toInt() + 1;
        }
    }
    EXPECT_EQ(expected, count);
}

TEST(Logging, ALineRepeatedInARowIsWrittenOnceWithItsCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        LogManager log(dir.path());
        // One call site repeated 100 times: the first line is written, the other 99 are only
        // counted, and the count line appears once a different line follows.
        for (int i = 0; i < 100; ++i) {
            LOG(WARNING) << "the same";
        }
        // Two separate calls with the same text: both are expected in full, without a count line.
        LOG(INFO) << "another";
        LOG(INFO) << "another";
        LOG(INFO) << "once";
        // No other line follows this run, so its count (3 - 1 = 2) can only be written when the
        // log closes at the end of the block.
        for (int i = 0; i < 3; ++i) {
            LOG(INFO) << "at the end";
        }
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QStringList seen;
    for (const QString& line : readAll(dir.path() + "/" + files[0]).split('\n', Qt::SkipEmptyParts)) {
        // Without the time and the line number.
        seen << line.mid(line.indexOf('\t') + 1).replace(QRegularExpression(":\\d+\\]"), "]");
    }
    // What is left of the place once the line number is removed. The count lines carry the level
    // and place of the line they count.
    const QString place = "[tests/app/logging_test.cpp->TestBody]\t";
    EXPECT_EQ(seen, QStringList({"WARNING " + place + "the same", "WARNING " + place + "(the line above came 99 more times)",
                                 "INFO " + place + "another", "INFO " + place + "another", "INFO " + place + "once",
                                 "INFO " + place + "at the end", "INFO " + place + "(the line above came 2 more times)"}))
        << seen.join("\n").toStdString();
}

TEST(Logging, FolderThatCannotTakeTheFileLeavesTheProgramRunning)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file stands where the folder should be, so no file can be created beneath that path,
    // whatever rights the user running the test has.
    QFile blocker(dir.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        // The capture starts before the LogManager is constructed, because the message about the
        // file that cannot be opened is expected from the constructor.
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
    // The failed start must leave nothing behind that blocks this one. This log is declared after
    // the temporary folder and so is destroyed first, closing its file before the folder is
    // removed.
    EXPECT_TRUE(lumi::log::isInitialized());
}

} // namespace
