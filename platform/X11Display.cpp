#include "platform/X11Display.h"

#include <X11/Xlib.h>

namespace platform {

Display* sharedX11Display() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

} // namespace platform
