// The companion program: language choice, translations, the choice of the window, the consent
// window's hand-over file and the uninstall window's removal run. Buttons are clicked in
// process; a click that ends the program runs in a death-test child.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>

#include <memory>

#include "AssistApp.h"
#include "AssistTestSupport.h"
#include "GlobalSettingController.h"
#include "gaWindow.h"
#include "uninstallWindow.h"

namespace {

using assist::test::appDataFolder;
using assist::test::bundleBinDir;
using assist::test::LogCapture;

QString gaConfigPath()
{
    return appDataFolder() + QStringLiteral("/ga.config");
}

QByteArray readFile(const QString& path)
{
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison that
    // fails shows which of the two it was.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Finds the button by object name and clicks it synchronously: the connected slots have run when
// this returns, unless one of them ends the process. A missing button fails the test but leaves
// only this helper; the caller carries on.
void click(QWidget& window, const char* button)
{
    auto* b = window.findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

// Looks for a label of that name first, then for a button. An unknown name gives an empty string,
// so comparing with a non-empty expected text also proves that the widget exists.
QString textOf(QWidget& window, const char* name)
{
    if (auto* label = window.findChild<QLabel*>(QLatin1String(name))) {
        return label->text();
    }
    auto* button = window.findChild<QPushButton*>(QLatin1String(name));
    return button ? button->text() : QString();
}

TEST(AssistLanguage, StoredValueOrSystemLocale)
{
    // Each row is the stored setting, the system locale and the language expected from the two.
    // For example, a stored "de-DE" under a French locale gives "de_DE": the stored value wins and
    // its hyphen becomes an underscore. "xx" passes through unchanged, so being a known language
    // is not required of a stored value.
    const struct {
        const char* stored;
        const char* locale;
        const char* language;
    } cases[] = {
        {"Unknown", "es_US", "en_US"}, // contains "US"
        {"Unknown", "pt_BR", "en_US"}, // only pt_PT is known
        {"Unknown", "zh_CN", "zh_CN"},
        {"Unknown", "zh_TW", "zh_TW"},
        {"Unknown", "th_TH", "th_TH"},
        {"", "de_DE", "de_DE"},
        {"Unknown", "C", "en_US"},
        {"unknown", "fr_FR", "unknown"}, // only the exact "Unknown" follows the locale
        {"de-DE", "fr_FR", "de_DE"},
        {"xx", "fr_FR", "xx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(assist::chooseLanguage(QLatin1String(c.stored), QLatin1String(c.locale)), QLatin1String(c.language))
            << c.stored << " " << c.locale;
    }
    EXPECT_EQ(assist::knownLanguages().size(), 16);
}

TEST(AssistLanguage, StoredGermanLoadsTheGermanTranslation)
{
    // The settings object is a singleton shared by the tests of this process, so the value is put
    // back to "Unknown" at the end.
    GlobalSettingController::singleton()->setAppLanguage(QStringLiteral("de-DE"));
    const QString language =
        assist::chooseLanguage(GlobalSettingController::singleton()->getAppLanguage(), QStringLiteral("en_US"));
    ASSERT_EQ(language, QStringLiteral("de_DE"));
    LogCapture log;
    // The caller owns the translator and must keep it alive while it is installed. The log is
    // checked for the path that is tried and, as its last line, for the result of the load.
    std::unique_ptr<QTranslator> translator = assist::installTranslator(bundleBinDir(), language);
    EXPECT_TRUE(log.text().contains(QStringLiteral("mPath = ") + bundleBinDir() + QStringLiteral("/../TsGa/de_DE.qm")));
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("\ntrue")));
    {
        // The block destroys both windows before the translator is removed, so they do not see the
        // language change that the removal sends out.
        gaWindow consent;
        EXPECT_EQ(textOf(consent, "btn_cancel"), QStringLiteral("Abbrechen"));
        EXPECT_EQ(textOf(consent, "btn_ok"), QStringLiteral("OK"));
        EXPECT_EQ(textOf(consent, "Uninstall_text"),
                  QStringLiteral("Anonyme Nutzungsdaten senden, um Lumiscope zu verbessern?"));
        EXPECT_EQ(textOf(consent, "link"),
                  QStringLiteral("<a href=https://www.tessaline.example/software_privacy><span style='text-decoration: "
                                 "underline; color:#007af4;'>Datenschutzerklärung</span></a>"));
        uninstallWindow removal;
        EXPECT_EQ(textOf(removal, "Uninstall_text"),
                  QStringLiteral("Lumiscope vollständig von diesem Computer entfernen?"));
        EXPECT_EQ(textOf(removal, "btn_cancel"), QStringLiteral("Abbrechen"));
    }
    QCoreApplication::removeTranslator(translator.get());

    // A language without a translation file leaves every text as its id.
    LogCapture missing;
    // The second capture cleared the line list that all captures share, so from here on only this
    // call's messages are seen. The old translator was uninstalled above, before this assignment
    // destroys it.
    translator = assist::installTranslator(bundleBinDir(), QStringLiteral("xx"));
    EXPECT_TRUE(missing.text().endsWith(QStringLiteral("\nfalse")));
    gaWindow untranslated;
    EXPECT_EQ(textOf(untranslated, "btn_ok"), QStringLiteral("LAB_OK"));
    EXPECT_EQ(textOf(untranslated, "Uninstall_text"), QStringLiteral("LAB_CAM_SETTING_GA_DES"));
    QCoreApplication::removeTranslator(translator.get());
    GlobalSettingController::singleton()->setAppLanguage(QStringLiteral("Unknown"));
}

TEST(AssistWindows, ArgumentCountChoosesTheWindowAndTheConsentCreatesTheFolderFirst)
{
    // Without the folder at the start, its presence afterwards can only come from createWindow().
    QDir(appDataFolder()).removeRecursively();
    {
        std::unique_ptr<QMainWindow> window = assist::createWindow(1);
        EXPECT_NE(qobject_cast<uninstallWindow*>(window.get()), nullptr);
        // The uninstall window must not create application data, while the consent window below
        // needs the folder for its answer file.
        EXPECT_FALSE(QFileInfo::exists(appDataFolder()));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(window->size(), QSize(400, 200));
    }
    // The count includes the program's own name, so 2 is one argument. More than one argument
    // still chooses the consent window.
    for (int count : {2, 3}) {
        QDir(appDataFolder()).removeRecursively();
        std::unique_ptr<QMainWindow> window = assist::createWindow(count);
        EXPECT_NE(qobject_cast<gaWindow*>(window.get()), nullptr);
        EXPECT_TRUE(QFileInfo(appDataFolder()).isDir());
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(window->size(), QSize(402, 202));
    }
}

// Clicks a consent button in a child process that must end with status 0.
void expectConsentExit(const char* button, const QString& translationFile = QString())
{
    // The "threadsafe" style starts the test program again and repeats the calling test up to this
    // statement, so set-up written before the call runs in the child too. The answer file outlives
    // the child, and the parent reads it afterwards. The empty pattern accepts whatever the child
    // prints; only the status counts.
    EXPECT_EXIT(
        {
            QDir().mkpath(appDataFolder());
            QTranslator hostile;
            if (!translationFile.isEmpty() && hostile.load(translationFile)) {
                // Installed before the window is built, so it covers texts looked up in the
                // constructor as well as those looked up during the click.
                QCoreApplication::installTranslator(&hostile);
            }
            gaWindow window;
            window.show();
            click(window, button);
            std::exit(3); // not reached when the click ends the program
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AssistConsent, ButtonsWriteTheLiteralAnswerAndEndWithStatusZero)
{
    // Closing with the title bar's button counts as a refusal: it writes the same answer as
    // Cancel.
    const struct {
        const char* button;
        const char* content;
    } cases[] = {{"btn_ok", "true\n"}, {"btn_cancel", "false\n"}, {"btnQuit_9", "false\n"}};
    for (const auto& c : cases) {
        QDir().mkpath(appDataFolder());
        // The old content is longer than either answer. Writing over it without truncating would
        // leave a tail, and the exact comparison below would fail.
        QFile old(gaConfigPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("true\na longer answer from an earlier run\n"); // replaced, not appended to
        old.close();
        expectConsentExit(c.button);
        EXPECT_EQ(readFile(gaConfigPath()), QByteArray(c.content)) << c.button;
    }
}

TEST(AssistConsent, TranslationsCannotChangeTheAnswer)
{
    const QString hostile = QStringLiteral(LUMI_ASSIST_TEST_DIR "/hostile_answers.qm");
    // The helper carries on without a translator when the file does not load, so a missing file
    // has to be caught here or the test would pass without testing anything.
    ASSERT_TRUE(QFile::exists(hostile));
    expectConsentExit("btn_cancel", hostile);
    EXPECT_EQ(readFile(gaConfigPath()), QByteArray("false\n"));
    // This answer differs from the one just checked, so a child that wrote nothing would leave
    // "false" behind and fail the comparison.
    expectConsentExit("btn_ok", hostile);
    EXPECT_EQ(readFile(gaConfigPath()), QByteArray("true\n"));
}

TEST(AssistConsent, UnwritableFileIsLoggedAndTheWindowStays)
{
    QFile::remove(gaConfigPath());
    // Opening a directory for writing fails whatever the user's permissions, so this works for
    // root as well, where a read-only file would not.
    ASSERT_TRUE(QDir().mkpath(gaConfigPath())); // a folder where the file belongs
    gaWindow window;
    window.show();
    LogCapture log;
    click(window, "btn_ok");
    click(window, "btn_cancel");
    EXPECT_TRUE(window.isVisible());
    const QStringList lines = log.text().split(QLatin1Char('\n'));
    // The capture starts after the window is shown, so these are one line for each click. Neither
    // click may end the program, since this test runs in the parent process.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Cannot open file for writing: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Cannot open file for writing "))) << lines[1].toStdString();
    // The prefix with its colon and space is 30 characters long, so more than 32 means that at
    // least three characters of error text follow.
    EXPECT_GT(lines[0].size(), 32); // the file's error text follows
    // Left in place, the folder would make every later write of the answer fail.
    QDir(gaConfigPath()).removeRecursively();
}

// A removal program in a folder whose name has spaces and quotes: it appends a line to "runs"
// in its own folder, sleeps for the given seconds and ends with the given status. The folder
// lies in the application-data folder, which a death test's child shares with its parent.
QString writeRemovalProgram(const QString& name, int sleepSeconds, int status)
{
    const QString folder = appDataFolder() + QLatin1Char('/') + name + QStringLiteral(" bundle \"v4\"/Resources");
    // Clears "runs" from an earlier run, so the number of lines counts the starts of this test
    // alone.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/deleteFile");
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // With 2 and 5, for instance, the script ends in "sleep 2" and "exit 5". The line is written
    // before the sleep, so a run shows up even while the script is still busy. The quotes around
    // $0 and the dirname result keep the spaces in the folder name from splitting the path.
    script.write(QStringLiteral("#!/bin/sh\necho run >> \"$(dirname \"$0\")/runs\"\nsleep %1\nexit %2\n")
                     .arg(sleepSeconds)
                     .arg(status)
                     .toUtf8());
    // Closed before anything starts it: the buffered text has to reach the disk, and Linux refuses
    // to execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(AssistUninstall, CancelEndsWithStatusZero)
{
    EXPECT_EXIT(
        {
            uninstallWindow window;
            click(window, "btn_cancel");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AssistUninstall, FinishedRemovalEndsWithStatusZeroWhateverItsStatus)
{
    // The script ends with 3 and the window's program must still end with 0. The 3 may only appear
    // in the log line, which is matched against the child's error output.
    const QString program = writeRemovalProgram(QStringLiteral("finished"), 0, 3);
    GlobalSettingController::singleton()->setUninstallProgram(program);
    EXPECT_EXIT(
        {
            uninstallWindow window;
            click(window, "btn_ok");
            std::exit(4);
        },
        ::testing::ExitedWithCode(0), "removal program ended, exit code 3");
    // The child wrote the script anew before its click, so a single line means that one click
    // started one run.
    EXPECT_EQ(readFile(QFileInfo(program).path() + QStringLiteral("/runs")), QByteArray("run\n"));
    // The next test expects the removal path inside the bundle, so this one must not stay in the
    // shared settings.
    GlobalSettingController::singleton()->setUninstallProgram(QString());
}

TEST(AssistUninstall, MissingRemovalProgramKeepsTheWindow)
{
    ASSERT_TRUE(uninstallWindow::removalProgram().endsWith(QStringLiteral("/../Resources/deleteFile")));
    uninstallWindow window;
    window.show();
    LogCapture log;
    click(window, "btn_ok");
    EXPECT_TRUE(window.isVisible());
    const QString expected = QStringLiteral("on_btn_ok_clicked File Not Exist \"") + uninstallWindow::removalProgram()
        + QStringLiteral("\"\nprocess failed");
    // Compared as a whole, so any additional message would fail the test too.
    EXPECT_EQ(log.text(), expected);
}

TEST(AssistUninstall, SecondOkIsRefusedWhileATimedOutRemovalStillRuns)
{
    const QString program = writeRemovalProgram(QStringLiteral("slow"), 2, 5);
    GlobalSettingController::singleton()->setUninstallProgram(program);
    uninstallWindow window;
    // The script sleeps for 2 seconds, so a limit of 200 milliseconds makes the first click give
    // up while the script is still running. That leaves about 1.8 seconds in which the second
    // click must come.
    window.setRemovalTimeout(200);
    window.show();
    LogCapture log;
    click(window, "btn_ok");
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("process failed")));
    click(window, "btn_ok");
    // The folder name contains quotes itself; the message has to show the path as it is, without
    // escaping them.
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("removal program still running \"") + program + QLatin1Char('"')));
    EXPECT_TRUE(window.isVisible());
    // The first run's status is logged when it ends.
    QElapsedTimer waited;
    waited.start();
    while (!log.text().contains(QStringLiteral("exit code")) && waited.elapsed() < 10000) {
        // The end of the process is reported through the event loop, so events must be handled
        // here; merely sleeping would never bring the log line.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_TRUE(log.text().contains(QStringLiteral("removal program ended, exit code 5")));
    // Still one line: the refused click did not start the script a second time. The status 5 above
    // belongs to the first run.
    EXPECT_EQ(readFile(QFileInfo(program).path() + QStringLiteral("/runs")), QByteArray("run\n"));
    GlobalSettingController::singleton()->setUninstallProgram(QString());
}

// The program itself, from the bundle: it finds its translations and, with an argument,
// creates the application-data folder before it shows the consent window.
TEST(AssistProgram, StartsFromTheBundle)
{
    for (const bool withArgument : {true, false}) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // These two variables take precedence over HOME when Qt looks up its folders; if they
        // stayed set, the program would use folders outside the temporary home.
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        QProcess program;
        program.setProcessEnvironment(env);
        // An empty string is still an argument: the program then sees a count of 2 and chooses the
        // consent window. Without it the count is 1.
        program.start(bundleBinDir() + QStringLiteral("/lumiscope-assist"),
                      withArgument ? QStringList{QString()} : QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray log;
        QElapsedTimer waited;
        waited.start();
        // The result of loading the translation is logged on a line of its own, so either word
        // after a line break ends the wait. If neither comes, the loop stops after 15 seconds and
        // the checks below fail with the log collected so far.
        while (!log.contains("\ntrue") && !log.contains("\nfalse") && waited.elapsed() < 15000) {
            program.waitForReadyRead(200);
            log += program.readAllStandardError();
        }
        QThread::msleep(300); // the window is being shown
        // Looked up while the program still runs and before the temporary home is deleted at the
        // end of the pass.
        const bool folderCreated = QFileInfo::exists(home.path() + QStringLiteral("/.local/share/") + lumi::applicationName());
        EXPECT_EQ(program.state(), QProcess::Running) << log.toStdString();
        // The window waits for a click that nobody makes here, so the program has to be ended from
        // outside.
        program.kill();
        program.waitForFinished(5000);
        EXPECT_TRUE(log.contains("mPath = ")) << log.toStdString();
        EXPECT_TRUE(log.contains("\ntrue")) << log.toStdString(); // Resources/TsGa/en_US.qm exists
        EXPECT_EQ(folderCreated, withArgument);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Death-test children enter through here too; the shared runner recognises them by their
    // arguments and leaves the application-data folder alone, so the scripts and answer files
    // there survive.
    return assist::test::runWidgetTests(argc, argv);
}
