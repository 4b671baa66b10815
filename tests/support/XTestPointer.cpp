/*
 * Opens its own display connection for its lifetime and fakes left-button clicks through XTest.
 */
#include "support/XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

XTestPointer::XTestPointer() : display_(XOpenDisplay(nullptr)) {}

XTestPointer::~XTestPointer() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

void XTestPointer::click(QPoint screenPoint) {
    // Screen -1 moves the pointer on the screen it is already on.
    XTestFakeMotionEvent(display_, -1, screenPoint.x(), screenPoint.y(), CurrentTime);
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    // XSync returns only after the server has processed the motion and both button events.
    XSync(display_, False);
}

} // namespace testsupport
