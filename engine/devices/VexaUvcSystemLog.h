// The UVC transports report to the system log and through Qt's warnings (which the program's
// log keeps; elsewhere they reach the error output), not to the engine log: they run below the
// engine and also serve callers that never start it.
#pragma once

namespace VexaUvcSystemLog {
void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
