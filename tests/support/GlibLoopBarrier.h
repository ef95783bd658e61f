// Waits until the engine's GLib loop (the default main context, which its loop thread runs)
// has dealt with everything ready on it: bus watches with messages queued, idle work and
// invocations. Used where a test checks that something did NOT happen, instead of sleeping.
#pragma once

#include <QSemaphore>
#include <glib.h>
#include <memory>

#include "TestTimeScale.h"

namespace lumi::test {

// True once an idle source of the lowest priority, attached now, has run: the loop dispatches
// it only when nothing of a higher priority is ready, so whatever was ready before it (and any
// idle work or bus message that work queued in turn) has been handled. False after the
// time-out (stretched for slow builds).
inline bool engineLoopDrained(int timeoutMs = 30000)
{
    auto done = std::make_shared<QSemaphore>();
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_LOW);
    g_source_set_callback(
        source,
        [](gpointer d) -> gboolean {
            (*static_cast<std::shared_ptr<QSemaphore>*>(d))->release();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<QSemaphore>(done), [](gpointer d) { delete static_cast<std::shared_ptr<QSemaphore>*>(d); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
    return done->tryAcquire(1, scaledMs(timeoutMs));
}

} // namespace lumi::test
