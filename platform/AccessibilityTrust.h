#pragma once

namespace platform {

// Whether this process may post synthetic key events into other applications: true when the
// session's X display offers the XTest extension. A native Wayland session without an X display,
// or an X server started without XTest, is not trusted. X11 has no prompt to ask the user with.
bool isAccessibilityTrusted();

} // namespace platform
