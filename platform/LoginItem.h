#pragma once

#include <QString>
#include <optional>

namespace platform {

// Launch at login through an XDG autostart entry: registering writes the entry, unregistering
// removes it, and the item counts as enabled while the entry exists and is not marked Hidden.
class LoginItem {
public:
    LoginItem(QString entryPath, QString executablePath);

    // The running application's entry, ~/.config/autostart/brisselwand.desktop, starting this
    // executable.
    static LoginItem forThisApplication();

    // Each returns nothing on success, or a description of what went wrong.
    std::optional<QString> registerItem() const;
    std::optional<QString> unregisterItem() const;

    bool isEnabled() const;

    QString entryPath() const { return m_entryPath; }

    // The desktop entry that starts `executablePath`.
    static QString desktopEntry(const QString& executablePath);
    // One argument of an Exec line, quoted and escaped so that launchers pass it on unchanged.
    static QString execArgument(const QString& argument);

private:
    QString m_entryPath;
    QString m_executablePath;
};

} // namespace platform
