#include "LogLine.h"

#include <sonicfx/Log.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace sonicfx {

namespace {

std::mutex &callbackMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogCallback g_callback = nullptr;
void *g_userData = nullptr;

} // namespace

void setLogCallback(LogCallback callback, void *userData)
{
    std::lock_guard<std::mutex> lock(callbackMutex());
    g_callback = callback;
    g_userData = userData;
}

void logLine(const char *format, ...)
{
    LogCallback callback = nullptr;
    void *userData = nullptr;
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

} // namespace sonicfx
