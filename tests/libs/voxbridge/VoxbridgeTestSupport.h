// Shared pieces of the libvoxbridge tests: waiting with the Qt event loop running (the main
// queue of the device notifications), and the fake audio service of the whole program.
#pragma once

#include <functional>

#include "EventWait.h"
#include "FakeAudioBackend.h"

namespace lumi::test {

// Runs the main queue until `done` or `timeoutMs`; true when done.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return waitEvents(done, timeoutMs, {20, 5});
}

// Runs the main queue for `ms` (to see that nothing more arrives).
inline void settle(int ms)
{
    serveEvents(ms, {20, 5});
}

} // namespace lumi::test
