// The entries of the screen capture element's (screengrabsrc) "window-list" and
// "monitor-list" queues, laid out as the plug-in hands them out; the engine reads them without
// linking the plug-in.
#pragma once

#include <cstddef>

namespace ScreenList {

// Size of each text field of an entry.
constexpr size_t kTextSize = 128;

struct WindowEntry {
    char owner[kTextSize];
    char name[kTextSize];
};

struct MonitorEntry {
    int id;
    char name[kTextSize];
    int width;
    int height;
    float scaling;
};

} // namespace ScreenList
