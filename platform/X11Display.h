#pragma once

// Spelled as Xlib spells it, so including this header does not pull in Xlib's macros.
typedef struct _XDisplay Display;

namespace platform {

// A private connection to the session's X display, opened on first use and kept for the life of
// the process, for short requests from the main thread. Null without an X display.
Display* sharedX11Display();

} // namespace platform
