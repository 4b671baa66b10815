#pragma once

// Spelled as Xlib spells it, so including this header does not pull in Xlib's macros.
typedef struct _XDisplay Display;

namespace platform {

// A private connection to the session's X display, opened on first use and kept for the life of
// the process, for short requests from the main thread. Null without an X display.
Display* sharedX11Display();

// The process whose X connection made a window, as the X server knows it. An application may
// open several connections (one for its windows, one for its clipboard): each of their windows
// gives the same process. 0 when it is not known: no display, a client on another machine, or a
// server without the X-Resource extension.
long x11ProcessOf(unsigned long window);

} // namespace platform
