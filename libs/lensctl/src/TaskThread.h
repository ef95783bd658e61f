// A worker thread that runs tasks after a delay, in deadline order. It stands in for the
// main queue and run-loop timers of the system the library was designed on. Destruction
// cancels pending tasks and joins the thread (never destroy it from one of its own tasks).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace lensctl {

class TaskThread {
public:
    TaskThread();
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // Runs fn after delayMs; returns an id for cancel (never 0).
    uint64_t post(int delayMs, std::function<void()> fn);
    // Drops a pending task; a task already running finishes.
    void cancel(uint64_t id);
    bool onThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    using Clock = std::chrono::steady_clock;
    struct Task {
        uint64_t id;
        std::function<void()> fn;
    };
    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, Task> tasks_;
    uint64_t nextId_ = 1;
    bool stop_ = false;
    std::thread thread_;
};

// A repeating timer on its own task thread; invalidate() stops it.
class RepeatingTimer {
public:
    RepeatingTimer(int intervalMs, std::function<void()> fn);
    ~RepeatingTimer();
    void invalidate();

private:
    void schedule();
    int intervalMs_;
    std::function<void()> fn_;
    std::mutex mutex_;
    bool valid_ = true;
    uint64_t pending_ = 0;
    TaskThread thread_;
};

}  // namespace lensctl
