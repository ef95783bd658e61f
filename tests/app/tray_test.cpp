// The tray controller on the offscreen platform with a recording graph driver: first-show
// sizing, the show procedure with and without the camera permission, the tray-close state
// reported once to analytics (loopback collector), and the close entry.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>

#include "AnalyticsConsent.h"
#include "AppIdentity.h"
#include "AppTranslator.h"
#include "AppTestSupport.h"
#include "MessageDialog.h"
#include "GlobalSettingController.h"
#include "LoopbackHttpServer.h"
#include "LumiscopeV4.h"
#include "RecordingPreviewGraph.h"
#include "SystemInfo4Macos.h"
#include "TrayIconController.h"

namespace {

using lumi::test::waitUntil;

TEST(TrayGeometry, FirstShowSizeFollowsTheScreen)
{
    struct Case {
        int w, h;
        double dpi;
        QRect expected;
    } cases[] = {
        {2880, 1620, 96, QRect(638, 358, 1604, 904)},
        {1920, 1080, 96, QRect(277, 156, 1366, 768)},
        {1440, 810, 96, QRect()},            // left as it is
        {1440, 810, 144, QRect(37, 21, 1366, 768)}, // 2160x1215 logical: the middle size, off-centre
        {2560, 1440, 96, QRect(597, 336, 1366, 768)}, // not above 2560x1440
        {1920, 1079, 96, QRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrayIconController::firstShowGeometry(c.w, c.h, c.dpi), c.expected) << c.w << "x" << c.h << " @" << c.dpi;
    }
}

// One controller per process: the cases run in order on it.
TEST(Tray, ShowCloseAndTheCloseStateReport)
{
    lumi::test::LoopbackHttpServer collector;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    lumi::test::writeAnalyticsConsent(data, collector.url(), QStringLiteral("UA-12345678-90"));
    GlobalSettingController::singleton()->setTrayIconCloseState(1);

    std::atomic<int> camera{SystemInfo4Macos::Authorized};
    SystemInfo4Macos::setVideoAccessOverride([&] { return camera.load(); });
    lumi::test::RecordingPreviewGraph graph;
    PreviewGraph::setInstance(&graph);

    TrayIconController* tray = TrayIconController::singleton();
    LumiscopeV4* window = tray->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LumiscopeV4::singleton(), window);
    EXPECT_EQ(tray->trayIcon()->toolTip(), "Tessaline Lumiscope 4");
    EXPECT_FALSE(tray->trayIcon()->icon().isNull());
    EXPECT_EQ(tray->openAction()->text(), "&Enable");
    EXPECT_EQ(tray->closeAction()->text(), "&Close");
    // A language change re-translates the menu (German has its own words for both entries).
    const QString resources = qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources");
    lumi::app::applyLanguage(resources, QStringLiteral("de_DE"));
    // The change reaches the widgets as posted events.
    EXPECT_TRUE(waitUntil([&] { return tray->openAction()->text() != "&Enable"; }, 10000));
    EXPECT_EQ(tray->openAction()->text(), QString::fromUtf8("&Aktivieren"));
    EXPECT_EQ(tray->closeAction()->text(), QString::fromUtf8("&Schlie\u00dfen"));
    lumi::app::applyLanguage(resources, QStringLiteral("en_US"));
    EXPECT_TRUE(waitUntil([&] { return tray->openAction()->text() == "&Enable"; }, 10000));
    EXPECT_EQ(tray->closeAction()->text(), "&Close");
    EXPECT_EQ(graph.calls, QStringList({"createVirtualDevice"}));

    // Closed from the tray last time: reported once, then forgotten.
    EXPECT_EQ(GlobalSettingController::singleton()->getTrayIconCloseState(), 0);
    // (The settings pages report their stored choices as the side bar builds them.)
    auto trayCloseHits = [&] {
        int n = 0;
        for (const auto& request : collector.requests()) {
            const QUrlQuery hit(QString::fromLatin1(request.body));
            n += hit.queryItemValue("ea") == "BtnClickEvent" && hit.queryItemValue("el") == "TrayIcon_Close";
        }
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return trayCloseHits() >= 1; }, 20000));
    EXPECT_EQ(trayCloseHits(), 1);

    // Camera allowed: shown and the graph started on the preview.
    tray->showMainWindow();
    EXPECT_FALSE(window->isHide());
    EXPECT_TRUE(window->isInitUi());
    EXPECT_TRUE(window->m_bStartupDone);
    EXPECT_EQ(graph.count("startGraph"), 1);
    EXPECT_EQ(graph.m_preview, window->getScreenWidget());

    // A second request only brings the visible window forward.
    tray->showMainWindow();
    EXPECT_EQ(graph.count("startGraph"), 1);

    // Closing the window hides it and stops the graph; the next show starts it again.
    window->close();
    EXPECT_TRUE(window->isHide());
    EXPECT_EQ(graph.count("stopGraph"), 1);

    // Camera refused: the privacy dialog waits until the permission arrives.
    camera = SystemInfo4Macos::Denied;
    QTimer::singleShot(1500, [&] { camera = SystemInfo4Macos::Authorized; });
    tray->showMainWindow();
    EXPECT_FALSE(window->isHide());
    EXPECT_EQ(graph.count("startGraph"), 2);
    EXPECT_EQ(graph.count("rescanDevices"), 1);
    EXPECT_FALSE(tray->isIniting());

    // Refused and the dialog closed by the user: the window stays hidden, no graph.
    window->close();
    camera = SystemInfo4Macos::Denied;
    QTimer::singleShot(300, [&] { window->m_pMsgPrivacy->onCloseDialog(); });
    tray->showMainWindow();
    EXPECT_TRUE(window->isHide());
    EXPECT_EQ(graph.count("startGraph"), 2);

    // The close entry stores the state and ends the event loop.
    camera = SystemInfo4Macos::Authorized;
    bool quit = false;
    QTimer::singleShot(0, tray, [&] { tray->closeAction()->trigger(); });
    QTimer::singleShot(20000, [&] { QCoreApplication::exit(1); });
    quit = QApplication::exec() == 0;
    EXPECT_TRUE(quit);
    EXPECT_EQ(GlobalSettingController::singleton()->getTrayIconCloseState(), 1);
    SystemInfo4Macos::setVideoAccessOverride({});
}

} // namespace

int main(int argc, char** argv)
{
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    qunsetenv("HTTP_PROXY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
