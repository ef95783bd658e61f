#include "AppMain.h"

#include "AppTranslator.h"

#include "AppIdentity.h"
#include "AppLog.h"
#include "GlobalSettingController.h"
#include "LogManager.h"
#include "LumiscopeGa.h"
#include "NameSocketServer.h"
#include "PlatformInfoCollector.h"
#include "PreviewGraph.h"
#include "SessionBus.h"
#include "SettingsFileWriter.h"
#include "SingleInstance.h"
#include "StartupPolicy.h"
#include "TerminationSignals.h"
#include "SystemInfo4Macos.h"
#include "TrayIconController.h"
#ifdef LUMI_APP_SCENE_MANAGER
#include "SceneManagerShellCalls.h"
#include "VirtualCameraEventHandler.h"
#endif
#include "VexaGstStreamCore.h"
#ifdef LUMI_APP_REMOTE_CONTROL
#include "LumiscopeV4.h"
#include "websocketmanager.h"
#endif

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QLocalSocket>
#include <QPointer>
#include <QSystemSemaphore>
#include <QTimer>

#include <future>

// The compiled-in icon and font live in a static library: their registration must be asked for.
static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace lumi::app {
namespace {

void initLanguage()
{
    LOG(INFO) << "initLanguage +";
    QString language = GlobalSettingController::singleton()->getAppLanguage();
    language = StartupPolicy::resolveLanguage(language, QLocale::system().name());
    LOG(INFO) << "[initLanguage] strLastLanguage = " << language;
    QString analyticsLanguage = language;
    analyticsLanguage.replace(QLatin1Char('_'), QLatin1Char('-'));
    LumiscopeGa::singleton()->updateLanguage(analyticsLanguage);
    GlobalSettingController::singleton()->setAppLanguage(language);
    applyLanguage(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"), language);

    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::PreferAntialias);
    LOG(INFO) << "[initLanguage] setStyleStrategy";
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/Resource/NotoSansRegular.otf")) < 0) {
        LOG(WARNING) << "the font :/Resource/NotoSansRegular.otf cannot be registered";
    }
    font.setFamily(QStringLiteral("Noto Sans"));
    font.setPointSizeF(13.0);
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Arial")});
    QApplication::setFont(font);
    LOG(INFO) << "initLanguage -";
}

} // namespace

int run(int argc, char** argv)
{
    // Nothing reaches standard error that does not reach the log file too.
    LogManager::routeMessagesToLog();
    LOG(INFO) << "+";
    // Step 2: the single-instance gate. The semaphore makes "probe, then listen" one step as
    // seen from other starts.
    QSystemSemaphore semaphore(SingleInstance::semaphoreKey(), 1, QSystemSemaphore::Open);
    semaphore.acquire();
    const QString serverName = SingleInstance::serverName();
    if (SingleInstance::handOverToRunningInstance(serverName)) {
        semaphore.release();
        LOG(INFO) << "-";
        return 0;
    }

    // The clock probe measures for a tenth of a second; it runs while the engine starts.
    std::future<double> clockProbe = std::async(std::launch::async, [] { return PlatformInfoCollector().getCpuClockSpeed(); });

    // Outside a desktop session nothing may start a session bus of its own and wait for it
    // (the window's accessibility bridge did, holding the first preview picture back).
    lumi::disableSessionBusAutolaunch();
    // Qt must leave GLib's default context to the engine's own GLib thread.
    qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    initAppResources();
    // A termination signal ends the program like the tray's Close (without recording that the
    // user closed it). One that comes while start-up still runs (a modal first-use wizard, say)
    // ends the program once start-up is over.
    bool terminationRequested = false;
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &application,
                     [&terminationRequested] {
                         terminationRequested = true;
                         TrayIconController::singleton()->quitApplication();
                     });
    qputenv("QT_MAC_WANTS_LAYER", "1");

    if (canAccessVideoDevice() == SystemInfo4Macos::NotSupported) {
        qInfo("not support the canAccessVideoDevice api");
    }
    if (canAccessAudioDevice() == SystemInfo4Macos::NotSupported) {
        qInfo("not support the canAccessAudioDevice api");
    }

    const QString applicationDir = QCoreApplication::applicationDirPath();
    StartupPolicy::prepareEngineEnvironment(applicationDir);

    LOG(INFO) << "before VexaGstStreamCore init";
    VexaGstStreamCore::init(static_cast<LOG_LEVEL>(-1), LOG_TYPE_QUEUE);
    LOG(INFO) << "after VexaGstStreamCore init";

