#pragma once

#include <cstdint>

namespace platform {

// A key event seen anywhere on the desktop, in the terms the hold-key logic uses: a modifier key
// going up or down (flagsChanged) or any other key going down (keyDown).
struct KeyEvent {
    enum class Type { keyDown, flagsChanged };

    Type type = Type::keyDown;
    unsigned keycode = 0;    // the X keycode
    std::uint64_t flags = 0; // the modifiers held after this event (ModifierFlag bits)
};

// Modifier bits of a KeyEvent. Command is Ctrl, Control is Super, Option is Alt; Function is the
// Menu key, which stands in for a laptop's Fn key that X11 cannot see.
namespace ModifierFlag {
inline constexpr std::uint64_t rightCommand = 0x10;
inline constexpr std::uint64_t rightOption = 0x40;
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t function = 0x800000;
} // namespace ModifierFlag

// X keycodes of the keys the hold-to-talk logic names.
namespace Keycode {
inline constexpr unsigned escape = 9;
inline constexpr unsigned rightCtrl = 105;
inline constexpr unsigned rightAlt = 108;
inline constexpr unsigned menu = 135;
} // namespace Keycode

} // namespace platform
