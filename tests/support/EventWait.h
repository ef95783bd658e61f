// Waiting with the calling thread's Qt events served: what other threads queue to this one (a
// graph's reports, a server's replies, a device notification) arrives while the test waits.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace lumi::test {

// One round of such a wait: the events are served for at most `sliceMs`, then the thread
// pauses `pauseMs` before the condition is asked again.
struct EventRounds {
    int sliceMs = 10;
    int pauseMs = 5;
};

// Serves events until `done` holds or `timeoutMs` have passed; false on time-out.
inline bool waitEvents(const std::function<bool()>& done, int timeoutMs, EventRounds rounds = {})
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, rounds.sliceMs);
        QThread::msleep(rounds.pauseMs);
    }
    return true;
}

// Serves events for `milliseconds` (to see that something does not happen).
inline void serveEvents(int milliseconds, EventRounds rounds = {})
{
    waitEvents([] { return false; }, milliseconds, rounds);
}

} // namespace lumi::test
