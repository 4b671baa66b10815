#include "platform/KeyGrabber.h"

#include "platform/X11EventThread.h"

#include <X11/XKBlib.h>
#include <array>
#include <atomic>
#include <mutex>

namespace platform {

namespace {

// The grab must hold whether or not Caps Lock and Num Lock are on.
constexpr std::array<unsigned, 4> lockVariants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

} // namespace

struct KeyGrabber::Thread {
    X11EventThread x11;
    std::mutex mutex;
    KeyCode keycode = 0; // 0: nothing grabbed
    unsigned modifiers = 0;
    bool pressed = false; // touched by the reading thread only

    void ungrabLocked() {
        if (keycode == 0) {
            return;
        }
        for (const unsigned variant : lockVariants) {
            XUngrabKey(x11.display(), keycode, modifiers | variant, x11.root());
        }
        x11.syncAndTakeError();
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
        if (event.type != KeyPress && event.type != KeyRelease) {
            return;
        }
        Thread& t = *thread_;
        {
            const std::lock_guard guard(t.mutex);
            if (t.keycode == 0 || event.xkey.keycode != t.keycode) {
                return;
            }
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
    if (thread_->x11.display()) {
        ungrab();
    }
}

GrabResult KeyGrabber::grab(const KeyCombo& combo) {
    Thread& t = *thread_;
    Display* display = t.x11.display();
    if (!display) {
        return GrabResult::unavailable;
    }
    const std::lock_guard guard(t.mutex);
    t.ungrabLocked();
    const KeyCode keycode = XKeysymToKeycode(display, combo.keysym);
    if (keycode == 0) {
        return GrabResult::unavailable;
    }
    for (const unsigned variant : lockVariants) {
        XGrabKey(display, keycode, combo.modifiers | variant, t.x11.root(), True, GrabModeAsync,
                 GrabModeAsync);
    }
    t.keycode = keycode;
    t.modifiers = combo.modifiers;
    // The server answers BadAccess when another client holds any of the variants.
    const int error = t.x11.syncAndTakeError();
    if (error != 0) {
        t.ungrabLocked();
        return error == BadAccess ? GrabResult::inUse : GrabResult::unavailable;
    }
    return GrabResult::grabbed;
}

void KeyGrabber::ungrab() {
    if (!thread_->x11.display()) {
        return;
    }
    const std::lock_guard guard(thread_->mutex);
    thread_->ungrabLocked();
}

} // namespace platform
