// Helpers shared by the application tests.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace lumi::test {

// Runs the event loop until `done` holds or `ms` milliseconds have passed; returns `done`.
inline bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Calls trigger(), which runs `dialog` modally, and act() from inside that modal loop once the
// dialog shows. A dialog still open 10 s later is rejected so that a failing test cannot hang.
inline void whileModal(QDialog* dialog, const std::function<void()>& act, const std::function<void()>& trigger)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!acted && dialog->isVisible()) {
            acted = true;
            act();
        }
    });
    poll.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [dialog] { dialog->reject(); });
    guard.start(10000);
    trigger();
}

} // namespace lumi::test
