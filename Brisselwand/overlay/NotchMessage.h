#pragma once

#include <QString>
#include <cstddef>
#include <optional>

// The symbol drawn at the left of an overlay message. Its raw value is the case name.
enum class NotchIcon { copy, micOff, headphones, warning, download, lock, check, clock };

QString rawValue(NotchIcon icon);
// Exactly the eight raw values, compared with their letter case; anything else gives nothing.
std::optional<NotchIcon> notchIconFromRawValue(const QString& raw);
// The name of the symbol drawn for the icon (resources/icons/<name>.svg).
QString symbolName(NotchIcon icon);
size_t qHash(NotchIcon icon, size_t seed = 0);

// Only chooses the colour of a message's symbol.
enum class NotchTone { warn, muted, ok };

// What a message's button asks the recording coordinator to do.
enum class NotchAction {
    fixAccessibility,
    openMicrophoneSettings,
    downloadModel,
    retry,
    keepCurrentModel,
};

// The localized button title of an action.
QString title(NotchAction action);

struct NotchMessage {
    NotchIcon icon = NotchIcon::warning;
    NotchTone tone = NotchTone::warn;
    QString title;
    // Present (even when empty) makes the overlay 12 points taller.
    std::optional<QString> subtitle;
    std::optional<NotchAction> action;
    // Seconds before the overlay hides itself; builders pass the same number to show().
    double duration = 0;

    bool operator==(const NotchMessage&) const = default;
};
