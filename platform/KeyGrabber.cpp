#include "platform/KeyGrabber.h"

#include "platform/X11EventThread.h"

#include <X11/XKBlib.h>
#include <array>

namespace platform {

namespace {

// The grab must hold whether or not Caps Lock and Num Lock are on.
constexpr std::array<unsigned, 4> lockVariants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

} // namespace

struct KeyGrabber::Thread {
    X11EventThread x11;
    // Touched only inside X11EventThread::request() and by the handler, which never run at once.
    KeyCode keycode = 0; // 0: nothing grabbed
    unsigned modifiers = 0;
    bool pressed = false;

    void sendUngrab(Display* display) {
        if (keycode == 0) {
            return;
        }
        for (const unsigned variant : lockVariants) {
            XUngrabKey(display, keycode, modifiers | variant, x11.root());
        }
        keycode = 0;
    }
};

KeyGrabber::KeyGrabber(QObject* parent) : QObject(parent), thread_(std::make_unique<Thread>()) {
    Display* display = thread_->x11.display();
    if (!display) {
        return;
    }
    // Held keys then repeat as presses alone, so each release is a real one.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    thread_->x11.run([this](XEvent& event) {
        Thread& t = *thread_;
        if ((event.type != KeyPress && event.type != KeyRelease) || t.keycode == 0 ||
            event.xkey.keycode != t.keycode) {
            return;
        }
        if (event.type == KeyPress) {
            t.pressed = true;
        } else if (t.pressed) {
            t.pressed = false;
            emit released();
        }
    });
}

KeyGrabber::~KeyGrabber() {
    ungrab();
}

GrabResult KeyGrabber::grab(const KeyCombo& combo) {
    Thread& t = *thread_;
    if (!t.x11.display()) {
        return GrabResult::unavailable;
    }
    bool keyMissing = false;
    const int error = t.x11.request([&t, &combo, &keyMissing](Display* display) {
        t.sendUngrab(display);
        const KeyCode keycode = XKeysymToKeycode(display, combo.keysym);
        if (keycode == 0) {
            keyMissing = true;
            return;
        }
        for (const unsigned variant : lockVariants) {
            XGrabKey(display, keycode, combo.modifiers | variant, t.x11.root(), True, GrabModeAsync,
                     GrabModeAsync);
        }
        t.keycode = keycode;
        t.modifiers = combo.modifiers;
    });
    if (keyMissing) {
        return GrabResult::unavailable;
    }
    // The server answers BadAccess when another client holds any of the variants.
    if (error != 0) {
        ungrab();
        return error == BadAccess ? GrabResult::inUse : GrabResult::unavailable;
    }
    return GrabResult::grabbed;
}

void KeyGrabber::ungrab() {
    Thread& t = *thread_;
    if (t.x11.display()) {
        t.x11.request([&t](Display* display) { t.sendUngrab(display); });
    }
}

} // namespace platform
