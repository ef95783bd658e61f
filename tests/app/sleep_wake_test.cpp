// Sleep and wake-up from logind over a real D-Bus: a private bus daemon stands in for the
// system bus, python3-dbusmock's logind template for logind. PrepareForSleep(true) stops the
// main window's graph; PrepareForSleep(false) brings systemWakeup 3 s later and the graph's
// new start 3 s after that.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "LumiscopeV4.h"
#include "RecordingPreviewGraph.h"
#include "SystemStateMonitor.h"

namespace {

using lumi::test::waitUntil;

// The private bus and the mock, started before anything in the process touches the system bus.
struct MockLogind {
    // The destructor body stops both processes before any member goes, and dir, declared first, is
    // destroyed last. The folder with the configuration and the socket therefore outlives the
    // daemon that uses it.
    QTemporaryDir dir;
    QProcess bus;
    QProcess logind;
    QString address;

    // Brings up the bus, then the mock on it, and gives false at the first step that fails. This
    // has to be the first use of the system bus in the process: Qt keeps the connection from the
    // first systemBus() call, so a later change of address would have no effect.
    bool start()
    {
        const QString config = dir.path() + "/bus.conf";
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type>"
                   "<listen>unix:path=" + QFile::encodeName(dir.path()) + "/system_bus_socket</listen>"
                   "<auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        // --nofork keeps the daemon as the direct child that the destructor can terminate.
        // --print-address=1 sends its address to standard output, where the readLine() below picks
        // it up.
        bus.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (!bus.waitForStarted(10000) || !bus.waitForReadyRead(10000)) {
            return false;
        }
        address = QString::fromLatin1(bus.readLine()).trimmed();
        // Set before the mock is started, because the child inherits this environment and its
        // --system option must lead to the private bus as well.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toLatin1());
        logind.setProcessChannelMode(QProcess::ForwardedChannels);
        logind.start("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", "logind"});
        if (!logind.waitForStarted(10000)) {
            return false;
        }
        // A started Python process has not yet claimed its bus name, so the name itself is polled
        // for. isConnected() comes first so that interface() is not used on a failed connection.
        return waitUntil(
            [] {
                return QDBusConnection::systemBus().isConnected() &&
                       QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.login1");
            },
            30000);
    }

    // Stops the mock before the bus it is connected to. Each gets 5 s to end after terminate()
    // before it is killed; one that never started is skipped.
    ~MockLogind()
    {
        for (QProcess* p : {&logind, &bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    // True means that the mock has answered the call, not that the monitor has already handled the
    // signal. Callers therefore wait for the effect afterwards.
    bool prepareForSleep(bool start)
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                           "org.freedesktop.DBus.Mock", "EmitSignal");
        // EmitSignal takes interface, signal name, signature and argument list; the list holds one
        // boolean, matching the signature "b".
        call << QString("org.freedesktop.login1.Manager") << QString("PrepareForSleep") << QString("b")
             << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(start))});
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

MockLogind* g_logind = nullptr;

TEST(SleepWake, PrepareForSleepStopsThenRestartsTheGraph)
{
    ASSERT_NE(g_logind, nullptr);
    lumi::test::RecordingPreviewGraph graph;
    PreviewGraph::setInstance(&graph);
    SystemStateMonitor* monitor = SystemStateMonitor::singleton();
    ASSERT_TRUE(monitor->isConnected());
    // Both spies are attached before the first signal is emitted, so the counts below cover the
    // whole test.
    QSignalSpy suspend(monitor, &SystemStateMonitor::systemSuspend);
    QSignalSpy wakeup(monitor, &SystemStateMonitor::systemWakeup);

    {
        LumiscopeV4 window;
        window.show();
        window.m_bStartupDone = true;
        window.initGraph();
        ASSERT_EQ(graph.calls, QStringList({"createVirtualDevice", "startGraph"}));

        ASSERT_TRUE(g_logind->prepareForSleep(true));
        ASSERT_TRUE(waitUntil([&] { return graph.count("stopGraph") == 1; }, 10000));
        EXPECT_EQ(suspend.count(), 1);
        EXPECT_FALSE(graph.isGraphRunning());

        // Read before the signal goes out, so the span contains both 3 s delays. The bound of 5500
        // ms leaves 500 ms below the nominal 6000 for timers that fire a little early.
        const qint64 woke = graph.now();
        ASSERT_TRUE(g_logind->prepareForSleep(false));
        ASSERT_TRUE(waitUntil([&] { return graph.count("startGraph") == 2; }, 30000));
        EXPECT_EQ(wakeup.count(), 1);
        EXPECT_EQ(graph.calls, QStringList({"createVirtualDevice", "startGraph", "stopGraph", "startGraph"}));
        // 3 s to the wake-up notice, 3 s more to the start (lower bound only).
        EXPECT_GE(graph.timeOf("startGraph") - woke, 5500);
        EXPECT_EQ(graph.m_preview, window.getScreenWidget());

        // A wake-up without capture devices schedules no start.
        graph.m_haveDevices = false;
        // Stopped by hand, so that a missing start cannot be explained by a graph that is still
        // running.
        graph.stopGraph();
        ASSERT_TRUE(g_logind->prepareForSleep(false));
        ASSERT_TRUE(waitUntil([&] { return wakeup.count() == 2; }, 30000));
        // The predicate is never true: this merely keeps waiting for 3.5 s, longer than the 3 s
        // between wake-up notice and start, so a scheduled start would show in the count.
        waitUntil([] { return false; }, 3500);
        EXPECT_EQ(graph.count("startGraph"), 2);
    }
    PreviewGraph::setInstance(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared after app, and so destroyed before it: the processes are stopped while the
    // application object still exists.
    MockLogind logind;
    ::testing::InitGoogleTest(&argc, argv);
    if (!logind.start()) {
        fprintf(stderr, "the private bus or the logind mock did not start\n");
        return 1;
    }
    g_logind = &logind;
    return RUN_ALL_TESTS();
}
