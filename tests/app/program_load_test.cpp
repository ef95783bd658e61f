// The program itself under load, driven as other programs and the user's hands drive it: its
// control server on a free port (LUMISCOPE_CONTROL_PORT=0, the port read from the log), test
// cameras plugged in and out through their watched file.
// - While one client floods mixed requests (layout switches and filter toggles among them),
//   another client's device list requests are each answered, in order, and quickly: the
//   switches work in the scene manager's thread, not on the GUI thread.
// - Soak: cycles of layout switches, effect toggles, a camera unplugged and plugged in again and
//   control requests; resident memory, threads and open files after the last cycle stay near
//   their values after the first cycles, and threads and files come back to their values of
//   before the cycles within a minute of rest.
// LUMI_SOAK_CYCLES, LUMI_SOAK_TOLERANCE and LUMI_SOAK_REST_TOLERANCE (percent) and
// LUMI_PROBE_BOUND_MS set the cycles (20 here: a cycle takes about 9 s on two busy cores) and bounds
// (scripts/soak.sh runs 300 cycles with the strict
// ones: 10 %, back to the values of before, 100 ms); the figures are printed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "ChildProcess.h"

namespace {

const QByteArray kCamA = "Load Cam A:046d:085e:YUY2/640x360@30\n";
const QByteArray kCamB = "Load Cam B:046d:0893:YUY2/640x360@30\n";

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Runs the event loop for up to `ms` milliseconds (sleeping while nothing happens).
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        runEvents(5);
    }
    return done();
}

// A client of the control server that collects the replies with their arrival times.
class Client {
public:
    explicit Client(quint16 port)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            m_replies << QJsonDocument::fromJson(text.toUtf8()).object();
            m_arrived << m_clock.nsecsElapsed();
        });
        m_clock.start();
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    bool waitConnected()
    {
        return waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 20000);
    }
    // Sends a request; returns the time it left (ns on the client's clock).
    qint64 post(const QString& type, QJsonObject inputs, int id)
    {
        inputs.insert(QStringLiteral("request-type"), type);
        inputs.insert(QStringLiteral("message-id"), QString::number(id));
        const qint64 sent = m_clock.nsecsElapsed();
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact)));
        return sent;
    }
    // Sends a request and waits for its reply (empty when none came within the time-out).
    QJsonObject request(const QString& type, QJsonObject inputs = {}, int timeoutMs = 60000)
    {
        const int before = m_replies.size();
        post(type, std::move(inputs), ++m_ownIds);
        if (!waitUntil([&] { return m_replies.size() > before; }, timeoutMs)) {
            return {};
        }
        return m_replies.at(before);
    }
    const QList<QJsonObject>& replies() const { return m_replies; }
    const QList<qint64>& arrived() const { return m_arrived; }

private:
    QWebSocket m_socket;
    QElapsedTimer m_clock;
    QList<QJsonObject> m_replies;
    QList<qint64> m_arrived;
    int m_ownIds = 100000;
};

// What /proc tells of a process.
struct Usage {
    qint64 rssKiB = 0;
    int threads = 0;
    int files = 0;
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2 && words.at(0) == "VmRSS:") {
                usage.rssKiB = words.at(1).toLongLong();
            } else if (words.size() >= 2 && words.at(0) == "Threads:") {
                usage.threads = words.at(1).toInt();
            }
        }
    }
    usage.files = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
    return usage;
}

void print(const char* what, const Usage& usage)
{
    std::printf("%-22s resident %7.1f MiB, threads %4d, open files %4d\n", what, usage.rssKiB / 1024.0, usage.threads,
                usage.files);
    std::fflush(stdout);
}

class LoadedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(runtimeDir()));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QDir().mkpath(logDir()));
        setCameras(kCamA + kCamB);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", logDir());
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("HOME", m_tmp.path() + "/home");
        env.insert("XDG_DATA_HOME", m_tmp.path() + "/home/.local/share");
        env.insert("XDG_CONFIG_HOME", m_tmp.path() + "/home/.config");
        env.remove("LUMISCOPE_TEST_CAMERAS");
        env.insert("LUMISCOPE_TEST_CAMERAS_FILE", camerasFile());
        env.insert("LUMISCOPE_SKIP_FIRST_USE_WIZARD", "1");
        env.insert("LUMISCOPE_CONTROL_PORT", "0");
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_program.setStandardErrorFile(stderrPath());
        m_program.start(QStringLiteral(LUMI_PROGRAM), QStringList());
        ASSERT_TRUE(m_program.waitForStarted(10000));
        ASSERT_TRUE(waitForLog(QStringLiteral("the graph runs"), 180000)) << tail();
        const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1 port (\\d+)")).match(log());
        ASSERT_TRUE(port.hasMatch()) << tail();
        m_port = quint16(port.captured(1).toUInt());
        ASSERT_NE(m_port, 42667) << "a test instance keeps off the port of a program started by hand";
    }
    void TearDown() override
    {
        if (HasFailure()) {
            // The program's log and home stay for a look at what went wrong.
            m_tmp.setAutoRemove(false);
            std::printf("the program's log and home are kept in %s\n", qPrintable(m_tmp.path()));
            std::fflush(stdout);
        }
        lumi::test::endProcess(m_program, 20000, 5000);
    }

    QString logDir() const { return m_tmp.path() + "/tmp"; }
    QString runtimeDir() const { return m_tmp.path() + "/runtime"; }
    QString camerasFile() const { return m_tmp.path() + "/cameras.txt"; }
    QString stderrPath() const { return m_tmp.path() + "/stderr.txt"; }
    void setCameras(const QByteArray& cameras)
    {
        QSaveFile file(camerasFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cameras);
        ASSERT_TRUE(file.commit());
    }
    QString log() const
    {
        const QStringList files = QDir(logDir()).entryList({"LumiscopeV4Log.g3log.*.log"}, QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            return QString();
        }
        QFile file(logDir() + "/" + files.last());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    std::string tail() const { return log().right(6000).toStdString(); }
    bool waitForLog(const QString& text, int ms)
    {
        return waitUntil([&] { return log().contains(text) || m_program.state() == QProcess::NotRunning; }, ms)
               && log().contains(text);
    }
    // The number of cameras the program lists.
    int listed(Client& client)
    {
        return client.request(QStringLiteral("getDeviceList")).value(QStringLiteral("devices")).toArray().size();
    }
    Usage usage() const { return usageOf(m_program.processId()); }

    QTemporaryDir m_tmp;
    QProcess m_program;
    quint16 m_port = 0;
};

