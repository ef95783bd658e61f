// The hot-plug notifier: one thread, running while at least one device back end exists,
// that waits for the system's device arrivals and removals and hands them to the shared
// camera and HID managers (whose callbacks reach the camera-control manager).
#pragma once

namespace lensctl {

class HotplugNotifier {
public:
    // Starts the thread for the first user.
    static void acquire();
    // Stops and joins the thread when the last user leaves, then drops the shared device
    // lists so that the next user starts from the system's current state.
    static void release();
    static bool running();
};

}  // namespace lensctl
