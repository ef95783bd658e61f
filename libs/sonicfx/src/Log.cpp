/*
 * Both functions here go through one shared log object: one installs the callback and its user
 * data, the other forwards printf-style arguments to it.
 */
#include "LogLine.h"

#include <sonicfx/Log.h>

#include <lumisupport/CallbackLog.h>

#include <cstdarg>

namespace sonicfx {

namespace {

lumisupport::CallbackLog<LogCallback> &callbackLog()
{
    // Built on the first call, so it is ready even for callers running during static
    // initialisation.
    static lumisupport::CallbackLog<LogCallback> log;
    return log;
}

} // namespace

void setLogCallback(LogCallback callback, void *userData)
{
    callbackLog().install(callback, userData);
}

void logLine(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    callbackLog().write(format, args);
    va_end(args);
}

} // namespace sonicfx
