#pragma once

namespace platform {

// Posts Ctrl+V (press and release) to the focused window through XTest, with no other modifier in
// effect: modifier keys the user holds are lifted around the paste and pressed again after it.
// False when the display or XTest is missing.
bool postPaste();

} // namespace platform
