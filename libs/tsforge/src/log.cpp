/*
 * Passes printf-style lines to one process-wide callback log, filled by SetTsMakerLogCallback, and
 * thins out repeated messages.
 */
#include "log.h"

#include "tsforge.h"

#include <lumisupport/CallbackLog.h>

#include <cstdarg>

namespace tsforge {

namespace {

lumisupport::CallbackLog<TsMakerLogCallback>& callbackLog()
{
    static lumisupport::CallbackLog<TsMakerLogCallback> log;
    return log;
}

} // namespace

void LogLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    callbackLog().write(format, args);
    va_end(args);
}

bool LogDue(std::atomic<unsigned>& counter)
{
    const unsigned n = counter.fetch_add(1, std::memory_order_relaxed);
    // n counts the earlier occurrences: the first ten (0 to 9) pass, then n = 1000, the 1001st.
    return n < 10 || n % 1000 == 0;
}

} // namespace tsforge

extern "C" void SetTsMakerLogCallback(TsMakerLogCallback callback, void* userData)
{
    tsforge::callbackLog().install(callback, userData);
}
