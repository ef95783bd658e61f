// The hot-key test the hot-key aware panels and pages share. The registry forwards every
// registered press as globalKeyPressed(key, shift, control, alt, keypad), where the flags are
// the stored modifiers of the hot key that fired, and each receiver decides whether the press
// is its own: the key codes are equal and Shift, Alt and Keypad agree both ways with the
// stored modifiers. The settings allow Ctrl+F2 for one action and Ctrl+Shift+F2 for another,
// so a press of Ctrl+Shift+F2 must not count as Ctrl+F2. Control is part of every registered
// hot key, so the receivers drop presses without it before asking.
#pragma once

namespace panel_hotkey {

constexpr int kShiftModifier = 0x02000000;
constexpr int kControlModifier = 0x04000000;
constexpr int kAltModifier = 0x08000000;
constexpr int kKeypadModifier = 0x20000000;
// How long a panel stays busy after it handled a press; presses meanwhile are dropped.
constexpr int kBusyMs = 100;

inline bool matches(int storedKey, int storedModifiers, int key, bool shift, bool alt, bool keypad)
{
    return key == storedKey && bool(storedModifiers & kShiftModifier) == shift &&
           bool(storedModifiers & kAltModifier) == alt && bool(storedModifiers & kKeypadModifier) == keypad;
}

} // namespace panel_hotkey
