/*
 * Converts one history entry to and from its JSON form, storing the date as fractional seconds
 * from the 2001 reference date and the id as an upper-case UUID without braces. Decoding is
 * strict: one missing or mistyped member rejects the entry.
 */
#include "core/Dictation.h"

#include <cmath>

namespace {

// The stored dates count seconds from 2001-01-01 00:00:00 UTC, not from 1970.
constexpr qint64 referenceDateMSecsSinceEpoch = 978'307'200'000;

// Example: 2001-01-01 00:00:01.500 UTC gives 1500 ms past the reference, which is 1.5 seconds.
double referenceSeconds(const QDateTime& date) {
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMSecsSinceEpoch) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // Rounded to the nearest millisecond, with halves away from zero, so 1.2345 seconds becomes
    // 1235 ms; the result is in UTC.
    return QDateTime::fromMSecsSinceEpoch(referenceDateMSecsSinceEpoch +
                                              static_cast<qint64>(std::llround(seconds * 1000.0)),
                                          Qt::UTC);
}

} // namespace

QJsonObject Dictation::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("text"), text},
        {QStringLiteral("date"), referenceSeconds(date)},
        {QStringLiteral("duration"), duration},
    };
}

std::optional<Dictation> Dictation::fromJson(const QJsonValue& value) {
    // Indexing a non-object gives an undefined value, so reading the members before the isObject
    // check is harmless.
    const QJsonValue id = value[QLatin1String("id")];
    const QJsonValue text = value[QLatin1String("text")];
    const QJsonValue date = value[QLatin1String("date")];
    const QJsonValue duration = value[QLatin1String("duration")];
    if (!value.isObject() || !id.isString() || !text.isString() || !date.isDouble() ||
        !duration.isDouble() || !std::isfinite(date.toDouble())) {
        return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(id.toString());
    // Only the 36-character form counts, as the file is written.
    if (uuid.isNull() || id.toString().size() != 36) {
        return std::nullopt;
    }
    return Dictation{uuid, text.toString(), fromReferenceSeconds(date.toDouble()),
                     duration.toDouble()};
}
