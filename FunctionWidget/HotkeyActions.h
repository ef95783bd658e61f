// HotkeyActions: the global hot-key actions that the settings rows edit, with their check-box
// text id, default key, analytics name and the settings accessors of each (HotkeyXKey,
// HotkeyXModifiers, HotkeyAllowX of GlobalSettingController). Default modifiers are Control.
#pragma once

#include <QString>

#include "GlobalType.h"

namespace HotkeyActions {

struct Action {
    GlobalType::HotkeyType type;
    const char* textId;      // check-box text, context "widgetHotkeyItem"
    int defaultKey;          // Qt key code
    const char* gaName;      // null: never reported
    int (*key)();
    int (*modifiers)();
    bool (*allow)();
    void (*store)(int key, int modifiers);
    void (*storeAllow)(bool allow);
};

constexpr int kControl = 0x04000000;
constexpr int kUnknownKey = 0x01FFFFFF;

// The action of a type; null for a type outside the table.
const Action* find(int type);

} // namespace HotkeyActions
