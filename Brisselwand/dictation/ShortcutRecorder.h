#pragma once

#include "dictation/ShortcutStore.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

// The control in which the user sees a global shortcut as keycaps, records a new combination or
// clears it. A click on the field starts recording: the next key pressed together with Ctrl, Alt
// or Super (a function key also alone) becomes the combination, stored through the shortcut
// facility at once. Escape, another click on the field or the focus leaving cancels. A bare key
// is refused and recording goes on. While it records, HotkeyManager is paused, so the current
// combination and the hold key reach the control instead of starting a dictation. A combination
// another program holds is refused with the note "In use by another app".
class ShortcutRecorder : public QWidget {
    Q_OBJECT

public:
    // Called on the main thread after the user stored a combination, or nothing after a clearing.
    using ChangeCallback = std::function<void(std::optional<Shortcut>)>;

    explicit ShortcutRecorder(const ShortcutName& name, ChangeCallback onChange = {},
                              QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return recording_; }
    void startRecording();
    void cancelRecording();
    // Clears the combination (stored as cleared) and tells the change callback.
    void clear();

    // Whether the note says that another program holds the combination: the one just tried, or
    // the stored one.
    bool showsInUse() const;

    QAbstractButton* field() const { return field_; }
    QAbstractButton* clearButton() const { return clearButton_; }

private:
    // Takes a key press while recording; true when the key was used (stored, refused or
    // cancelling).
    bool takeKey(int qtKey, unsigned nativeKeycode, Qt::KeyboardModifiers modifiers);
    // Stops recording; HotkeyManager resumes when `finishingKey` comes up, or at once without one.
    void endRecording(std::optional<unsigned> finishingKey);
    void resumeHotkeys();
    void refresh();

    ShortcutName name_;
    ChangeCallback onChange_;
    QAbstractButton* field_;
    QAbstractButton* clearButton_;
    QLabel* note_;
    bool recording_ = false;
    bool pausedHotkeys_ = false;
    bool grabbedKeyboard_ = false;
    // The key that ended recording; HotkeyManager resumes when it comes up.
    std::optional<unsigned> finishingKey_;
    bool refusedBareKey_ = false;
    bool attemptInUse_ = false;
};
