/*
 * One flag under a briefly held mutex records whether the lock is taken. Takers sleep on the
 * condition variable until a release clears it, and the predicate absorbs spurious wakeups.
 */
#include "VexaGstCompletionLock.h"

#include <chrono>

void VexaGstCompletionLock::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_freed.wait(guard, [this] { return !m_taken; });
    m_taken = true;
}

bool VexaGstCompletionLock::tryLock(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    // A negative time counts as 0, which tests the flag once.
    if (!m_freed.wait_for(guard, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                          [this] { return !m_taken; })) {
        return false;
    }
    m_taken = true;
    return true;
}

void VexaGstCompletionLock::unlock()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_taken = false;
    }
    m_freed.notify_one();
}

bool VexaGstCompletionLock::isLocked() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_taken;
}
