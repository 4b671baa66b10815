/*
 * Maps each icon to its raw case name and its symbol name through one table, and parses raw names
 * back to icons. Icons are hashed by their raw names, and each action gets its localized button
 * title.
 */
#include "overlay/NotchMessage.h"

#include "resources/StringTable.h"

#include <QHash>
#include <array>

namespace {

struct IconNames {
    NotchIcon icon;
    const char* raw;
    const char* symbol;
};

// Rows are in enum order, because namesOf indexes the table by the icon's numeric value; a new
// icon needs its row at the matching position and a raised count.
constexpr std::array<IconNames, 8> iconNames{{
    {NotchIcon::copy, "copy", "doc.on.doc"},
    {NotchIcon::micOff, "micOff", "mic.slash"},
    {NotchIcon::headphones, "headphones", "headphones"},
    {NotchIcon::warning, "warning", "exclamationmark.triangle"},
    {NotchIcon::download, "download", "arrow.down.to.line"},
    {NotchIcon::lock, "lock", "lock"},
    {NotchIcon::check, "check", "checkmark"},
    {NotchIcon::clock, "clock", "hourglass"},
}};

const IconNames& namesOf(NotchIcon icon) {
    // at() throws std::out_of_range for a value beyond the eight rows instead of reading past the
    // table.
    return iconNames.at(static_cast<std::size_t>(icon));
}

} // namespace

QString rawValue(NotchIcon icon) {
    return QString::fromLatin1(namesOf(icon).raw);
}

std::optional<NotchIcon> notchIconFromRawValue(const QString& raw) {
    // Linear search over the eight rows with an exact, case-sensitive comparison.
    for (const IconNames& names : iconNames) {
        if (raw == QLatin1String(names.raw)) {
            return names.icon;
        }
    }
    return std::nullopt;
}

QString symbolName(NotchIcon icon) {
    return QString::fromLatin1(namesOf(icon).symbol);
}

size_t qHash(NotchIcon icon, size_t seed) {
    // Each icon has its own raw name, so hashing the name gives equal icons equal hashes.
    return qHash(rawValue(icon), seed);
}

QString title(NotchAction action) {
    switch (action) {
    case NotchAction::fixAccessibility:
        return StringTable::localized("Fix");
    case NotchAction::openMicrophoneSettings:
        return StringTable::localized("Open Settings");
    case NotchAction::downloadModel:
        return StringTable::localized("Download");
    case NotchAction::retry:
        return StringTable::localized("Try again");
    case NotchAction::keepCurrentModel:
        return StringTable::localized("OK");
    }
    // Reached only for a value outside the five actions; it gives an empty title.
    return {};
}
