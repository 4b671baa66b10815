/*
 * A table of settings links and desktop strings, each with the command expected, or none. An empty
 * desktop gets the GNOME command. In colon-separated desktop lists, entries the mapping does not
 * know, such as ubuntu or X-Cinnamon, do not stop a later GNOME or KDE entry from being used.
 * Pages with no mapping, such as the camera, and links that are not settings links give no
 * command.
 */
#include "platform/DesktopSettings.h"

#include <gtest/gtest.h>

using platform::SettingsCommand;

TEST(DesktopSettings, KnownLinksMapToTheDesktopsSettingsPages) {
    const QString prefix = QStringLiteral("x-apple.systempreferences:");
    struct Case {
        QString link;
        QString desktop;
        std::optional<SettingsCommand> command;
    };
    const SettingsCommand gnomeSound{"gnome-control-center", {"sound"}};
    const QList<Case> cases{
        {prefix + "com.apple.preference.security?Privacy_Microphone", "GNOME", gnomeSound},
        {prefix + "com.apple.preference.security?Privacy_Microphone", "", gnomeSound},
        {prefix + "com.apple.preference.security?Privacy_Microphone", "KDE",
         SettingsCommand{"systemsettings", {"kcm_pulseaudio"}}},
        {prefix + "com.apple.preference.security?Privacy_Accessibility", "ubuntu:GNOME",
         SettingsCommand{"gnome-control-center", {"privacy"}}},
        {prefix + "com.apple.settings.Storage", "GNOME",
         SettingsCommand{"gnome-control-center", {"info-overview"}}},
        {prefix + "com.apple.Localization-Settings.extension", "X-Cinnamon:KDE",
         SettingsCommand{"systemsettings", {"kcm_regionandlang"}}},
        {prefix + "com.apple.preference.security?Privacy_Camera", "GNOME", std::nullopt},
        {"https://example.org", "GNOME", std::nullopt},
    };
    for (const Case& c : cases) {
        // The failure message names the link and the desktop, since the link alone repeats across
        // cases.
        EXPECT_EQ(platform::settingsCommandFor(QUrl(c.link), c.desktop), c.command)
            << c.link.toStdString() << " on " << c.desktop.toStdString();
    }
}
