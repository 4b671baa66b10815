#pragma once

#include <QString>

namespace testsupport {

// The X server's keyboard layouts set as a user sets them with setxkbmap ("us", "us,ru"), with
// one of their groups locked (0 the first), for as long as the object lives; "us" comes back
// after.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const QString& layouts, int lockedGroup = 0);
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Whether the layouts were set and the group locked.
    bool isSet() const { return set_; }

    // Whether some key of the keymap the server has now types the keysym.
    static bool types(unsigned long keysym);
    // Gives every keycode without symbols one, as a keymap that uses all its keycodes does; the
    // layouts set back undo it.
    static void useEveryKeycode();

private:
    bool set_ = false;
};

} // namespace testsupport
