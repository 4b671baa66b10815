/*
 * Holds a passive key grab on the root window through a display connection of its own, released
 * when that connection closes.
 */
#include "support/OtherClientKeyGrab.h"

#include <X11/Xlib.h>

namespace testsupport {

OtherClientKeyGrab::OtherClientKeyGrab(unsigned long keysym, unsigned modifiers)
    : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        return;
    }
    XGrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers, DefaultRootWindow(display_),
             True, GrabModeAsync, GrabModeAsync);
    // Returns only once the server has handled the grab.
    XSync(display_, False);
}

OtherClientKeyGrab::~OtherClientKeyGrab() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

} // namespace testsupport
