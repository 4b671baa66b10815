#pragma once

#include "overlay/NotchMessage.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <optional>
#include <variant>

// What the overlay shows. Two contents are equal when they have the same case and equal values.
struct NotchContent {
    struct Hidden {
        bool operator==(const Hidden&) const = default;
    };
    // A running recording, timed from start.
    struct Recording {
        QDateTime start;
        bool operator==(const Recording&) const = default;
    };
    // A recording being transcribed; note replaces the default caption.
    struct Transcribing {
        QDateTime start;
        std::optional<QString> note;
        bool operator==(const Transcribing&) const = default;
    };
    // The dictated text, after it was typed.
    struct Done {
        QString text;
        bool operator==(const Done&) const = default;
    };
    struct Message {
        NotchMessage message;
        bool operator==(const Message&) const = default;
    };

    std::variant<Hidden, Recording, Transcribing, Done, Message> value;

    static NotchContent hidden() { return {}; }
    static NotchContent recording(QDateTime start) { return {Recording{std::move(start)}}; }
    static NotchContent transcribing(QDateTime start, std::optional<QString> note = std::nullopt) {
        return {Transcribing{std::move(start), std::move(note)}};
    }
    static NotchContent done(QString text) { return {Done{std::move(text)}}; }
    static NotchContent message(NotchMessage message) { return {Message{std::move(message)}}; }

    template <typename Case> bool is() const { return std::holds_alternative<Case>(value); }
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }

    bool operator==(const NotchContent&) const = default;
};

Q_DECLARE_METATYPE(NotchContent)
