// ResourceCheckRequest: when the user switches a demanding effect on in a side-bar panel
// (EPTZ on or another EPTZ mode, face effects, the filter, keystone correction, background
// removal), the panel asks the main window's resource watchdog to sample the processor and
// memory at once instead of at the end of its grace wait. The main window installs what the
// request does (it sets the watchdog's check-now flag); while nothing is installed a request
// is logged and dropped.
#pragma once

#include <functional>

namespace ResourceCheckRequest {
using Request = std::function<void()>;
// An empty request uninstalls.
void install(Request request);
// Asks for the immediate check; panel names the asking panel in the log.
void requestNow(const char* panel);
} // namespace ResourceCheckRequest
