/*
 * Maps a fixed set of system-settings links to the desktop's own settings program and starts it,
 * and passes any other URL to the default handler. settingsCommandFor compares the URL's full text
 * exactly against the table and picks the KDE module or the GNOME panel according to the desktop
 * name.
 */
#include "platform/DesktopSettings.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <array>

namespace platform {

namespace {

// One row: the link's exact text, the GNOME Settings panel and the System Settings module.
struct KnownLink {
    const char* url;
    const char* gnomePanel;
    const char* kdeModule;
};

// Linux has no microphone or accessibility switches per application: the closest pages are the
// sound settings (where the input device lives) and the privacy settings.
constexpr std::array knownLinks{
    KnownLink{"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone", "sound",
              "kcm_pulseaudio"},
    KnownLink{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
              "privacy", "kcm_access"},
    KnownLink{"x-apple.systempreferences:com.apple.settings.Storage", "info-overview",
              "kcm_about-distro"},
    KnownLink{"x-apple.systempreferences:com.apple.Localization-Settings.extension", "region",
              "kcm_regionandlang"},
};

} // namespace

std::optional<SettingsCommand> settingsCommandFor(const QUrl& url, const QString& desktop) {
    const QString text = url.toString();
    for (const KnownLink& link : knownLinks) {
        if (text == QLatin1String(link.url)) {
            // XDG_CURRENT_DESKTOP is a colon-separated list, matched case-insensitively: "KDE" or
            // "kde" selects System Settings, and "ubuntu:GNOME" does not.
            if (desktop.split(QLatin1Char(':'))
                    .contains(QLatin1String("KDE"), Qt::CaseInsensitive)) {
                return SettingsCommand{QStringLiteral("systemsettings"),
                                       {QString::fromLatin1(link.kdeModule)}};
            }
            // Every other desktop, an empty name included, gets the GNOME panel.
            return SettingsCommand{QStringLiteral("gnome-control-center"),
                                   {QString::fromLatin1(link.gnomePanel)}};
        }
    }
    return std::nullopt;
}

void openDesktopUrl(const QUrl& url) {
    const auto command = settingsCommandFor(url, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (!command) {
        QDesktopServices::openUrl(url);
        return;
    }
    // Resolves the program through PATH; when it is missing, nothing opens and the URL is not
    // handed on to the default handler.
    const QString program = QStandardPaths::findExecutable(command->program);
    if (!program.isEmpty()) {
        QProcess::startDetached(program, command->arguments);
    }
}

} // namespace platform
