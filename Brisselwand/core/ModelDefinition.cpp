/*
 * Holds the fixed model catalogue and its queries: lookup by id, a recommendation from physical
 * memory, and a localized description kept in a second table keyed by the same ids. sizeText
 * formats a catalogue size for display.
 */
#include "core/ModelDefinition.h"

#include "platform/SystemResources.h"
#include "resources/StringTable.h"

#include <QLocale>
#include <cmath>

namespace {

struct Description {
    const char* id;
    const char* detail;
};

// Matched to catalogue rows by id rather than position; an id missing here gives an empty detail.
constexpr Description descriptions[] = {
    {"turbo-compact", "Fast and accurate, Russian and English"},
    {"large-v3-turbo", "A little more accurate, twice the size"},
    {"large-v3", "Most accurate, noticeably slower"},
    {"small", "Fastest, weaker with Russian"},
};

} // namespace

const QList<ModelDefinition>& ModelDefinition::all() {
    static const QList<ModelDefinition> catalogue{
        {QStringLiteral("turbo-compact"), QStringLiteral("large-v3-turbo-q5_0"),
         QStringLiteral("Turbo Compact"), 574},
        {QStringLiteral("large-v3-turbo"), QStringLiteral("large-v3-turbo"),
         QStringLiteral("Turbo"), 1624},
        {QStringLiteral("large-v3"), QStringLiteral("large-v3"), QStringLiteral("Large v3"), 3095},
        {QStringLiteral("small"), QStringLiteral("small"), QStringLiteral("Small"), 488},
    };
    return catalogue;
}

std::optional<ModelDefinition> ModelDefinition::find(const QString& id) {
    for (const ModelDefinition& row : all()) {
        if (row.id == id) {
            return row;
        }
    }
    return std::nullopt;
}

ModelDefinition ModelDefinition::recommended() {
    return recommendedFor(platform::physicalMemoryBytes());
}

ModelDefinition ModelDefinition::recommendedFor(std::uint64_t physicalMemoryBytes) {
    // The threshold is in GiB: 8,000,000,000 bytes is about 7.45 GiB and gets the small model,
    // while 8,589,934,592 bytes is exactly 8 GiB and gets turbo-compact.
    const double gibibytes = static_cast<double>(physicalMemoryBytes) / std::pow(2.0, 30);
    // Both ids must remain rows of all(), since find returns nothing for any other id and the
    // result is dereferenced without a check.
    return *find(gibibytes >= 7.5 ? QStringLiteral("turbo-compact") : QStringLiteral("small"));
}

QString ModelDefinition::detail() const {
    for (const Description& description : descriptions) {
        if (id == QLatin1String(description.id)) {
            return StringTable::localized(description.detail);
        }
    }
    return {};
}

QString sizeText(double mb) {
    const QLocale locale;
    // The unit is chosen before rounding: 999.6 MB shows as "1,000 MB", not "1.0 GB".
    if (mb < 1000) {
        const auto whole = static_cast<qlonglong>(std::round(mb));
        return StringTable::format("%@ MB", {locale.toString(whole)});
    }
    return StringTable::format("%@ GB", {locale.toString(mb / 1000, 'f', 1)});
}
