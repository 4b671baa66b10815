#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace platform {

// One stored preference. The four kinds stay apart on disk, because readers treat a stored
// Boolean, integer, double and text differently.
using PreferenceValue = std::variant<bool, std::int64_t, double, QString>;

// The user's preferences: one JSON file that records each value with its kind. The file is read
// once, when the store is made; every change is written through at once and atomically. A file
// that cannot be read or decoded yields an empty store and is moved aside, not overwritten, the
// first time a change is written.
class PreferencesStore {
public:
    explicit PreferencesStore(QString filePath);

    // The application's store: $XDG_CONFIG_HOME/Brisselwand/preferences.json.
    static PreferencesStore& standard();

    QString filePath() const { return m_filePath; }

    // The stored value as it is, or nothing when the key is absent.
    std::optional<PreferenceValue> object(const QString& key) const;
    // The stored text; nothing when the key is absent or holds another kind.
    std::optional<QString> string(const QString& key) const;
    // A Boolean as a switch reads it: a Boolean as stored, a number that is not 0, a text such as
    // "true", "yes" or "1"; false for an absent key and for anything else.
    bool boolean(const QString& key) const;
    // A number as a double (a Boolean counts 0 or 1, a text is parsed); 0 when none can be made.
    double real(const QString& key) const;

    // Stores the value and writes the file. Returns false when the file could not be written
    // (the value is kept in memory either way).
    bool set(const QString& key, const PreferenceValue& value);
    bool remove(const QString& key);

private:
    void load();
    bool save();

    QString m_filePath;
    QHash<QString, PreferenceValue> m_values;
    bool m_keepAsideBeforeSaving = false;
};

} // namespace platform
