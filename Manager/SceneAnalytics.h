// How the scene manager's files hand an event to the analytics facade: on the main thread
// (queued, never waited for). The facade's sender does its network access on the thread it
// was made on, and the scene manager calls from ring threads, the relay's thread and the
// device watcher, which has no event loop.
#pragma once

#include <QCoreApplication>
#include <QThread>

#include <functional>

#include "LumiscopeGa.h"

namespace scene_analytics {

inline void send(std::function<void(LumiscopeGa*)> event)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() == QThread::currentThread()) {
        event(LumiscopeGa::singleton());
        return;
    }
    QMetaObject::invokeMethod(app, [event] { event(LumiscopeGa::singleton()); }, Qt::QueuedConnection);
}

} // namespace scene_analytics