TEST_F(LoadedProgram, AnotherClientsDeviceListIsAnsweredWhileOneClientFloodsSwitches)
{
    Client flooder(m_port);
    Client prober(m_port);
    ASSERT_TRUE(flooder.waitConnected());
    ASSERT_TRUE(prober.waitConnected());
    ASSERT_EQ(listed(prober), 2);

    // 400 requests within the request rate (so that every one is acted on): a layout switch in
    // every 10 and a filter toggle in every 5, the rest light reads.
    const int count = 400;
    int sent = 0;
    QElapsedTimer pace;
    pace.start();
    std::vector<qint64> probeSent;
    QElapsedTimer probeTimer;
    probeTimer.start();
    int probeId = 0;
    const int base = prober.replies().size(); // the replies before the flood
    int answered = 0;
    const auto flooding = [&] { return flooder.replies().size() < count; };
    QElapsedTimer deadline;
    deadline.start();
    while (flooding() && deadline.elapsed() < 240000) {
        while (sent < count && pace.elapsed() * 80 / 1000 >= sent) {
            ++sent;
            if (sent % 10 == 0) {
                flooder.post(QStringLiteral("setCurrentLayout"), {{QStringLiteral("index"), (sent / 10) % 3}}, sent);
            } else if (sent % 5 == 0) {
                flooder.post(QStringLiteral("setEnableFilters"), {{QStringLiteral("enable"), (sent / 5) % 2 == 1}}, sent);
            } else if (sent % 3 == 0) {
                flooder.post(QStringLiteral("getFiltersValue"), {}, sent);
            } else {
                flooder.post(QStringLiteral("getCurrentLayout"), {}, sent);
            }
        }
        // One device list request at a time, the next 20 ms after the last answer.
        if (prober.replies().size() - base != answered) {
            answered = prober.replies().size() - base;
            probeTimer.restart();
        }
        if (int(probeSent.size()) == answered && probeTimer.elapsed() >= 20) {
            probeSent.push_back(prober.post(QStringLiteral("getDeviceList"), {}, ++probeId));
        }
        runEvents(2);
    }
    ASSERT_TRUE(waitUntil([&] { return prober.replies().size() - base == int(probeSent.size()); }, 30000)) << tail();

    // The flooder: every request answered once, in its order, none refused for its rate.
    ASSERT_EQ(flooder.replies().size(), count) << tail();
    int switches = 0;
    for (int i = 0; i < count; ++i) {
        const QJsonObject& reply = flooder.replies().at(i);
        EXPECT_EQ(reply.value(QStringLiteral("message-id")).toInt(), i + 1);
        EXPECT_EQ(reply.value(QStringLiteral("status")).toString(), QStringLiteral("ok"))
            << i + 1 << " " << QJsonDocument(reply).toJson().toStdString();
        switches += (i + 1) % 10 == 0;
    }
    EXPECT_EQ(switches, count / 10);

    // The prober: each answered in order with both cameras.
    ASSERT_GE(probeSent.size(), 20u) << "the flood lasted long enough to probe it";
    std::vector<double> waits;
    for (int i = 0; i < int(probeSent.size()); ++i) {
        const QJsonObject& reply = prober.replies().at(base + i);
        EXPECT_EQ(reply.value(QStringLiteral("message-id")).toInt(), i + 1);
        EXPECT_EQ(reply.value(QStringLiteral("devices")).toArray().size(), 2);
        waits.push_back((prober.arrived().at(base + i) - probeSent.at(size_t(i))) / 1e6);
    }
    std::sort(waits.begin(), waits.end());
    const double p50 = waits.at(waits.size() / 2);
    const double p99 = waits.at(std::min(waits.size() - 1, size_t(double(waits.size()) * 0.99)));
    std::printf("device list during the flood: %zu answers, median %.1f ms, 99th percentile %.1f ms, longest %.1f ms "
                "(%d layout switches, %d filter toggles)\n",
                waits.size(), p50, p99, waits.back(), count / 10, count / 10);
    std::fflush(stdout);
    RecordProperty("probe_p99_ms", int(p99));

    // Nothing reached standard error that the log does not hold: the engine's start-up line,
    // the camera control's complaints about the test cameras and the lines of before the file
    // opened are all in it.
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("VexaMedora: v"))) << "the engine's start-up line";
    QFile errors(stderrPath());
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(errors.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        EXPECT_TRUE(text.contains(line.trimmed())) << "on standard error only: " << line.toStdString();
    }
    // The GUI thread never runs a switch: the answers come within a bound far below one switch
    // (hundreds of ms to seconds). The strict figure, 100 ms, is the soak script's bound.
    EXPECT_LT(p99, envInt("LUMI_PROBE_BOUND_MS", 2000));
}

