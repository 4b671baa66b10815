/*
 * Converts a combination of Carbon modifier bits and a Mac key code into text for display, into
 * keycap labels, and into a compact JSON text for storage, and parses that text back. keycaps is
 * built from displayText: it splits out the modifier symbols, reorders them and trims the key
 * label.
 */
#include "dictation/Shortcut.h"

#include "platform/MacKeyCodes.h"
#include "resources/StringTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <utility>

namespace {

// These JSON member names are shared by toStoredText and fromStoredText. Texts stored under other
// names read back as nothing.
const QString keyCodeMember = QStringLiteral("carbonKeyCode");
const QString modifiersMember = QStringLiteral("carbonModifiers");

// The order of the modifier keycaps: Command first, Control last.
const QStringList& modifierOrder() {
    // keycaps sorts the modifiers by their index in this list. localizedKeycaps uses the list to
    // tell modifier symbols from key labels.
    static const QStringList order{QStringLiteral("⌘"), QStringLiteral("⇧"), QStringLiteral("⌥"),
                                   QStringLiteral("⌃")};
    return order;
}

} // namespace

QString Shortcut::displayText() const {
    // The table order sets the order in displayText. For example, Command together with Shift
    // gives "⇧⌘" followed by the key label.
    static const std::array<std::pair<int, QString>, 4> symbols{{
        {platform::carbonControl, QStringLiteral("⌃")},
        {platform::carbonOption, QStringLiteral("⌥")},
        {platform::carbonShift, QStringLiteral("⇧")},
        {platform::carbonCommand, QStringLiteral("⌘")},
    }};
    QString text;
    for (const auto& [bit, symbol] : symbols) {
        if (carbonModifiers & bit) {
            text += symbol;
        }
    }
    return text + platform::macKeyCodeLabel(carbonKeyCode);
}

QStringList Shortcut::keycaps() const {
    const QStringList& order = modifierOrder();
    QStringList modifiers;
    QString key;
    // Each character of displayText that equals a modifier symbol goes to the modifiers. Every
    // other character goes to the key label.
    for (const QChar c : displayText()) {
        if (order.contains(QString(c))) {
            modifiers.append(QString(c));
        } else {
            key.append(c);
        }
    }
    // Sorting by position in modifierOrder turns "⌃⌥⇧⌘" into "⌘⇧⌥⌃".
    std::sort(modifiers.begin(), modifiers.end(), [&order](const QString& a, const QString& b) {
        return order.indexOf(a) < order.indexOf(b);
    });
    // Only spaces and tabs are trimmed, from both ends of the label.
    while (!key.isEmpty() && (key.front() == u' ' || key.front() == u'\t')) {
        key.remove(0, 1);
    }
    while (!key.isEmpty() && (key.back() == u' ' || key.back() == u'\t')) {
        key.chop(1);
    }
    // A label that is empty after trimming leaves only the modifier keycaps.
    if (key.isEmpty()) {
        return modifiers;
    }
    // "space" in any letter case becomes "Space". For example, " SPACE " trims to "SPACE", which
    // becomes "Space".
    if (key.toLower() == u"space") {
        key = QStringLiteral("Space");
    }
    return modifiers << key;
}

QStringList localizedKeycaps(const QStringList& keycaps) {
    QStringList labels;
    for (const QString& keycap : keycaps) {
        // Modifier symbols are looked up in the string table with their UTF-8 text as the key.
        labels.append(modifierOrder().contains(keycap)
                          ? StringTable::localized(keycap.toUtf8().constData())
                          : keycap);
    }
    return labels;
}

QString Shortcut::toStoredText() const {
    // For example, key code 49 with modifiers 256 gives
    // {"carbonKeyCode":49,"carbonModifiers":256}.
    const QJsonObject object{{keyCodeMember, carbonKeyCode}, {modifiersMember, carbonModifiers}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<Shortcut> Shortcut::fromStoredText(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject object = document.object();
    const QJsonValue keyCode = object.value(keyCodeMember);
    const QJsonValue modifiers = object.value(modifiersMember);
    // JSON numbers are doubles. A missing member, a non-number or a fractional value such as 12.5
    // fails this comparison.
    const auto isInteger = [](const QJsonValue& value) {
        return value.isDouble() && value.toDouble() == value.toInteger();
    };
    // A document that is not an object, such as an array or unparseable text, is rejected here
    // even though its lookups above came back empty.
    if (!document.isObject() || !isInteger(keyCode) || !isInteger(modifiers)) {
        return std::nullopt;
    }
    return Shortcut{static_cast<int>(keyCode.toInteger()), static_cast<int>(modifiers.toInteger())};
}
