#include "platform/KeyMonitor.h"

#include "platform/X11EventThread.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Keys our own paste posts, which the monitors must not mistake for the user's.
struct SyntheticEchoes {
    std::mutex mutex;
    std::deque<std::pair<SyntheticKey, Clock::time_point>> expected;
    std::atomic<int> activeMonitors = 0;

    // Drops the first expected key that matches; expectations older than a second are stale.
    bool consume(unsigned keycode, bool press) {
        const std::lock_guard guard(mutex);
        const auto now = Clock::now();
        while (!expected.empty() && now - expected.front().second > std::chrono::seconds(1)) {
            expected.pop_front();
        }
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (it->first.keycode == keycode && it->first.press == press) {
                expected.erase(it);
                return true;
            }
        }
        return false;
    }
};

SyntheticEchoes& echoes() {
    static SyntheticEchoes instance;
    return instance;
}

// The modifier bits a key contributes while it is down; 0 for an ordinary key.
std::uint64_t modifierBits(Display* display, unsigned keycode) {
    switch (keycode) {
    case Keycode::rightAlt:
        return ModifierFlag::option | ModifierFlag::rightOption;
    case Keycode::rightCtrl:
        return ModifierFlag::command | ModifierFlag::rightCommand;
    case Keycode::menu:
        return ModifierFlag::function;
    default:
        break;
    }
    switch (XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0)) {
    case XK_Shift_L:
    case XK_Shift_R:
        return ModifierFlag::shift;
    case XK_Control_L:
    case XK_Control_R:
        return ModifierFlag::command;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
        return ModifierFlag::option;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
        return ModifierFlag::control;
    case XK_Caps_Lock:
        return ModifierFlag::capsLock;
    default:
        return 0;
    }
}

} // namespace

void KeyMonitor::expectSyntheticKeys(const std::vector<SyntheticKey>& keys) {
    SyntheticEchoes& e = echoes();
    if (e.activeMonitors.load() == 0) {
        return;
    }
    const std::lock_guard guard(e.mutex);
    const auto now = Clock::now();
    for (const SyntheticKey& key : keys) {
        e.expected.emplace_back(key, now);
    }
}

struct KeyMonitor::Thread {
    X11EventThread x11;
    int xiOpcode = 0;
    bool active = false;
    std::set<unsigned> modifiersDown; // reading thread only

    std::uint64_t flags() const {
        std::uint64_t result = 0;
        for (const unsigned keycode : modifiersDown) {
            result |= modifierBits(x11.display(), keycode);
        }
        return result;
    }
};

KeyMonitor::KeyMonitor(QObject* parent) : QObject(parent), thread_(std::make_unique<Thread>()) {
    Thread& t = *thread_;
    Display* display = t.x11.display();
    int event = 0;
    int error = 0;
    if (!display || !XQueryExtension(display, "XInputExtension", &t.xiOpcode, &event, &error)) {
        return;
    }
    // From XInput 2.1 on, raw events reach us while another client holds a keyboard grab: our own
    // shortcut grab while its key is down, a password prompt, a menu. Under 2.0 a modifier
    // released during such a grab would stay down for us and Escape would go unseen.
    int major = 2;
    int minor = 1;
    if (XIQueryVersion(display, &major, &minor) != Success) {
        return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, t.x11.root(), &mask, 1);
    t.active = true;
    ++echoes().activeMonitors;
    t.x11.run([this](XEvent& e) {
        Thread& th = *thread_;
        if (e.type != GenericEvent || e.xcookie.extension != th.xiOpcode ||
            !XGetEventData(th.x11.display(), &e.xcookie)) {
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
        const bool press = e.xcookie.evtype == XI_RawKeyPress;
        const bool repeat = (raw->flags & XIKeyRepeat) != 0;
        const auto keycode = static_cast<unsigned>(raw->detail);
        XFreeEventData(th.x11.display(), &e.xcookie);
        if ((press || e.xcookie.evtype == XI_RawKeyRelease) && !echoes().consume(keycode, press)) {
            handleRaw(keycode, press, repeat);
        }
    });
}

void KeyMonitor::afterPendingEvents(std::function<void()> callback) {
    if (!thread_->active) {
        callback();
        return;
    }
    thread_->x11.afterPendingEvents([this, callback = std::move(callback)] {
        // Queued behind the events the reading thread has just handed over.
        QMetaObject::invokeMethod(this, callback, Qt::QueuedConnection);
    });
}

void KeyMonitor::handleRaw(unsigned keycode, bool press, bool repeat) {
    Thread& t = *thread_;
    if (modifierBits(t.x11.display(), keycode) != 0) {
        if (repeat) {
            return;
        }
        if (press) {
            t.modifiersDown.insert(keycode);
        } else {
            t.modifiersDown.erase(keycode);
        }
        emit keyEvent({KeyEvent::Type::flagsChanged, keycode, t.flags()});
    } else if (press) {
        emit keyEvent({KeyEvent::Type::keyDown, keycode, t.flags()});
    }
}

KeyMonitor::~KeyMonitor() {
    if (thread_->active) {
        --echoes().activeMonitors;
    }
}

bool KeyMonitor::isActive() const {
    return thread_->active;
}

} // namespace platform
