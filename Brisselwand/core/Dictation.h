#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One history entry.
struct Dictation {
    QUuid id;
    // The text as it was delivered.
    QString text;
    // When it was delivered.
    QDateTime date;
    // Seconds of recorded audio.
    double duration = 0;

    bool operator==(const Dictation&) const = default;

    // The stored form: {"id": upper-case UUID, "text", "date": seconds since 2001-01-01 00:00 UTC,
    // "duration"}.
    QJsonObject toJson() const;
    // Nothing unless all four members are present with the right types; other members are
    // ignored.
    static std::optional<Dictation> fromJson(const QJsonValue& value);
};
