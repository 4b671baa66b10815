#pragma once

namespace platform {

// The keys that paste in a window.
enum class PasteKeys {
    controlV,
    // Terminal emulators, which type Ctrl+V as a literal key.
    controlShiftV,
    // xterm, which pastes on neither Ctrl+V nor Ctrl+Shift+V: Shift+Insert pastes its primary
    // selection (the clipboard instead when it is set up so).
    shiftInsert,
};

// The paste keys of the window that has the keyboard focus, known by its WM_CLASS; Ctrl+V for
// every window that is not a known terminal, and when there is no display.
PasteKeys focusedPasteKeys();

// Posts the paste keys (press and release) to the focused window through XTest, with no other
// modifier in effect: modifier keys the user holds are lifted around the paste and pressed again
// after it. False when the display, XTest or one of the keys is missing.
bool postPaste(PasteKeys keys);

} // namespace platform
