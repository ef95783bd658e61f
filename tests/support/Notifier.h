// Waiting for what another thread does (a frame passing a probe, a call returning) without a
// timer: that thread calls notify() after each step, and the waiting thread asks its condition
// again on each notification.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lumi::test {

class Notifier {
public:
    // Something the waiting condition may depend on changed.
    void notify()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }

    // True once `done` holds: asked now, after each notification and at the time-out. `done`
    // runs without the notifier's lock, so it may take locks the notifying thread holds.
    template <typename Pred>
    bool waitFor(Pred done, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            const std::uint64_t seen = m_count;
            lock.unlock();
            if (done()) {
                return true;
            }
            lock.lock();
            if (!m_changed.wait_until(lock, deadline, [&] { return m_count != seen; })) {
                lock.unlock();
                return done();
            }
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_count = 0; // notifications so far, under m_mutex
};

} // namespace lumi::test
