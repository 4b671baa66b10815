#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A key combination in the stored form of the global-shortcut facility: the Mac virtual key code
// of the key and the Carbon modifier bits, so stored shortcuts read the same on every platform.
// The modifier bits are platform::carbonCommand, carbonShift, carbonOption and carbonControl.
struct Shortcut {
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    // The modifier symbols in the order ⌃⌥⇧⌘, then the key's label ("Space" for the space bar).
    QString displayText() const;

    // The keycap labels: one per modifier in the order ⌘ ⇧ ⌥ ⌃, then the key ("Space" for the
    // space bar).
    QStringList keycaps() const;

    // The JSON object text the facility stores.
    QString toStoredText() const;
    // Nothing for anything that is not such a text.
    static std::optional<Shortcut> fromStoredText(const QString& text);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Keycap labels as the user reads them here: the modifier symbols through the string table (⌘ is
// Ctrl on this desktop), every other label as it stands.
QStringList localizedKeycaps(const QStringList& keycaps);
