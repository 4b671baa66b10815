#include "platform/PreferencesStore.h"

#include "platform/AtomicFile.h"
#include "platform/StandardFolders.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

namespace {

// On disk: {"key": {"type": "boolean"|"integer"|"double"|"string", "value": ...}}. Integers are
// written as decimal text, because a JSON number cannot carry every 64-bit integer exactly.
const QString typeMember = QStringLiteral("type");
const QString valueMember = QStringLiteral("value");

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QJsonObject encode(const PreferenceValue& value) {
    return std::visit(
        Overloaded{
            [](bool v) {
                return QJsonObject{{typeMember, QStringLiteral("boolean")}, {valueMember, v}};
            },
            [](std::int64_t v) {
                return QJsonObject{{typeMember, QStringLiteral("integer")},
                                   {valueMember, QString::number(v)}};
            },
            [](double v) {
                return QJsonObject{{typeMember, QStringLiteral("double")}, {valueMember, v}};
            },
            [](const QString& v) {
                return QJsonObject{{typeMember, QStringLiteral("string")}, {valueMember, v}};
            },
        },
        value);
}

std::optional<PreferenceValue> decode(const QJsonValue& entry) {
    const QString type = entry[typeMember].toString();
    const QJsonValue value = entry[valueMember];
    if (type == QLatin1String("boolean") && value.isBool()) {
        return value.toBool();
    }
    if (type == QLatin1String("integer") && value.isString()) {
        bool ok = false;
        const qlonglong integer = value.toString().toLongLong(&ok);
        return ok ? std::optional<PreferenceValue>(std::int64_t{integer}) : std::nullopt;
    }
    if (type == QLatin1String("double") && value.isDouble()) {
        return value.toDouble();
    }
    if (type == QLatin1String("string") && value.isString()) {
        return value.toString();
    }
    return std::nullopt;
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath) : m_filePath(std::move(filePath)) {
    load();
}

PreferencesStore& PreferencesStore::standard() {
    static PreferencesStore store(configurationFolder() +
                                  QStringLiteral("/Brisselwand/preferences.json"));
    return store;
}

void PreferencesStore::load() {
    QFile file(m_filePath);
    if (!file.exists()) {
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = file.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(file.readAll(), &error)
                                       : QJsonDocument();
    if (!document.isObject()) {
        m_keepAsideBeforeSaving = true;
        return;
    }
    const QJsonObject entries = document.object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // One undecodable entry costs that entry only; the others still count.
        if (const auto value = decode(it.value())) {
            m_values.insert(it.key(), *value);
        }
    }
}

bool PreferencesStore::save() {
    if (m_keepAsideBeforeSaving) {
        moveAside(m_filePath);
        m_keepAsideBeforeSaving = false;
    }
    QJsonObject entries;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        entries.insert(it.key(), encode(it.value()));
    }
    return !writeFileAtomically(m_filePath, QJsonDocument(entries).toJson(QJsonDocument::Indented));
}

std::optional<PreferenceValue> PreferencesStore::object(const QString& key) const {
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? std::nullopt : std::optional<PreferenceValue>(*it);
}

std::optional<QString> PreferencesStore::string(const QString& key) const {
    const auto value = object(key);
    if (value && std::holds_alternative<QString>(*value)) {
        return std::get<QString>(*value);
    }
    return std::nullopt;
}

bool PreferencesStore::boolean(const QString& key) const {
    const auto value = object(key);
    if (!value) {
        return false;
    }
    return std::visit(Overloaded{
                          [](bool v) { return v; },
                          [](std::int64_t v) { return v != 0; },
                          [](double v) { return v != 0.0; },
                          [](const QString& v) {
                              const QString text = v.trimmed().toLower();
                              return text == QLatin1String("true") ||
                                     text == QLatin1String("yes") || text.toLongLong() != 0;
                          },
                      },
                      *value);
}

double PreferencesStore::real(const QString& key) const {
    const auto value = object(key);
    if (!value) {
        return 0.0;
    }
    return std::visit(Overloaded{
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](std::int64_t v) { return static_cast<double>(v); },
                          [](double v) { return v; },
                          [](const QString& v) { return v.trimmed().toDouble(); },
                      },
                      *value);
}

bool PreferencesStore::set(const QString& key, const PreferenceValue& value) {
    m_values.insert(key, value);
    return save();
}

bool PreferencesStore::remove(const QString& key) {
    m_values.remove(key);
    return save();
}

} // namespace platform
