/*
 * Translates between 16-bit key codes, X keysyms and display text by means of fixed tables. kKeys
 * links codes with keysyms in both directions, and a separate map gives the symbols of special
 * keys. usLayoutKeyText chains the two steps, from code to keysym and from keysym to text. Nothing
 * changes after the tables are built, and the live keyboard layout is not consulted.
 */
#include "KeyCodes.h"

#include <X11/keysym.h>

#include <map>

namespace lensctl {
namespace {

struct KeyEntry {
    uint16_t code;
    uint32_t keysym;
    uint32_t shifted;  // keysym with Shift on the US layout (0: same key)
};

// Each code appears once. Gaps such as 0x0A or 0x34 count as unknown keys. Symbols are kept apart
// from this table: 0x37 is Control_L here but code 55 shows ⌘ in symbolMap, and 0x3B is Super_L
// here but 59 shows ⌃, so a change to one table does not carry over to the other.
const KeyEntry kKeys[] = {
    {0x00, XK_a, XK_A}, {0x01, XK_s, XK_S}, {0x02, XK_d, XK_D}, {0x03, XK_f, XK_F},
    {0x04, XK_h, XK_H}, {0x05, XK_g, XK_G}, {0x06, XK_z, XK_Z}, {0x07, XK_x, XK_X},
    {0x08, XK_c, XK_C}, {0x09, XK_v, XK_V}, {0x0B, XK_b, XK_B}, {0x0C, XK_q, XK_Q},
    {0x0D, XK_w, XK_W}, {0x0E, XK_e, XK_E}, {0x0F, XK_r, XK_R}, {0x10, XK_y, XK_Y},
    {0x11, XK_t, XK_T}, {0x12, XK_1, XK_exclam}, {0x13, XK_2, XK_at}, {0x14, XK_3, XK_numbersign},
    {0x15, XK_4, XK_dollar}, {0x16, XK_6, XK_asciicircum}, {0x17, XK_5, XK_percent},
    {0x18, XK_equal, XK_plus}, {0x19, XK_9, XK_parenleft}, {0x1A, XK_7, XK_ampersand},
    {0x1B, XK_minus, XK_underscore}, {0x1C, XK_8, XK_asterisk}, {0x1D, XK_0, XK_parenright},
    {0x1E, XK_bracketright, XK_braceright}, {0x1F, XK_o, XK_O}, {0x20, XK_u, XK_U},
    {0x21, XK_bracketleft, XK_braceleft}, {0x22, XK_i, XK_I}, {0x23, XK_p, XK_P},
    {0x24, XK_Return, 0}, {0x25, XK_l, XK_L}, {0x26, XK_j, XK_J}, {0x27, XK_apostrophe, XK_quotedbl},
    {0x28, XK_k, XK_K}, {0x29, XK_semicolon, XK_colon}, {0x2A, XK_backslash, XK_bar},
    {0x2B, XK_comma, XK_less}, {0x2C, XK_slash, XK_question}, {0x2D, XK_n, XK_N},
    {0x2E, XK_m, XK_M}, {0x2F, XK_period, XK_greater}, {0x30, XK_Tab, 0}, {0x31, XK_space, 0},
    {0x32, XK_grave, XK_asciitilde}, {0x33, XK_BackSpace, 0}, {0x35, XK_Escape, 0},
    {0x37, XK_Control_L, 0}, {0x38, XK_Shift_L, 0}, {0x39, XK_Caps_Lock, 0}, {0x3A, XK_Alt_L, 0},
    {0x3B, XK_Super_L, 0}, {0x3C, XK_Shift_R, 0}, {0x3D, XK_Alt_R, 0}, {0x3E, XK_Super_R, 0},
    {0x40, XK_F17, 0}, {0x41, XK_KP_Decimal, 0}, {0x43, XK_KP_Multiply, 0}, {0x45, XK_KP_Add, 0},
    {0x47, XK_Num_Lock, 0}, {0x48, 0x1008FF13 /* XF86AudioRaiseVolume */, 0},
    {0x49, 0x1008FF11 /* XF86AudioLowerVolume */, 0}, {0x4A, 0x1008FF12 /* XF86AudioMute */, 0},
    {0x4B, XK_KP_Divide, 0}, {0x4C, XK_KP_Enter, 0}, {0x4E, XK_KP_Subtract, 0}, {0x4F, XK_F18, 0},
    {0x50, XK_F19, 0}, {0x51, XK_KP_Equal, 0}, {0x52, XK_KP_0, 0}, {0x53, XK_KP_1, 0},
    {0x54, XK_KP_2, 0}, {0x55, XK_KP_3, 0}, {0x56, XK_KP_4, 0}, {0x57, XK_KP_5, 0},
    {0x58, XK_KP_6, 0}, {0x59, XK_KP_7, 0}, {0x5A, XK_F20, 0}, {0x5B, XK_KP_8, 0},
    {0x5C, XK_KP_9, 0}, {0x60, XK_F5, 0}, {0x61, XK_F6, 0}, {0x62, XK_F7, 0}, {0x63, XK_F3, 0},
    {0x64, XK_F8, 0}, {0x65, XK_F9, 0}, {0x67, XK_F11, 0}, {0x69, XK_F13, 0}, {0x6A, XK_F16, 0},
    {0x6B, XK_F14, 0}, {0x6D, XK_F10, 0}, {0x6F, XK_F12, 0}, {0x71, XK_F15, 0}, {0x72, XK_Help, 0},
    {0x73, XK_Home, 0}, {0x74, XK_Prior, 0}, {0x75, XK_Delete, 0}, {0x76, XK_F4, 0},
    {0x77, XK_End, 0}, {0x78, XK_F2, 0}, {0x79, XK_Next, 0}, {0x7A, XK_F1, 0},
    {0x7B, XK_Left, 0}, {0x7C, XK_Right, 0}, {0x7D, XK_Down, 0}, {0x7E, XK_Up, 0},
};

// The codes are written in decimal here and in hexadecimal in kKeys: 36 is 0x24, Return, and 122
// is 0x7A, F1. The map is built on the first call.
const std::map<uint16_t, const char*>& symbolMap()
{
    static const std::map<uint16_t, const char*> map = {
        {36, "↩"}, {48, "⇥"}, {49, "⎵"}, {51, "⌫"}, {53, "⎋"}, {55, "⌘"}, {56, "⇧"},
        {57, "⇪"}, {58, "⌥"}, {59, "⌃"}, {60, "⇧"}, {61, "⌥"}, {62, "⌃"}, {63, "⌘"},
        {72, "🔊"}, {73, "🔈"}, {74, "🔇"}, {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"},
        {96, "F5"}, {97, "F6"}, {98, "F7"}, {100, "F8"}, {101, "F9"}, {109, "F10"},
        {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"}, {113, "F15"}, {106, "F16"},
        {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"}, {117, "⌦"}, {115, "↖"},
        {119, "↘"}, {116, "⇞"}, {121, "⇟"}, {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"},
    };
    return map;
}

// A linear search that does not depend on the table's order. The result points into the constant
// table and stays valid; nullptr means an unknown code.
const KeyEntry* find(uint16_t code)
{
    for (const KeyEntry& entry : kKeys)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

}  // namespace

// An unknown code gives 0, which is no keysym in the table.
uint32_t keysymForKeyCode(uint16_t keyCode)
{
    const KeyEntry* entry = find(keyCode);
    return entry ? entry->keysym : 0;
}

// Failure is -1 because 0 is a real code, that of the A key. Both Shift levels lead to the same
// key: XK_1 and XK_exclam each give 0x12.
int keyCodeForKeysym(uint32_t keysym)
{
    // The test for a nonzero shifted value keeps keysym 0 from matching an entry without one;
    // otherwise it would return 0x24, the first such entry.
    for (const KeyEntry& entry : kKeys)
        if (entry.keysym == keysym || (entry.shifted && entry.shifted == keysym))
            return entry.code;
    return -1;
}

// Keys without a special symbol, such as letters, give an empty string; their text comes from
// usLayoutKeyText.
QString symbolForKeyCode(uint16_t keyCode)
{
    const auto it = symbolMap().find(keyCode);
    return it == symbolMap().end() ? QString() : QString::fromUtf8(it->second);
}

QString textForKeysym(uint32_t keysym)
{
    // In these two ranges the keysym equals the Latin-1 character code. The control codes from
    // 0x7f to 0x9f between them are left out.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return QString(QChar(char16_t(keysym)));
    // X stores other Unicode characters as 0x01000000 plus the code point: 0x010020AC gives
    // 0x20AC, the euro sign. fromUcs4 also handles code points above 0xFFFF, which do not fit in
    // one QChar.
    if ((keysym & 0xff000000u) == 0x01000000u)
    {
        const char32_t c = char32_t(keysym & 0x00ffffffu);
        return QString::fromUcs4(&c, 1);
    }
    // The keypad digits are consecutive, so XK_KP_5 minus XK_KP_0 is 5 and yields "5".
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return QString(QChar('0' + int(keysym - XK_KP_0)));
    switch (keysym) {
    case XK_KP_Add: return QStringLiteral("+");
    case XK_KP_Subtract: return QStringLiteral("-");
    case XK_KP_Multiply: return QStringLiteral("*");
    case XK_KP_Divide: return QStringLiteral("/");
    case XK_KP_Decimal: return QStringLiteral(".");
    case XK_KP_Equal: return QStringLiteral("=");
    // Keys that type no visible character, such as Return, the arrows and the function keys, end
    // here with an empty string.
    default: return QString();
    }
}

QString usLayoutKeyText(uint16_t keyCode, bool shift)
{
    const KeyEntry* entry = find(keyCode);
    if (!entry)
        return QString();
    // Without a shifted keysym, Shift makes no difference. Code 0x12 gives "1", or "!" with Shift;
    // 0x31 gives a space either way; Tab gives an empty string.
    return textForKeysym(shift && entry->shifted ? entry->shifted : entry->keysym);
}

}  // namespace lensctl
