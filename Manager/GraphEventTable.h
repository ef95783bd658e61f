// GraphEventTable: one table of pending graph events. An operation that changes the running
// graph registers the report it awaits under a key; the status handler that receives the
// report releases it and wakes every waiter. Operations that must not overlap a change in
// progress wait until the table is empty.
//
// Each entry owns its mutex and condition variable through shared pointers, so a waiter that
// picked an entry up keeps it alive after the release erased it from the table.
//
// Some events can only be registered once the engine call that starts them has returned their
// id, while the report may be handled on another thread before that: such callers register with
// lockUnlessReported and their handlers release with unlockOrRemember, so that a report that
// came first is kept and consumes the later registration instead of leaving it pending.
#pragma once

#include <QList>
#include <QMap>

#include <condition_variable>
#include <memory>
#include <mutex>

// The synchronisation record of one pending event.
struct EVENT_LOCK {
    std::shared_ptr<std::mutex> pMutex;
    std::shared_ptr<std::condition_variable> pCondition;
};

class GraphEventTable {
public:
    // Registers (or re-arms) the key; the counter counts registrations minus releases.
    void lock(int key);
    // Releases the key and wakes its waiters; false (nothing changes) when it is not pending.
    bool unlock(int key);
    // Like unlock; a key that is not pending is remembered as already reported (the newest
    // kRememberedReports of them are kept).
    bool unlockOrRemember(int key);
    // Registers the key unless its report was remembered; then that report is used up and
    // nothing is registered (false).
    bool lockUnlessReported(int key);
    static constexpr int kRememberedReports = 64;
    // Returns when the table is empty, re-checking at least every `slice` milliseconds.
    // With `boundMs` >= 0 it gives up after that long and answers false.
    bool waitEmpty(int sliceMs = 3000, int boundMs = -1);

    int count() const;
    int counter() const;
    bool contains(int key) const;
    void clear();      // forgets every entry and remembered report (waiters wake at once)
    void resetCounter();

private:
    mutable std::mutex m_lock;
    QMap<int, EVENT_LOCK> m_map;
    QList<int> m_reported; // reports that came before their registration, oldest first
    int m_counter = 0;
};