#ifdef LUMI_APP_SCENE_MANAGER
    VirtualCameraEventHandler::singleton();
    LOG(INFO) << "init VirtualCameraEventHandler";
    // The window's zoom row and the preview's dragging reach the scene manager.
    static SceneManagerShellCalls shellCalls;
    SceneShellCalls::setInstance(&shellCalls);
#endif

    LogManager logManager;

    LOG(INFO) << "filePath = " << applicationDir;
    const QString version = StartupPolicy::readVersion(applicationDir);
    LOG(INFO) << "read version = " << version;
    QCoreApplication::setApplicationVersion(version);
    lumi::applyApplicationIdentity();
    LumiscopeGa::singleton()->updateApplicationVersion(StartupPolicy::analyticsVersion(version));

    initLanguage();

    PlatformInfoCollector probes;
    const int cores = probes.getCpuCoreNumber();
    const double clock = clockProbe.get();
    const double memory = probes.GetMemorySize();
    const bool lowSpec = StartupPolicy::isLowSpecification(cores, clock, memory);
    GlobalSettingController::singleton()->bIsNeedDowngradeDefault = lowSpec;
    qInfo() << "main" << "[CPU][Cores]" << cores;
    qInfo() << "main" << "[CPU][nCpuClockSpeed]" << clock;
    qInfo() << "main" << "[CPU][nMemorySize]" << memory;
    qInfo() << "main" << "bIsNeedDowngradeDefault = " << (lowSpec ? "true" : "false");

    TrayIconController* tray = TrayIconController::singleton();
    if (!(argc >= 2 && qstrcmp(argv[1], "CloseMainWindow") == 0)) {
        tray->showMainWindow();
    }

#ifdef LUMI_APP_REMOTE_CONTROL
    // The local control server: other programs of this machine drive the window and the
    // selected source through it (loopback only).
    WebsocketManager* remote = WebsocketManager::singleton();
    if (LumiscopeV4* window = tray->mainWindow()) {
        QObject::connect(remote, SIGNAL(zoomValueChange(int)), window, SLOT(onZoomValueChanged(int)));
        WebsocketManager::ShellCalls shell;
        shell.showMainWindow = [] { TrayIconController::singleton()->showMainWindow(); };
        shell.raiseToTop = [window] { window->raiseToTop(); };
        shell.closeMainWindow = [window] { window->close(); };
        shell.updateZoomSliderPos = [window] { window->updateZoomSliderPos(); };
        shell.snapShot = [window] { window->snapShot(); };
        shell.swapSource = [window] { window->swapSource(); };
        remote->setShellCalls(shell);
    }
    LOG(INFO) << "WebsocketManager " << (remote->isListening() ? "listens on 127.0.0.1:" : "does not listen, port ")
              << remote->serverPort();
#else
    LOG(INFO) << "WebsocketManager: not built yet, no control server";
#endif

    LOG(INFO) << "NameSocketServer +";
    auto* server = new NameSocketServer(serverName); // lives until the process ends
    QObject::connect(
        server, &NameSocketServer::CommandToOpenAp, server,
        [server](QLocalSocket* client) {
            LOG(INFO) << "CommandToOpenAp +";
            // Showing the window may wait on the user (the first-use wizard runs modally) while
            // the later start, which waits 3000 ms for the answer, goes away and its socket is
            // freed. So the window is shown once the socket's read notification has returned,
            // and the answer goes only to a socket that still exists.
            const QPointer<QLocalSocket> socket(client);
            QTimer::singleShot(0, server, [socket] {
                TrayIconController::singleton()->showMainWindow();
                if (socket && socket->state() == QLocalSocket::ConnectedState) {
                    socket->write("OK", 2);
                }
                LOG(INFO) << "CommandToOpenAp -";
            });
        },
        Qt::DirectConnection);
    LOG(INFO) << "NameSocketServer -";

    semaphore.release();
    LOG(INFO) << "deleteLater socket";

    int result = 0;
    if (terminationRequested) {
        LOG(INFO) << "ended by a signal during start-up";
    } else {
        result = QApplication::exec();
    }
    endRun();
    LOG(INFO) << "-";
    return result;
}

void endRun()
{
#ifdef LUMI_APP_SCENE_MANAGER
    // No client command may start a graph again once the program ends.
    VirtualCameraEventHandler::singleton()->disConnectSignals();
#endif
    // The graph stops before the engine's threads are torn down with the process.
    PreviewGraph::instance()->stopGraph();
    // The settings changed last (the graph's end included) are on disk before the program ends.
    if (!lumi::flushSettingsWrites()) {
        LOG(WARNING) << "the last settings could not be written";
    }
}

} // namespace lumi::app
