/*
 * Opens its own display connection for its lifetime and turns each key call into an XTest fake key
 * event. Each event is synced, so the server has processed it before the call returns. Keysym
 * calls are mapped to keycodes through the current keyboard mapping; keycode calls send the code
 * as given.
 */
#include "support/XTestKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

// display_ is null when no display can be opened, and the destructor allows for that.
XTestKeyboard::XTestKeyboard() : display_(XOpenDisplay(nullptr)) {}

XTestKeyboard::~XTestKeyboard() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

void XTestKeyboard::press(unsigned long keysym) {
    send(XKeysymToKeycode(display_, keysym), true);
}

void XTestKeyboard::release(unsigned long keysym) {
    send(XKeysymToKeycode(display_, keysym), false);
}

// For example, chord({Control_L, v}) presses Ctrl, then V, then releases Ctrl, then V.
void XTestKeyboard::chord(std::initializer_list<unsigned long> keysyms) {
    for (const unsigned long keysym : keysyms) {
        press(keysym);
    }
    for (const unsigned long keysym : keysyms) {
        release(keysym);
    }
}

void XTestKeyboard::pressCode(unsigned keycode) {
    send(keycode, true);
}

void XTestKeyboard::releaseCode(unsigned keycode) {
    send(keycode, false);
}

void XTestKeyboard::send(unsigned keycode, bool down) {
    XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
    XSync(display_, False);
}

} // namespace testsupport
