#pragma once

namespace platform {

// Posts Ctrl+V (press and release) to the focused window through XTest, with no other modifier in
// effect: modifier keys the user holds are lifted around the paste and pressed again after it.
// A terminal emulator, which types Ctrl+V as a literal key, gets its paste key Ctrl+Shift+V.
// False when the display or XTest is missing.
bool postPaste();

} // namespace platform
