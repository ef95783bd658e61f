// Hot-plug notifications. The device messages of a GStreamer device monitor (fed by the V4L2,
// PulseAudio and test-camera providers) tell that some device came or went; the callbacks
// then run on the application's main thread (or, without a Qt application, on the engine's
// GLib thread) with the context they were installed with. Which device changed is not
// passed on: the device monitor rescans all of them.
//
// The watched GStreamer monitor is the device monitor's own and stays started while it is
// watched: GStreamer 1.22 hands a provider's device messages to the monitor that started it
// last only, and restarting a monitor announces every device again.
#pragma once

#include <gst/gst.h>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaDeviceDetector {
public:
    VexaDeviceDetector() = delete;

    using Callback = void (*)(void*);

    // Installs both callbacks.
    static void initDeviceHotPlug(Callback added, Callback removed, void* context);
    // Starts the GStreamer monitor and watches its device messages (those of the start itself
    // excepted); false when it does not start.
    static bool watch(GstDeviceMonitor* monitor);
    // From now on notifications call nothing; waits for a callback in progress.
    static void removeCallback();
    // Stops watching and stops the watched monitor.
    static void stopWatching();
};
