#pragma once

#include "dictation/ShortcutStore.h"
#include "platform/KeyEvent.h"
#include "platform/KeyMonitor.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>

// The name of the global shortcut that starts and stops a dictation; declared with the default
// Ctrl+Shift+Space on first use.
const ShortcutName& toggleRecording();

// The keycap labels of the toggle shortcut: the modifier symbols in the order ⌘ ⇧ ⌥ ⌃, then the
// key ("Space" for the space bar); empty when no shortcut is set.
QStringList shortcutKeycaps();

// Turns keyboard input anywhere on the desktop into the dictation's events: the release of the
// toggle shortcut, the start, end and cancellation of a hold of the hold-to-talk key, and Escape.
// Every callback runs on the main thread.
class HotkeyManager : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds holdDelay{180};

    static HotkeyManager& shared();

    // `delay` is how long the hold key must stay down alone before a hold begins.
    explicit HotkeyManager(std::chrono::milliseconds delay = holdDelay, QObject* parent = nullptr);
    ~HotkeyManager() override;

    void setOnToggle(std::function<void()> callback);
    void setOnHoldStart(std::function<void()> callback);
    void setOnHoldEnd(std::function<void()> callback);
    void setOnHoldCancel(std::function<void()> callback);
    void setOnEscape(std::function<void()> callback);

    // Registers the toggle shortcut's action and starts watching every application's keys
    // (seen, never swallowed). Called once, after the callbacks are set.
    void start();

    // While paused (a shortcut recorder wants the keys) the toggle shortcut is not grabbed and
    // neither the hold key nor Escape is reported; a hold in progress is cancelled. Pauses nest:
    // each pause() is ended by one resume().
    void pause();
    void resume();
    bool isPaused() const { return pauses_ > 0; }

    // Sends a monitored event to the hold-key state machine or the key-down handler; ignored
    // while paused.
    void dispatchEvent(const platform::KeyEvent& event);
    void handleFlagsChanged(const platform::KeyEvent& event);
    void handleKeyDown(const platform::KeyEvent& event);

    bool isHoldPending() const { return pendingHold_.isActive(); }
    bool isHolding() const { return holding_; }

private:
    void beginHold();

    std::function<void()> onToggle_;
    std::function<void()> onHoldStart_;
    std::function<void()> onHoldEnd_;
    std::function<void()> onHoldCancel_;
    std::function<void()> onEscape_;
    std::unique_ptr<platform::KeyMonitor> monitor_;
    QTimer pendingHold_;
    bool holding_ = false;
    int pauses_ = 0;
};
