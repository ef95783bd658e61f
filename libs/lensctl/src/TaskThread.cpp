/*
 * Runs delayed tasks one at a time on a worker thread, and builds a repeating timer on top of it.
 * Posting, cancelling and stopping change the shared queue under its mutex and the worker sleeps
 * until the earliest deadline. The timer posts its next run only after the current one has
 * returned.
 */
#include "TaskThread.h"

namespace lensctl {

TaskThread::TaskThread()
    : thread_([this] { run(); })
{
}

TaskThread::~TaskThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

uint64_t TaskThread::post(int delayMs, std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t id = nextId_++;
    // Tasks with the same deadline run in the order they were posted.
    tasks_.emplace(Clock::now() + std::chrono::milliseconds(delayMs), Task{id, std::move(fn)});
    wake_.notify_all();
    return id;
}

void TaskThread::cancel(uint64_t id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->second.id == id) {
            tasks_.erase(it);
            return;
        }
    }
}

void TaskThread::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        // Copied, because the entry may be cancelled while the wait has the mutex released.
        const auto due = tasks_.begin()->first;
        if (Clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        std::function<void()> fn = std::move(tasks_.begin()->second.fn);
        tasks_.erase(tasks_.begin());
        // The task runs unlocked so that it can itself call post or cancel.
        lock.unlock();
        fn();
        lock.lock();
    }
}

RepeatingTimer::RepeatingTimer(int intervalMs, std::function<void()> fn)
    : intervalMs_(intervalMs)
    , fn_(std::move(fn))
{
    schedule();
}

RepeatingTimer::~RepeatingTimer()
{
    invalidate();
}

void RepeatingTimer::schedule()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_)
        return;
    pending_ = thread_.post(intervalMs_, [this] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!valid_)
                return;
        }
        fn_();
        // The interval counts from the end of fn_, so a 100 ms timer with 30 ms of work fires
        // about every 130 ms.
        schedule();
    });
}

void RepeatingTimer::invalidate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Cancelling cannot reach a run already under way; the cleared flag keeps that run from
    // scheduling another.
    valid_ = false;
    thread_.cancel(pending_);
}

}  // namespace lensctl
