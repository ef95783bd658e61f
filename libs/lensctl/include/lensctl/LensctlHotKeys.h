// System-wide hot keys for programs that use the library: the library's X11 key grabber
// (passive grabs on the root window, with and without Caps Lock and Num Lock, auto-repeat
// seen as one press) offered by X keysym. A combination another X client holds, or a key the
// keyboard cannot type, is refused. Presses are reported on the grabber's own thread.
#pragma once

#include "lensctl_export.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lensctl {
class HotKeyGrabber;
}

class LENSCTL_EXPORT LensctlHotKeys {
public:
    // Called on the grabber's thread with the id given to grab, once per press.
    using PressHandler = std::function<void(uint32_t id)>;

    LensctlHotKeys();
    ~LensctlHotKeys();
    LensctlHotKeys(const LensctlHotKeys&) = delete;
    LensctlHotKeys& operator=(const LensctlHotKeys&) = delete;

    // Connects to the display; false where there is none (or on Wayland).
    bool start(PressHandler handler);
    void stop();
    // Grabs the key of an X keysym with these modifiers under `id` (an id already in use is
    // released first); false when the key cannot be typed or the combination is taken.
    bool grab(uint32_t id, uint32_t keysym, bool shift, bool control, bool alt);
    void release(uint32_t id);

private:
    std::unique_ptr<lensctl::HotKeyGrabber> grabber_;
    bool started_ = false;
};
