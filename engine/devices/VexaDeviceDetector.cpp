#include "VexaDeviceDetector.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <gst/gst.h>

#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "DeviceDetector";

struct ObserverState {
    // Guards the callbacks and the threads running one. A callback runs without it; changing
    // the callbacks waits until those running on other threads have returned (one that changes
    // them itself, on its own thread, does not wait for itself).
    QMutex callbackMutex;
    QWaitCondition callbackEnded;
    QList<Qt::HANDLE> callbackThreads;
    VexaDeviceDetector::Callback added = nullptr;
    VexaDeviceDetector::Callback removed = nullptr;
    void* context = nullptr;

    QMutex watcherMutex;
    GstDeviceMonitor* watcher = nullptr;
    guint watchId = 0;
    // A rescan of each kind waiting on the main thread: later notifications join it.
    // Posting happens under pendingMutex and only while `posting`: stopping the watch waits
    // for a post in progress, so none reaches an application that is being torn down.
    QMutex pendingMutex;
    std::atomic<bool> hadApplication{false};
    bool posting = false;
    bool addedPending = false;
    bool removedPending = false;
};

ObserverState& state()
{
    static ObserverState s;
    return s;
}

void runCallback(bool added)
{
    ObserverState& s = state();
    {
        QMutexLocker pendingLock(&s.pendingMutex);
        (added ? s.addedPending : s.removedPending) = false;
    }
    QMutexLocker lock(&s.callbackMutex);
    const VexaDeviceDetector::Callback callback = added ? s.added : s.removed;
    if (!callback) {
        return;
    }
    void* const context = s.context;
    const Qt::HANDLE self = QThread::currentThreadId();
    s.callbackThreads.append(self);
    lock.unlock();
    callback(context);
    lock.relock();
    s.callbackThreads.removeOne(self);
    s.callbackEnded.wakeAll();
}

// Waits, callbackMutex held, until no other thread runs a callback.
void waitForOtherCallbacksLocked()
{
    ObserverState& s = state();
    const Qt::HANDLE self = QThread::currentThreadId();
    while (std::any_of(s.callbackThreads.begin(), s.callbackThreads.end(),
                       [self](Qt::HANDLE thread) { return thread != self; })) {
        s.callbackEnded.wait(&s.callbackMutex);
    }
}

void notify(bool added)
{
    ObserverState& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // A program without a Qt application rescans on the GLib thread; once the
        // application has gone the process is ending and nothing is rescanned.
        if (!s.hadApplication.load()) {
            runCallback(added);
        }
        return;
    }
    s.hadApplication = true;
    QMutexLocker lock(&s.pendingMutex);
    bool& pending = added ? s.addedPending : s.removedPending;
    if (!s.posting || pending) {
        return;
    }
    pending = true;
    QMetaObject::invokeMethod(app, [added] { runCallback(added); }, Qt::QueuedConnection);
}

gboolean onWatcherMessage(GstBus*, GstMessage* message, gpointer)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED:
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "device connected");
        notify(true);
        break;
    case GST_MESSAGE_DEVICE_REMOVED:
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "device disconnected");
        notify(false);
        break;
    default:
        break;
    }
    return G_SOURCE_CONTINUE;
}

// watcherMutex held.
void stopLocked()
{
    ObserverState& s = state();
    if (!s.watcher) {
        return;
    }
    GSource* source = g_main_context_find_source_by_id(nullptr, s.watchId);
    if (source) {
        g_source_destroy(source);
    }
    s.watchId = 0;
    {
        // A message being handled right now may still be posting.
        QMutexLocker lock(&s.pendingMutex);
        s.posting = false;
    }
    gst_device_monitor_stop(s.watcher);
    gst_object_unref(s.watcher);
    s.watcher = nullptr;
}
} // namespace

void VexaDeviceDetector::initDeviceHotPlug(Callback added, Callback removed, void* context)
{
    ObserverState& s = state();
    {
        QMutexLocker lock(&s.callbackMutex);
        waitForOtherCallbacksLocked();
        s.added = added;
        s.removed = removed;
        s.context = context;
    }
}

bool VexaDeviceDetector::watch(GstDeviceMonitor* monitor)
{
    ObserverState& s = state();
    QMutexLocker lock(&s.watcherMutex);
    if (s.watcher == monitor) {
        return true;
    }
    stopLocked();
    if (QCoreApplication::instance()) {
        s.hadApplication = true;
    }
    if (!gst_device_monitor_start(monitor)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to watch devices");
        return false;
    }
    s.watcher = GST_DEVICE_MONITOR(gst_object_ref(monitor));
    {
        QMutexLocker pendingLock(&s.pendingMutex);
        s.posting = true;
        s.addedPending = false;
        s.removedPending = false;
    }
    const auto bus = GstRef<GstBus>::adopt(gst_device_monitor_get_bus(monitor));
    // The devices present at start are announced too; they are not news.
    gst_bus_set_flushing(bus.get(), TRUE);
    gst_bus_set_flushing(bus.get(), FALSE);
    // Runs on the engine's GLib main-loop thread (the default main context).
    GSource* source = gst_bus_create_watch(bus.get());
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(onWatcherMessage)),
                          nullptr, nullptr);
    s.watchId = g_source_attach(source, nullptr);
    g_source_unref(source);
    return true;
}

void VexaDeviceDetector::removeCallback()
{
    ObserverState& s = state();
    QMutexLocker lock(&s.callbackMutex);
    waitForOtherCallbacksLocked();
    s.added = nullptr;
    s.removed = nullptr;
    s.context = nullptr;
}

void VexaDeviceDetector::stopWatching()
{
    QMutexLocker lock(&state().watcherMutex);
    stopLocked();
}
