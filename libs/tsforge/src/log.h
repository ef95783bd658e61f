// Log lines of libtsforge: dropped input and refused settings go to the callback a caller
// installed with SetTsMakerLogCallback, nowhere without one. Each call site logs its first
// occurrences and then every 1000th, so a hostile stream cannot flood the log.
#pragma once

#include <atomic>

namespace tsforge {

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when the site's occurrence counter says this one should be logged.
bool LogDue(std::atomic<unsigned>& counter);

} // namespace tsforge

#define TSF_LOG(...)                                                                   \
    do {                                                                               \
        static std::atomic<unsigned> tsfLogCounter{0};                                 \
        if (::tsforge::LogDue(tsfLogCounter))                                          \
            ::tsforge::LogLine(__VA_ARGS__);                                           \
    } while (0)
