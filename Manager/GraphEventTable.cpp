/*
 * Tracks pending events in a map from key to a shared mutex and condition pair, all guarded by
 * m_lock. Registering inserts a pair; releasing takes it out under m_lock, then notifies through
 * the pair. waitEmpty sleeps on one entry at a time and goes back to the map after each wake. A
 * waiter locks an entry's mutex before m_lock, so no method may take an entry's mutex while
 * holding m_lock.
 */
#include "GraphEventTable.h"

#include <chrono>

// Re-arming replaces the pair but still counts: locking key 5 twice and unlocking it once leaves
// the counter at 1 and the table empty. A waiter on the replaced pair gets no notification from
// that unlock and comes back when its slice ends.
void GraphEventTable::lock(int key)
{
    EVENT_LOCK entry{std::make_shared<std::mutex>(), std::make_shared<std::condition_variable>()};
    std::lock_guard<std::mutex> guard(m_lock);
    m_map.insert(key, entry); // a pending key is re-armed with new objects
    ++m_counter;
}

bool GraphEventTable::unlock(int key)
{
    EVENT_LOCK entry;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_map.find(key);
        if (it == m_map.end()) {
            return false;
        }
        // The copy keeps the mutex and condition alive after the erase.
        entry = it.value();
        m_map.erase(it);
        --m_counter;
    }
    {
        // Taking the entry's mutex orders the notification after a waiter's emptiness check,
        // so no wake-up is lost between the check and the wait.
        std::lock_guard<std::mutex> guard(*entry.pMutex);
    }
    entry.pCondition->notify_all();
    return true;
}

bool GraphEventTable::unlockOrRemember(int key)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_map.contains(key)) {
            // Removing first keeps each key once and moves a repeated report to the newest place,
            // so it is dropped last.
            m_reported.removeAll(key);
            m_reported.append(key);
            while (m_reported.size() > kRememberedReports) {
                m_reported.removeFirst();
            }
            return false;
        }
    }
    // Still pending now: a concurrent release may win, which is the same outcome.
    return unlock(key);
}

bool GraphEventTable::lockUnlessReported(int key)
{
    EVENT_LOCK entry{std::make_shared<std::mutex>(), std::make_shared<std::condition_variable>()};
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_reported.removeAll(key) > 0) {
        return false;
    }
    m_map.insert(key, entry);
    ++m_counter;
    return true;
}

bool GraphEventTable::waitEmpty(int sliceMs, int boundMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        EVENT_LOCK entry;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_map.isEmpty()) {
                return true;
            }
            // The copied pointers outlast a release; any entry will do, because the loop runs
            // until none is left.
            entry = m_map.first();
        }
        int slice = sliceMs;
        if (boundMs >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            // Tested after the emptiness check, so a bound of 0 asks once without sleeping.
            if (spent >= boundMs) {
                return false;
            }
            // With a slice of 3000 and a bound of 5000, 3000 ms spent leaves a slice of 2000.
            slice = std::min<int>(slice, int(boundMs - spent));
        }
        std::unique_lock<std::mutex> lock(*entry.pMutex);
        // The release erases the entry before it notifies under this mutex: re-check first.
        bool stillPending = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
                // Compares the mutex, not the key, since a re-armed key holds a different pair.
                if (it.value().pMutex == entry.pMutex) {
                    stillPending = true;
                    break;
                }
            }
        }
        if (stillPending) {
            entry.pCondition->wait_for(lock, std::chrono::milliseconds(slice));
        }
    }
}

int GraphEventTable::count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_map.size();
}

int GraphEventTable::counter() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counter;
}

bool GraphEventTable::contains(int key) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_map.contains(key);
}

void GraphEventTable::clear()
{
    QMap<int, EVENT_LOCK> old;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Swapping the map out lets the waiters be notified without m_lock held.
        old.swap(m_map);
        m_reported.clear();
        m_counter = 0;
    }
    for (const EVENT_LOCK& entry : old) {
        {
            std::lock_guard<std::mutex> guard(*entry.pMutex);
        }
        entry.pCondition->notify_all();
    }
}

void GraphEventTable::resetCounter()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Pending entries and remembered reports stay as they are.
    m_counter = 0;
}
