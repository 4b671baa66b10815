#pragma once

#include <QString>
#include <optional>

// A key combination in the stored form of the global-shortcut facility: the Mac virtual key code
// of the key and the Carbon modifier bits, so stored shortcuts read the same on every platform.
struct Shortcut {
    // Carbon modifier bits. Command maps to Ctrl, Control to Super, Option to Alt.
    static constexpr int commandKey = 0x100;
    static constexpr int shiftKey = 0x200;
    static constexpr int optionKey = 0x800;
    static constexpr int controlKey = 0x1000;

    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    // The modifier symbols in the order ⌃⌥⇧⌘, then the key's label ("Space" for the space bar).
    QString displayText() const;

    // The JSON object text the facility stores.
    QString toStoredText() const;
    // Nothing for anything that is not such a text.
    static std::optional<Shortcut> fromStoredText(const QString& text);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};
