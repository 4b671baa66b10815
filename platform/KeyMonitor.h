#pragma once

#include "platform/KeyEvent.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// One key event that our own synthetic input is about to post.
struct SyntheticKey {
    unsigned keycode = 0;
    bool press = false;
};

// Watches every application's keys through XInput2 raw events on its own X connection and thread,
// and hands each event to the main thread; no key is swallowed. Modifier keys (and the Menu key)
// arrive as flagsChanged with the modifiers held after the event, other keys as keyDown on press.
// Keys that our own synthetic paste posts are left out.
class KeyMonitor : public QObject {
    Q_OBJECT

public:
    explicit KeyMonitor(QObject* parent = nullptr);
    ~KeyMonitor() override;

    // False when there is no X display or it lacks XInput2.
    bool isActive() const;

    // Calls `callback` on the main thread after every key event this monitor was sent before the
    // call: keys that reach the application another way (a grabbed shortcut) then keep their
    // order with the monitored ones. At once while the monitor is not active.
    void afterPendingEvents(std::function<void()> callback);

    // Announces keys we are about to post ourselves, so no monitor reports them as the user's.
    // Ignored while no monitor runs.
    static void expectSyntheticKeys(const std::vector<SyntheticKey>& keys);

signals:
    void keyEvent(const platform::KeyEvent& event);

private:
    void handleRaw(unsigned keycode, bool press, bool repeat);

    struct Thread;
    std::unique_ptr<Thread> thread_;
};

} // namespace platform
