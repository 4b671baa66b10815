#include "dictation/Shortcut.h"

#include "platform/MacKeyCodes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <utility>

namespace {

const QString keyCodeMember = QStringLiteral("carbonKeyCode");
const QString modifiersMember = QStringLiteral("carbonModifiers");

} // namespace

QString Shortcut::displayText() const {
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

QString Shortcut::toStoredText() const {
    const QJsonObject object{{keyCodeMember, carbonKeyCode}, {modifiersMember, carbonModifiers}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<Shortcut> Shortcut::fromStoredText(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject object = document.object();
    const QJsonValue keyCode = object.value(keyCodeMember);
    const QJsonValue modifiers = object.value(modifiersMember);
    const auto isInteger = [](const QJsonValue& value) {
        return value.isDouble() && value.toDouble() == value.toInteger();
    };
    if (!document.isObject() || !isInteger(keyCode) || !isInteger(modifiers)) {
        return std::nullopt;
    }
    return Shortcut{static_cast<int>(keyCode.toInteger()), static_cast<int>(modifiers.toInteger())};
}
