#pragma once

#include <QString>
#include <Qt>
#include <optional>

namespace platform {

// Stored shortcuts keep Mac virtual key codes; this one table maps them to X keysyms and back.
std::optional<unsigned long> keysymForMacKeyCode(int macKeyCode);
std::optional<int> macKeyCodeForKeysym(unsigned long keysym);

// The Mac virtual key code of the key at an X keycode, by the symbol it makes without modifiers
// (so Shift+1 is still the key 1); nothing for keys a shortcut cannot use or without an X display.
std::optional<int> macKeyCodeForX11Keycode(unsigned keycode);

// F1 to F20: keys a shortcut may use without any modifier.
bool isFunctionKey(int macKeyCode);

// Carbon modifier bits of a stored shortcut.
inline constexpr int carbonCommand = 0x100;
inline constexpr int carbonShift = 0x200;
inline constexpr int carbonOption = 0x800;
inline constexpr int carbonControl = 0x1000;

// The X modifier masks for Carbon modifier bits: Command is Ctrl, Control is Super (Mod4),
// Option is Alt (Mod1), Shift is Shift.
unsigned x11ModifiersForCarbon(int carbonModifiers);

// The Carbon modifier bits for the modifiers of a Qt key event, by the same mapping.
int carbonModifiersForQt(Qt::KeyboardModifiers modifiers);

// The label a keycap shows for the key ("Space", "K", "F5", "↩"); empty for an unknown code.
QString macKeyCodeLabel(int macKeyCode);

} // namespace platform
