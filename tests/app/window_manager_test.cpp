// The frameless main window under a real window manager (openbox on a private X server): the
// title bar's minimise button iconifies it, the window manager brings it back (as a dock or task
// bar would) and a window that was maximised comes back maximised; a normal one comes back at
// its place and size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

#include "AppIdentity.h"
#include "AppTestSupport.h"
#include "AppTranslator.h"
#include "FakeScenePreviewGraph.h"
#include "LumiscopeV4.h"
#include "MainWindowTestSupport.h"
#include "UiResources.h"
#include "ui_LumiscopeV4.h"

namespace {

using lumi::test::FakeScenePreviewGraph;
using lumi::test::RecordingShellCalls;
using lumi::test::waitUntil;

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The window manager's view of a window: its _NET_WM_STATE atoms.
QString netState(WId id)
{
    return run(QStringLiteral("xprop"), {"-id", QString::number(id), "_NET_WM_STATE"});
}

// The private X server's window manager, started before the first window maps.
class Openbox {
public:
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(10000)) {
            fprintf(stderr, "openbox did not start\n");
            return false;
        }
        // Polled before the application exists (no event loop to wait in); each look is an X
        // round trip of a process of its own.
        QElapsedTimer timer;
        timer.start();
        while (!running()) {
            if (timer.elapsed() > 20000) {
                fprintf(stderr, "openbox did not take the screen\n");
                return false;
            }
        }
        return true;
    }
    void stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    pid_t pid() const { return pid_t(m_process.processId()); }

private:
    static bool running()
    {
        return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    }
    QProcess m_process;
};
Openbox* openbox = nullptr;

class WindowManager : public lumi::test::MainWindowSuite {
protected:
    static void SetUpTestSuite()
    {
        lumi::app::applyLanguage(qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources"),
                                 QStringLiteral("en_US"));
        createWindow();
        window->initUi();
        ui = window->form();
        graph->devices = QStringList({"/dev/video-a"});
        graph->startResult = true;
        window->initGraph();
    }
    static void TearDownTestSuite() { destroyWindow(); }
    void TearDown() override
    {
        window->showNormal();
        window->hide();
    }

    // Shows the window and maximises it with the title bar's button: it fills the screen's
    // available area, whose size `screen` receives.
    static void showMaximised(QSize* screen)
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000));
        QTest::mouseClick(ui->btnMaxWindow_MacOs, Qt::LeftButton);
        *screen = window->screen()->availableGeometry().size();
        ASSERT_TRUE(waitUntil([&] { return xGeometry().size() == *screen; }, 10000))
            << xGeometry().width() << "x" << xGeometry().height();
    }
    // The window maximised (again): so on the X server, and filling the screen's available area.
    static void expectMaximised(const QSize& screen)
    {
        EXPECT_TRUE(waitUntil([] { return netState(window->winId()).contains("_NET_WM_STATE_MAXIMIZED"); }, 10000))
            << netState(window->winId()).toStdString();
        EXPECT_TRUE(waitUntil([&] { return xGeometry().size() == screen; }, 10000))
            << xGeometry().width() << "x" << xGeometry().height();
    }
    // Minimise with the title bar's button, then let the window manager activate the window
    // again (a dock or task bar entry sends the same request). What the screen shows is
    // checked on the X server: Qt's own state keeps "minimised" after such a restore (below).
    static void minimiseAndRestore()
    {
        QTest::mouseClick(ui->btnMinWIndow_MacOs, Qt::LeftButton);
        const WId iconified = window->winId();
        ASSERT_TRUE(waitUntil([&] { return netState(iconified).contains("_NET_WM_STATE_HIDDEN"); }, 10000))
            << netState(iconified).toStdString();
        run(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(window->winId())});
        ASSERT_TRUE(waitUntil([] { return !netState(window->winId()).contains("_NET_WM_STATE_HIDDEN"); }, 10000))
            << netState(window->winId()).toStdString();
    }
    // The window's outer rectangle as the X server has it.
    static QRect xGeometry()
    {
        QMap<QString, int> values;
        const QString out = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window->winId())});
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            const int eq = line.indexOf('=');
            if (eq > 0) {
                values.insert(line.left(eq), line.mid(eq + 1).toInt());
            }
        }
        return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    }

    static Ui::LumiscopeV4* ui;
};

Ui::LumiscopeV4* WindowManager::ui = nullptr;

