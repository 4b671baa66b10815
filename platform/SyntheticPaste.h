#pragma once

#include <memory>
#include <vector>

namespace platform {

// The keys that paste in a window.
enum class PasteKeys {
    controlV,
    // Terminal emulators, which type Ctrl+V as a literal key.
    controlShiftV,
    // xterm and terminals like it (urxvt among them), which paste on neither Ctrl+V nor
    // Ctrl+Shift+V: Shift+Insert pastes their primary selection, or the clipboard in some of them
    // or when they are set up so.
    shiftInsert,
};

// The paste keys of the window that has the keyboard focus, known by its WM_CLASS; Ctrl+V for
// every window that is not a known terminal, and when there is no display.
PasteKeys focusedPasteKeys();

// The process whose window has the keyboard focus (see x11ProcessOf): the paste keys reach it,
// and it then asks for the clipboard. 0 when no window has the focus or it is not known.
long focusedProcess();

// The paste keys of a window as keycodes of the keymap the X server has now, ready to be posted.
// A key the keymap lacks (no key types `v` in a Russian-only layout) is bound for the moment to a
// spare keycode, one without symbols, and unbound when the chord ends. The window that gets the
// keys looks them up in the keymap only when it handles them, after they were posted: keep the
// chord until then.
class PasteChord {
public:
    // Null when the display or XTest is missing, or a key is missing and no keycode is spare.
    static std::unique_ptr<PasteChord> make(PasteKeys keys);
    ~PasteChord();
    PasteChord(const PasteChord&) = delete;
    PasteChord& operator=(const PasteChord&) = delete;

    // Posts the keys (press and release) to the focused window through XTest, with no other
    // modifier in effect: modifier keys the user holds are lifted around the paste and pressed
    // again after it.
    void post() const;

private:
    PasteChord(std::vector<unsigned> modifiers, unsigned key, unsigned bound);

    const std::vector<unsigned> modifiers_;
    const unsigned key_;
    // The spare keycode this chord bound its key to, unbound when it ends; 0 when none.
    const unsigned bound_;
};

} // namespace platform
