// The critical section and its scoped guard that serialise the hand-over of finished packet
// records from the parsers to the maker: a parser appends to an output list under the guard,
// and the maker takes the list's records under the same guard.
#pragma once

#include <mutex>

namespace tsforge {

class CNorvCriticalSection {
public:
    CNorvCriticalSection() = default;
    CNorvCriticalSection(const CNorvCriticalSection&) = delete;
    CNorvCriticalSection& operator=(const CNorvCriticalSection&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

private:
    std::mutex m_mutex;
};

// Holds the section from construction to the end of its scope.
class CNorvAutoLock {
public:
    explicit CNorvAutoLock(CNorvCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~CNorvAutoLock() { m_section.Unlock(); }
    CNorvAutoLock(const CNorvAutoLock&) = delete;
    CNorvAutoLock& operator=(const CNorvAutoLock&) = delete;

private:
    CNorvCriticalSection& m_section;
};

} // namespace tsforge
