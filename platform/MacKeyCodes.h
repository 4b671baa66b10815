#pragma once

#include <QString>
#include <optional>

namespace platform {

// Stored shortcuts keep Mac virtual key codes; this one table maps them to X keysyms and back.
std::optional<unsigned long> keysymForMacKeyCode(int macKeyCode);
std::optional<int> macKeyCodeForKeysym(unsigned long keysym);

// The label a keycap shows for the key ("Space", "K", "F5", "↩"); empty for an unknown code.
QString macKeyCodeLabel(int macKeyCode);

} // namespace platform
