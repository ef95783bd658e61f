// GlobalType: enumerations shared by the main program's settings, panels and services.
#pragma once

namespace GlobalType {

// The global hot keys; each has its key, modifiers and allow flag in the global settings
// store under the name given in the comment (HotkeyXKey, HotkeyXModifiers, HotkeyAllowX).
enum HotkeyType : int {
    HOTKEY_TYPE_EPTZ_SCENE_01 = 100, // EptzScene01
    HOTKEY_TYPE_EPTZ_SCENE_02 = 101,
    HOTKEY_TYPE_EPTZ_SCENE_03 = 102,
    HOTKEY_TYPE_EPTZ_SCENE_04 = 103,
    HOTKEY_TYPE_EPTZ_SCENE_05 = 104,
    HOTKEY_TYPE_EPTZ_SCENE_06 = 105,
    HOTKEY_TYPE_EPTZ_SCENE_07 = 106,
    HOTKEY_TYPE_EPTZ_SCENE_08 = 107,
    HOTKEY_TYPE_EPTZ_SCENE_09 = 108,
    HOTKEY_TYPE_EPTZ_SCENE_10 = 109, // EptzScene10
    HOTKEY_TYPE_AI_DENOISE = 200,    // AiDenoise
    HOTKEY_TYPE_FILTER = 300,        // Filter
    HOTKEY_TYPE_FACE2D = 400,        // Face2D
    HOTKEY_TYPE_EPTZ = 500,          // Eptz
    HOTKEY_TYPE_KEYSTONE_CORRECTION = 700, // KeyStoneCorrection
    HOTKEY_TYPE_AUTO_FOCUS = 800,    // AutoFocus
};

} // namespace GlobalType
