// The log of libsonicfx: the library writes nothing anywhere by itself; a caller that wants
// its few lines (a suppressor that cannot be made, a refused setting, a shortfall that should
// not happen) installs a callback and gets each line, without a line end, on the thread of
// the call that wrote it.
#pragma once

#include "sonicfx_export.h"

namespace sonicfx {

using LogCallback = void (*)(const char *line, void *userData);

// Replaces the callback (null: no log). A line being written on another thread meanwhile may
// still reach the previous one.
SONICFX_EXPORT void setLogCallback(LogCallback callback, void *userData);

} // namespace sonicfx
