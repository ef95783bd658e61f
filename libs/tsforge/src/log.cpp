#include "log.h"

#include <cstdarg>
#include <cstdio>

namespace tsforge {

void LogLine(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "libtsforge: %s\n", line);
}

bool LogDue(std::atomic<unsigned>& counter)
{
    const unsigned n = counter.fetch_add(1, std::memory_order_relaxed);
    return n < 10 || n % 1000 == 0;
}

} // namespace tsforge
