#pragma once

#include "platform/KeyEvent.h"

#include <QObject>
#include <memory>

namespace platform {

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

signals:
    void keyEvent(const platform::KeyEvent& event);

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

} // namespace platform
