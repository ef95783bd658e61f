// The critical section and its scoped guard that mark where the parsers hand finished packet
// records to the maker. Calls on one maker come from one thread at a time, so neither object
// locks anything; they only document the hand-over points.
#pragma once

namespace tsforge {

class CNorvCriticalSection {
public:
    CNorvCriticalSection() = default;
    CNorvCriticalSection(const CNorvCriticalSection&) = delete;
    CNorvCriticalSection& operator=(const CNorvCriticalSection&) = delete;
};

class CNorvAutoLock {
public:
    explicit CNorvAutoLock(CNorvCriticalSection& section) : m_section(section) {}
    ~CNorvAutoLock() = default;
    CNorvAutoLock(const CNorvAutoLock&) = delete;
    CNorvAutoLock& operator=(const CNorvAutoLock&) = delete;

private:
    [[maybe_unused]] CNorvCriticalSection& m_section;
};

} // namespace tsforge
