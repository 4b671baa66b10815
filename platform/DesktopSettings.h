#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace platform {

// A program and its arguments that show one page of the desktop's settings.
struct SettingsCommand {
    QString program;
    QStringList arguments;
    bool operator==(const SettingsCommand&) const = default;
};

// The settings page that stands in for one of the known system-settings links (microphone,
// accessibility, storage, language and region) on the named desktop (as in
// XDG_CURRENT_DESKTOP: KDE desktops get System Settings modules, every other desktop GNOME
// Settings panels). Nothing for any other URL.
std::optional<SettingsCommand> settingsCommandFor(const QUrl& url, const QString& desktop);

// Opens the URL: a known settings link starts the desktop's settings page, any other URL goes to
// the user's default handler. Whether it opened is not reported.
void openDesktopUrl(const QUrl& url);

} // namespace platform
