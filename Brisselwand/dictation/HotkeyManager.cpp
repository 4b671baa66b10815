/*
 * Turns the key monitor's events and the toggle shortcut's release into the dictation's callbacks.
 * The hold key is read from settings on every modifier change. A hold begins only when the
 * single-shot timer fires while that key is down with no blocking modifier, and any other key or
 * modifier change before then drops it. Callbacks are read when events arrive and are skipped
 * while unset. pause and resume count nesting and suspend the shortcut grabs while paused.
 */
#include "dictation/HotkeyManager.h"

#include "core/AppSettings.h"
#include "platform/KeyMonitor.h"
#include "platform/MacKeyCodes.h"

#include <QPointer>

namespace {

namespace Flag = platform::ModifierFlag;

// The hold key's keycode, the flag bit set while it is down, and the modifiers that keep a hold
// from starting.
struct HoldKeyRow {
    unsigned keycode;
    std::uint64_t pressedBit;
    std::uint64_t blocking;
};

// A hold key's own modifier is not in its blocking set, so the left-hand partner held first
// does not block it.
std::optional<HoldKeyRow> rowFor(HoldKey key) {
    switch (key) {
    case HoldKey::rightOption:
        return HoldKeyRow{platform::Keycode::rightAlt, Flag::rightOption,
                          Flag::shift | Flag::control | Flag::command};
    case HoldKey::rightCommand:
        return HoldKeyRow{platform::Keycode::rightCtrl, Flag::rightCommand,
                          Flag::shift | Flag::control | Flag::option};
    case HoldKey::function:
        return HoldKeyRow{platform::Keycode::menu, Flag::function,
                          Flag::shift | Flag::control | Flag::option | Flag::command};
    case HoldKey::off:
        break;
    }
    return std::nullopt;
}

void call(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

} // namespace

// Declared with the store only once, inside the static's initializer; later calls return the same
// name.
const ShortcutName& toggleRecording() {
    static const ShortcutName name = [] {
        ShortcutName declared{QStringLiteral("toggleRecording"),
                              Shortcut{49, platform::carbonShift | platform::carbonCommand}};
        ShortcutStore::shared().declare(declared);
        return declared;
    }();
    return name;
}

QStringList shortcutKeycaps() {
    const std::optional<Shortcut> shortcut =
        ShortcutStore::shared().shortcut(toggleRecording().name);
    return shortcut ? shortcut->keycaps() : QStringList();
}

HotkeyManager& HotkeyManager::shared() {
    // Created on first call and never deleted.
    static HotkeyManager* const instance = new HotkeyManager;
    return *instance;
}

HotkeyManager::HotkeyManager(std::chrono::milliseconds delay, QObject* parent) : QObject(parent) {
    pendingHold_.setSingleShot(true);
    pendingHold_.setInterval(delay);
    connect(&pendingHold_, &QTimer::timeout, this, &HotkeyManager::beginHold);
}

HotkeyManager::~HotkeyManager() = default;

void HotkeyManager::setOnToggle(std::function<void()> callback) {
    onToggle_ = std::move(callback);
}

void HotkeyManager::setOnHoldStart(std::function<void()> callback) {
    onHoldStart_ = std::move(callback);
}

void HotkeyManager::setOnHoldEnd(std::function<void()> callback) {
    onHoldEnd_ = std::move(callback);
}

void HotkeyManager::setOnHoldCancel(std::function<void()> callback) {
    onHoldCancel_ = std::move(callback);
}

void HotkeyManager::setOnEscape(std::function<void()> callback) {
    onEscape_ = std::move(callback);
}

void HotkeyManager::start() {
    // Both the shortcut action and its deferred call check the pointer, so a release after the
    // manager is gone does nothing.
    const QPointer<HotkeyManager> self(this);
    monitor_ = std::make_unique<platform::KeyMonitor>();
    // The shortcut's release comes on its grab's connection, every other key on the monitor's:
    // the toggle waits for the keys typed before it, so that an earlier Escape cannot cancel the
    // recording the toggle starts.
    ShortcutStore::shared().onKeyUp(toggleRecording().name, [self] {
        if (self) {
            self->monitor_->afterPendingEvents([self] {
                if (self) {
                    call(self->onToggle_);
                }
            });
        }
    });
    connect(monitor_.get(), &platform::KeyMonitor::keyEvent, this, &HotkeyManager::dispatchEvent);
}

void HotkeyManager::pause() {
    // Only the outermost pause acts: two pause() calls leave pauses_ at 2 and suspend the grabs
    // once.
    if (pauses_++ > 0) {
        return;
    }
    ShortcutStore::shared().setGrabsSuspended(true);
    pendingHold_.stop();
    // A hold cut off by the pause is reported as cancelled, not ended.
    if (holding_) {
        holding_ = false;
        call(onHoldCancel_);
    }
}

void HotkeyManager::resume() {
    // A resume without a pause is ignored. From 2 the count only drops to 1, and only the step to
    // 0 restores the grabs.
    if (pauses_ == 0 || --pauses_ > 0) {
        return;
    }
    ShortcutStore::shared().setGrabsSuspended(false);
}

void HotkeyManager::dispatchEvent(const platform::KeyEvent& event) {
    if (isPaused()) {
        return;
    }
    switch (event.type) {
    case platform::KeyEvent::Type::keyDown:
        handleKeyDown(event);
        break;
    case platform::KeyEvent::Type::flagsChanged:
        handleFlagsChanged(event);
        break;
    }
}

void HotkeyManager::handleFlagsChanged(const platform::KeyEvent& event) {
    const std::optional<HoldKeyRow> row = rowFor(AppSettings::shared().holdKey());
    if (!row) {
        return;
    }
    // A modifier change of another key, such as Shift pressed during the delay, drops a pending
    // hold but leaves a running one.
    if (event.keycode != row->keycode) {
        pendingHold_.stop();
        return;
    }
    if ((event.flags & row->pressedBit) != 0) {
        // Repeated flag events while the key stays down do not restart the delay, since the timer
        // is then active or a hold runs.
        if ((event.flags & row->blocking) == 0 && !pendingHold_.isActive() && !holding_) {
            pendingHold_.start();
        }
        return;
    }
    // A release before the delay ends is a tap and reports nothing. A release after it ends the
    // hold.
    pendingHold_.stop();
    if (holding_) {
        holding_ = false;
        call(onHoldEnd_);
    }
}

void HotkeyManager::handleKeyDown(const platform::KeyEvent& event) {
    // Escape's callback runs before the hold is cancelled. Any key down, Escape included, stops a
    // pending or running hold.
    if (event.keycode == platform::Keycode::escape) {
        call(onEscape_);
    }
    pendingHold_.stop();
    if (holding_) {
        holding_ = false;
        call(onHoldCancel_);
    }
}

void HotkeyManager::beginHold() {
    // Set before the callback, so the callback sees isHolding() as true.
    holding_ = true;
    call(onHoldStart_);
}
