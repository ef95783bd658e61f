#include "log.h"

#include "tsforge.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tsforge {

namespace {

std::mutex& callbackMutex()
{
    static std::mutex mutex;
    return mutex;
}

TsMakerLogCallback g_callback = nullptr;
void* g_userData = nullptr;

} // namespace

void LogLine(const char* format, ...)
{
    TsMakerLogCallback callback = nullptr;
    void* userData = nullptr;
    {
        std::lock_guard<std::mutex> lock(callbackMutex());
        callback = g_callback;
        userData = g_userData;
    }
    if (!callback)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The callback runs with no lock held: it may install another one.
    callback(line, userData);
}

bool LogDue(std::atomic<unsigned>& counter)
{
    const unsigned n = counter.fetch_add(1, std::memory_order_relaxed);
    return n < 10 || n % 1000 == 0;
}

} // namespace tsforge

extern "C" void SetTsMakerLogCallback(TsMakerLogCallback callback, void* userData)
{
    std::lock_guard<std::mutex> lock(tsforge::callbackMutex());
    tsforge::g_callback = callback;
    tsforge::g_userData = userData;
}