TEST_F(LoadedProgram, SoakKeepsMemoryThreadsAndFilesFlat)
{
    const int cycles = envInt("LUMI_SOAK_CYCLES", 20);
    const int warmup = std::min(30, cycles / 2);
    const double tolerance = envInt("LUMI_SOAK_TOLERANCE", 40) / 100.0;
    const double restTolerance = envInt("LUMI_SOAK_REST_TOLERANCE", 60) / 100.0;
    Client client(m_port);
    ASSERT_TRUE(client.waitConnected());
    ASSERT_EQ(listed(client), 2);

    const Usage before = usage();
    print("before the cycles", before);
    Usage reference;
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const QString step = QStringLiteral("cycle %1: ").arg(cycle);
        EXPECT_EQ(client.request(QStringLiteral("setCurrentLayout"), {{QStringLiteral("index"), cycle % 3}})
                      .value(QStringLiteral("status")).toString(), QStringLiteral("ok")) << step.toStdString() << tail();
        EXPECT_EQ(client.request(QStringLiteral("setEnableFilters"), {{QStringLiteral("enable"), cycle % 2 == 1}})
                      .value(QStringLiteral("status")).toString(), QStringLiteral("ok")) << step.toStdString();
        client.request(QStringLiteral("setEnableFaceEffect"), {{QStringLiteral("enable"), cycle % 2 == 1}});
        EXPECT_EQ(client.request(QStringLiteral("getCurrentLayout")).value(QStringLiteral("index")).toInt(), cycle % 3);
        client.request(QStringLiteral("getCurrentLayoutDeviceList"));
        client.request(QStringLiteral("isLumiscopeGraphRunning"));

        // The second camera unplugged and plugged in again.
        setCameras(kCamA);
        ASSERT_TRUE(waitUntil([&] { return listed(client) == 1; }, 30000)) << step.toStdString() << tail();
        setCameras(kCamA + kCamB);
        ASSERT_TRUE(waitUntil([&] { return listed(client) == 2; }, 30000)) << step.toStdString() << tail();
        ASSERT_EQ(m_program.state(), QProcess::Running);

        if (cycle % 30 == 0 && cycle != warmup && cycle != cycles) {
            print(QStringLiteral("after cycle %1").arg(cycle).toUtf8().constData(), usage());
        }
        if (cycle == warmup) {
            // Settled: the graph runs again with both cameras.
            ASSERT_TRUE(waitUntil([&] { return client.request(QStringLiteral("isLumiscopeGraphRunning"))
                                                   .value(QStringLiteral("running")).toBool(); }, 60000));
            reference = usage();
            print(QStringLiteral("after cycle %1").arg(cycle).toUtf8().constData(), reference);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return client.request(QStringLiteral("isLumiscopeGraphRunning"))
                                           .value(QStringLiteral("running")).toBool(); }, 60000));
    const Usage last = usage();
    print(QStringLiteral("after cycle %1").arg(cycles).toUtf8().constData(), last);
    std::printf("%d cycles in %.0f s\n", cycles, clock.elapsed() / 1000.0);
    std::fflush(stdout);

    const auto within = [tolerance](double value, double base) { return value <= base * (1.0 + tolerance) + 2; };
    EXPECT_TRUE(within(last.rssKiB, reference.rssKiB)) << last.rssKiB << " KiB against " << reference.rssKiB;
    EXPECT_TRUE(within(last.threads, reference.threads)) << last.threads << " threads against " << reference.threads;
    EXPECT_TRUE(within(last.files, reference.files)) << last.files << " files against " << reference.files;

    // At rest, threads and files come back to their values of before the cycles.
    Usage rested;
    QElapsedTimer rest;
    rest.start();
    const bool back = waitUntil([&] {
        rested = usage();
        return rested.threads <= before.threads * (1.0 + restTolerance)
               && rested.files <= before.files * (1.0 + restTolerance);
    }, 60000);
    print(QStringLiteral("after %1 s of rest").arg(rest.elapsed() / 1000).toUtf8().constData(), rested);
    EXPECT_TRUE(back) << "threads " << rested.threads << " (before " << before.threads << "), files " << rested.files
                      << " (before " << before.files << ")";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
