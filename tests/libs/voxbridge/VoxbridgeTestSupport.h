// Shared pieces of the libvoxbridge tests: waiting with the Qt event loop running (the main
// queue of the device notifications), and the fake audio service of the whole program.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "FakeAudioBackend.h"

namespace lumi::test {

// Runs the main queue until `done` or `timeoutMs`; true when done.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs the main queue for `ms` (to see that nothing more arrives).
inline void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace lumi::test
