// The completion lock of the engine's blocking operations: a binary semaphore that one thread
// takes and another gives back. A blocking form takes it, starts the work and takes it a second
// time; the second take waits until the completing code (a pad probe, the bus handler, a
// worker) gives it back. Unlike a mutex it may be released by any thread, and giving back a
// free lock leaves it free (one permit at most).
#pragma once

#include <condition_variable>
#include <mutex>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstCompletionLock {
public:
    VexaGstCompletionLock() = default;
    VexaGstCompletionLock(const VexaGstCompletionLock&) = delete;
    VexaGstCompletionLock& operator=(const VexaGstCompletionLock&) = delete;

    // Waits until the lock is free, then takes it.
    void lock();
    // Takes it when it becomes free within the time (0: only when free now).
    bool tryLock(int timeoutMs = 0);
    // Gives it back; any thread may call this.
    void unlock();
    bool isLocked() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    bool m_taken = false;
};
