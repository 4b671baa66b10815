/*
 * Translates each hold key case to its stored name and its display label through one table of
 * rows, indexed by the case's value for forward lookups and scanned in order for the reverse
 * lookup from stored text.
 */
#include "core/HoldKey.h"

#include "resources/StringTable.h"

namespace {

struct HoldKeyNames {
    HoldKey key;
    const char* raw;
    const char* label;
};

// Rows must stay in the enum's declaration order, since namesOf indexes this array by the case's
// integer value.
constexpr HoldKeyNames names[] = {
    {HoldKey::rightOption, "rightOption", "Right ⌥ Option"},
    {HoldKey::rightCommand, "rightCommand", "Right ⌘ Command"},
    {HoldKey::function, "function", "Fn"},
    {HoldKey::off, "off", "Off"},
};

const HoldKeyNames& namesOf(HoldKey key) {
    return names[static_cast<int>(key)];
}

} // namespace

const QList<HoldKey>& allHoldKeys() {
    static const QList<HoldKey> keys{HoldKey::rightOption, HoldKey::rightCommand, HoldKey::function,
                                     HoldKey::off};
    return keys;
}

QString holdKeyRawValue(HoldKey key) {
    return QString::fromLatin1(namesOf(key).raw);
}

std::optional<HoldKey> holdKeyFromRawValue(const QString& raw) {
    for (const HoldKeyNames& entry : names) {
        if (raw == QLatin1String(entry.raw)) {
            return entry.key;
        }
    }
    return std::nullopt;
}

QString holdKeyLabel(HoldKey key) {
    return StringTable::localized(namesOf(key).label);
}
