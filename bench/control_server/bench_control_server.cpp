// How long a client of the control server waits for a cheap read while the GUI thread is busy:
//
//   ours   "getDeviceList", answered on the sockets' own thread
//   peer   "getProfileList", a read of the same size handed to the main thread and answered
//          there (as every request was while the sockets lived on the main thread)
//
// Both go through the same server, the same client and the same frames; they alternate, one
// request at a time, from a client on a thread of its own. Meanwhile the main thread is busy in
// bursts (a timer that keeps it for `stall` ms every `period` ms, as a panel's change that
// waits on the graph does), so a request that needs the main thread waits for the burst's end.
// A request leaves every 7 ms (or when the one before has its reply, if later), so the requests
// fall on every phase of the bursts. The first 50 requests of each kind are a warm-up and not
// counted.
//
// Usage: bench_control_server [requests of each kind, default 400] [stall ms, default 30]
//        [period ms, default 100]
// Prints for each kind the median, 99th percentile and range of the wait in ms, and the load
// average at the start and the end. Target: ours within 100 ms at the 99th percentile.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchEnvironment.h"
#include "MedianRange.h"
#include "websocketmanager.h"

namespace {

using lumi::benchenv::loadAverages;

// A client on its own thread: sends one request and waits (without the main thread) for its
// reply; the wait in ms, or a negative value when none came within 10 s.
class Prober {
public:
    explicit Prober(quint16 port)
    {
        m_thread.start();
        m_socket = new QWebSocket;
        m_socket->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_socket,
            [this, port] {
                QObject::connect(m_socket, &QWebSocket::connected, m_socket, [this] { signal([&] { m_connected = true; }); });
                QObject::connect(m_socket, &QWebSocket::textMessageReceived, m_socket,
                                 [this](const QString&) { signal([&] { ++m_replies; }); });
                m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
            },
            Qt::BlockingQueuedConnection);
    }
    ~Prober()
    {
        QMetaObject::invokeMethod(m_socket, [this] { delete m_socket; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool waitConnected()
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, std::chrono::seconds(10), [&] { return m_connected; });
    }
    double ask(const QString& type, int id)
    {
        const QString frame = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("request-type"), type},
                                                                          {QStringLiteral("message-id"), QString::number(id)}})
                                                    .toJson(QJsonDocument::Compact));
        std::unique_lock<std::mutex> locker(m_lock);
        const int before = m_replies;
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(m_socket, [this, frame] { m_socket->sendTextMessage(frame); }, Qt::QueuedConnection);
        if (!m_changed.wait_for(locker, std::chrono::seconds(10), [&] { return m_replies > before; })) {
            return -1;
        }
        return clock.nsecsElapsed() / 1e6;
    }

private:
    template <typename F>
    void signal(F change)
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            change();
        }
        m_changed.notify_all();
    }
    QThread m_thread;
    QWebSocket* m_socket = nullptr;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_connected = false;
    int m_replies = 0;
};

double percentile99(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(double(v.size()) * 0.99)));
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 400;
    const int stallMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 30;
    const int periodMs = argc > 3 ? std::max(stallMs + 1, std::atoi(argv[3])) : 100;
    constexpr int kWarmup = 50;
    constexpr int kPaceMs = 7; // prime to the bursts' period
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string loadBefore = loadAverages();

    WebsocketManager server(0);
    if (!server.isListening()) {
        std::fprintf(stderr, "the control server does not listen\n");
        return 1;
    }
    // Requests one after another, faster than a client's allowed rate: none is refused here.
    server.setRequestRateLimit(1000000, 1000000);
    // The busy main thread: kept for stallMs out of every periodMs.
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [stallMs] {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < stallMs) {
        }
    });
    busy.start(periodMs);

    std::vector<double> ours, peer;
    bool failed = false;
    QThread driver;
    QObject::connect(&driver, &QThread::started, [&] {
        Prober prober(server.serverPort());
        if (!prober.waitConnected()) {
            failed = true;
        }
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; !failed && i < count + kWarmup; ++i) {
            // Alternated, and the side that goes first swaps every round.
            const bool oursFirst = i % 2 == 0;
            for (int side = 0; side < 2 && !failed; ++side) {
                // One request every kPaceMs, so that the requests fall on every phase of the bursts.
                std::this_thread::sleep_until(next);
                next += std::chrono::milliseconds(kPaceMs);
                const bool isOurs = (side == 0) == oursFirst;
                const double ms = prober.ask(isOurs ? QStringLiteral("getDeviceList") : QStringLiteral("getProfileList"),
                                             2 * i + side + 1);
                failed = ms < 0;
                if (i >= kWarmup) {
                    (isOurs ? ours : peer).push_back(ms);
                }
            }
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    driver.start();
    app.exec();
    driver.quit();
    driver.wait();
    if (failed) {
        std::fprintf(stderr, "a request had no reply within 10 s\n");
        return 1;
    }
    const Stats o = statsOf(ours);
    const Stats p = statsOf(peer);
    std::printf("main thread busy %d ms of every %d ms; %d requests of each kind after %d of warm-up\n", stallMs,
                periodMs, count, kWarmup);
    std::printf("ours  getDeviceList  (sockets' thread): median %7.2f ms, 99th percentile %7.2f ms, range %.2f-%.2f ms\n",
                o.median, percentile99(ours), o.low, o.high);
    std::printf("peer  getProfileList (main thread):     median %7.2f ms, 99th percentile %7.2f ms, range %.2f-%.2f ms\n",
                p.median, percentile99(peer), p.low, p.high);
    std::printf("load average: %s at the start, %s at the end\n", loadBefore.c_str(), loadAverages().c_str());
    return 0;
}
