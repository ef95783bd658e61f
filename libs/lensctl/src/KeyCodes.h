// The designed-for virtual key codes (the registry's identity of a key) and their X11
// keysyms, plus the symbol texts that name special keys.
#pragma once

#include <QString>

#include <cstdint>

namespace lensctl {

// X11 keysym of a virtual key code; 0 when the code is unknown.
uint32_t keysymForKeyCode(uint16_t keyCode);
// Virtual key code of an X11 keysym; -1 when it has none.
int keyCodeForKeysym(uint32_t keysym);
// The symbol of the 46-entry map ("⌘", "F1", "←"...); empty when the map lacks the code.
QString symbolForKeyCode(uint16_t keyCode);
// The character a keysym types ("" for none).
QString textForKeysym(uint32_t keysym);
// The text of a key under the US layout (used when no display answers).
QString usLayoutKeyText(uint16_t keyCode, bool shift);

}  // namespace lensctl