// The window manager busy while the window minimises: the title bar's button unmaps and maps
// the window twice (the frame hints change around the minimise), and a window manager that
// handles these requests late lets go of the window after the first and takes it up again
// without its maximised state. The window is iconified, and restored, as a normal one, and Qt
// reports the restore as a change to the normal state (or not at all). The case comes first:
// how the requests are handled late depends on what Qt and the window manager kept from the
// window's earlier minimises, and a window never minimised before gives the same order each run.
TEST_F(WindowManager, AMaximisedWindowComesBackMaximisedAfterTheWindowManagerLostItsState)
{
    QSize screen;
    ASSERT_NO_FATAL_FAILURE(showMaximised(&screen));

    ASSERT_EQ(::kill(openbox->pid(), SIGSTOP), 0);
    QTest::mouseClick(ui->btnMinWIndow_MacOs, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(::kill(openbox->pid(), SIGCONT), 0);
    const WId iconified = window->winId();
    ASSERT_TRUE(waitUntil([&] { return netState(iconified).contains("_NET_WM_STATE_HIDDEN"); }, 10000))
        << netState(iconified).toStdString();
    ASSERT_FALSE(netState(iconified).contains("_NET_WM_STATE_MAXIMIZED")) << "the window manager kept the state";
    run(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(window->winId())});
    ASSERT_TRUE(waitUntil([] { return !netState(window->winId()).contains("_NET_WM_STATE_HIDDEN"); }, 10000))
        << netState(window->winId()).toStdString();

    expectMaximised(screen);
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(WindowManager, AMaximisedWindowComesBackMaximised)
{
    QSize screen;
    ASSERT_NO_FATAL_FAILURE(showMaximised(&screen));

    minimiseAndRestore();
    expectMaximised(screen);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint) << "frameless again after the minimise";
}

TEST_F(WindowManager, ANormalWindowComesBackWhereItWas)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000));
    window->setGeometry(100, 80, 1200, 700);
    ASSERT_TRUE(waitUntil([] { return xGeometry().size() == QSize(1200, 700); }, 10000))
        << xGeometry().width() << "x" << xGeometry().height();
    const QRect before = xGeometry();

    minimiseAndRestore();
    EXPECT_FALSE(netState(window->winId()).contains("_NET_WM_STATE_MAXIMIZED"));
    EXPECT_TRUE(waitUntil([&] { return xGeometry() == before; }, 10000))
        << xGeometry().x() << "," << xGeometry().y() << " " << xGeometry().width() << "x" << xGeometry().height();
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
}

// Bringing the window to the front (a second start of the program, the control server's
// "openLumiscopeAp") over another window: the window comes out in front, not staying on top,
// with the same X windows as before. The engine's preview sink draws into a window of its own
// inside the preview's; X windows made anew took that one with them (the preview went blank
// and the sink drew into a window that no longer existed).
TEST_F(WindowManager, BroughtToTheFrontWithTheWindowsThePreviewDrawsIn)
{
    window->setGeometry(100, 80, 1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000));
    const WId top = window->winId();
    const WId preview = ui->screenWidget->winId();
    const auto stacking = [] { return run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"}); };
    const auto hexId = [](WId id) { return QStringLiteral("0x%1").arg(id, 0, 16); };
    // Bottom to top; a window that is not a client is not listed.
    const auto above = [&](WId upper, WId lower) {
        const QString list = stacking();
        const int u = list.indexOf(hexId(upper));
        const int l = list.indexOf(hexId(lower));
        return u >= 0 && l >= 0 && u > l;
    };

    QWidget other;
    other.setGeometry(150, 120, 800, 500);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 20000));
    other.raise();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return above(other.winId(), top); }, 10000)) << stacking().toStdString();

    window->raiseToTop();
    EXPECT_EQ(window->winId(), top);
    EXPECT_EQ(ui->screenWidget->winId(), preview);
    EXPECT_TRUE(run(QStringLiteral("xwininfo"), {"-id", QString::number(preview)}).contains("IsViewable"))
        << "the preview's X window is gone";
    EXPECT_TRUE(waitUntil([&] { return above(top, other.winId()); }, 10000)) << stacking().toStdString();
    const Qt::WindowFlags frame = Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    for (const Qt::WindowFlags flags : {window->windowFlags(), window->windowHandle()->flags()}) {
        EXPECT_EQ(flags & frame, frame);
        EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    }
    EXPECT_FALSE(netState(top).contains("_NET_WM_STATE_ABOVE")) << netState(top).toStdString();

    // Minimised, it comes back (a second start is how a user asks for the window).
    QTest::mouseClick(ui->btnMinWIndow_MacOs, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return netState(top).contains("_NET_WM_STATE_HIDDEN"); }, 10000))
        << netState(top).toStdString();
    window->raiseToTop();
    EXPECT_TRUE(waitUntil([&] { return !netState(top).contains("_NET_WM_STATE_HIDDEN"); }, 10000))
        << netState(top).toStdString();
    EXPECT_TRUE(waitUntil([&] { return above(top, other.winId()); }, 10000)) << stacking().toStdString();
    EXPECT_EQ(window->winId(), top);
    EXPECT_EQ(ui->screenWidget->winId(), preview);

    // Hidden, it stays hidden.
    other.close();
    window->hide();
    window->raiseToTop();
    EXPECT_TRUE(window->isHidden());
}

} // namespace

int main(int argc, char** argv)
{
    Openbox windowManager;
    if (!windowManager.start()) {
        return 1;
    }
    openbox = &windowManager;
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    lumi::initUiResources();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    windowManager.stop();
    return result;
}
