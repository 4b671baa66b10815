#pragma once

#include <QObject>
#include <memory>

namespace platform {

// A key combination in X terms.
struct KeyCombo {
    unsigned long keysym = 0;
    unsigned modifiers = 0; // X modifier masks: ShiftMask, ControlMask, Mod1Mask (Alt), Mod4Mask
};

// What became of a grab.
enum class GrabResult {
    grabbed,
    inUse,       // another X client already holds the combination
    unavailable, // no X display, or no key of the keyboard makes the combination's symbol
};

// Grabs one key combination on the root window (with the Num Lock and Caps Lock variants) on its
// own X connection and thread, and reports each release of it on the main thread, once per press
// however long the key auto-repeats.
class KeyGrabber : public QObject {
    Q_OBJECT

public:
    explicit KeyGrabber(QObject* parent = nullptr);
    ~KeyGrabber() override;

    // Replaces the current grab; after a failure nothing is grabbed.
    GrabResult grab(const KeyCombo& combo);
    void ungrab();

signals:
    void released();

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

} // namespace platform
