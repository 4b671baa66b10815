#include "platform/SecureInput.h"

#include "platform/X11Display.h"

#include <X11/Xlib.h>

namespace platform {

bool isSecureInputActive() {
    Display* display = sharedX11Display();
    if (!display) {
        return false;
    }
    const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
    return result == AlreadyGrabbed || result == GrabFrozen;
}

} // namespace platform
