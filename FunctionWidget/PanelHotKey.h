// The hot-key test the hot-key aware panels share. The registry forwards every registered
// press as globalKeyPressed(key, shift, control, alt, keypad), and each panel decides whether
// the press is its own: the key codes are equal and each of Shift, Alt and Keypad that the
// stored modifiers hold was pressed. Control is part of every registered hot key, so the
// panels drop presses without it before asking; further modifiers are not compared.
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
    if (key != storedKey) {
        return false;
    }
    if ((storedModifiers & kShiftModifier) && !shift) {
        return false;
    }
    if ((storedModifiers & kAltModifier) && !alt) {
        return false;
    }
    if ((storedModifiers & kKeypadModifier) && !keypad) {
        return false;
    }
    return true;
}

} // namespace panel_hotkey
