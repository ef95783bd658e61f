/*
 * Registers hot keys through a grabber and passes the id of a pressed key to the caller's handler;
 * key releases are dropped. start() must succeed before grab(), which turns an X keysym and three
 * modifier flags into the grabber's key code and mask. stop() keeps the grabber object, so a later
 * start() reuses it.
 */
#include <lensctl/LensctlHotKeys.h>

#include "KeyCodes.h"
#include "KzqHotKey.h"
#include "SystemServices.h"

LensctlHotKeys::LensctlHotKeys() = default;

LensctlHotKeys::~LensctlHotKeys()
{
    stop();
}

bool LensctlHotKeys::start(PressHandler handler)
{
    if (started_)
        return true;
    if (!grabber_)
        grabber_ = lensctl::services()->createHotKeyGrabber();
    if (!grabber_)
        return false;
    started_ = grabber_->start([handler](uint32_t id, bool pressed, uint64_t, double) {
        if (pressed && handler)
            handler(id);
    });
    return started_;
}

void LensctlHotKeys::stop()
{
    if (grabber_ && started_)
        grabber_->stop();
    started_ = false;
}

bool LensctlHotKeys::grab(uint32_t id, uint32_t keysym, bool shift, bool control, bool alt)
{
    if (!started_)
        return false;
    // Dropping the id first lets a repeated grab replace its old key. If the new keysym has no key
    // code, the id stays unregistered.
    grabber_->unregisterHotKey(id);
    // The grabber speaks the designed-for key codes; its "command" flag is X's Control and
    // its "option" flag X's Alt (Mod1).
    const int keyCode = lensctl::keyCodeForKeysym(keysym);
    if (keyCode < 0)
        return false;
    uint32_t modifiers = 0;
    if (shift)
        modifiers |= lensctl::kCarbonShiftKey;
    if (control)
        modifiers |= lensctl::kCarbonCmdKey;
    if (alt)
        modifiers |= lensctl::kCarbonOptionKey;
    return grabber_->registerHotKey(uint16_t(keyCode), modifiers, id);
}

void LensctlHotKeys::release(uint32_t id)
{
    if (grabber_)
        grabber_->unregisterHotKey(id);
}
