/*
 * Keeps a single background thread that passes system hot-plug events to the camera or HID
 * manager, counted by its users. The first acquire starts it and the last release ends it, so the
 * two calls must be paired. One mutex-guarded state object holds the count, the thread, the
 * services and the stop flag.
 */
#include "HotplugNotifier.h"

#include "MacCamera.h"
#include "MacHidDevice.h"
#include "SystemServices.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace lensctl {
namespace {

struct NotifierState {
    // A client that never disposes its handle (a process-wide one, kept to the end) leaves
    // the thread running at exit: stop it here, since destroying a joinable std::thread
    // terminates the process.
    ~NotifierState()
    {
        if (!thread.joinable())
            return;
        stop->store(true);
        if (services)
            services->wakeHotplug();
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    std::mutex mutex;
    int users = 0;
    std::thread thread;
    std::shared_ptr<SystemServices> services;
    std::shared_ptr<std::atomic<bool>> stop;
};

NotifierState& state()
{
    static NotifierState s;
    return s;
}

// Holds its own shared pointers, so services and flag outlive the state's copies. The flag is
// looked at only between waits and events, so whoever sets it must also call wakeHotplug.
void run(std::shared_ptr<SystemServices> system, std::shared_ptr<std::atomic<bool>> stop)
{
    while (!stop->load()) {
        std::vector<HotplugEvent> events = system->waitForHotplug(-1);
        for (const HotplugEvent& event : events) {
            if (stop->load())
                return;
            switch (event.kind) {
            case HotplugEvent::VideoAdded:
            case HotplugEvent::VideoRemoved:
                MacCameraManager::sharedInstance()->updateCameraStatus(event);
                break;
            case HotplugEvent::HidAdded:
            case HotplugEvent::HidRemoved:
                MacHidDeviceManager::sharedInstance()->updateHidStatus(event);
                break;
            }
        }
    }
}

}  // namespace

void HotplugNotifier::acquire()
{
    NotifierState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.users++ > 0)
        return;
    s.services = services();
    // Each thread gets a new flag, so a detached earlier thread still sees its own flag set.
    s.stop = std::make_shared<std::atomic<bool>>(false);
    s.thread = std::thread(run, s.services, s.stop);
}

void HotplugNotifier::release()
{
    NotifierState& s = state();
    std::thread thread;
    std::shared_ptr<SystemServices> system;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // A surplus release is ignored, and going from 2 users to 1 leaves the thread running.
        if (s.users == 0 || --s.users > 0)
            return;
        s.stop->store(true);
        // Thread and services are taken out under the lock but joined after it, so a notification
        // that calls into this class during the join does not deadlock.
        thread.swap(s.thread);
        system.swap(s.services);
    }
    system->wakeHotplug();
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();  // released from one of its own notifications
        else
            thread.join();
    }
    MacCameraManager::resetShared();
    MacHidDeviceManager::resetShared();
}

bool HotplugNotifier::running()
{
    NotifierState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.users > 0;
}

}  // namespace lensctl
