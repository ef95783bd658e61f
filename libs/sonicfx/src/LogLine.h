// Writes one line to the log callback a caller installed (sonicfx/Log.h); nothing without one.
#pragma once

namespace sonicfx {

void logLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace sonicfx
