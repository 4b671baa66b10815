#pragma once

#include <QString>

// The system-settings pages the application sends the user to. The desktop layer maps each to the
// matching page of the desktop's own settings.
namespace SettingsLink {
inline constexpr const char microphone[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
inline constexpr const char accessibility[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr const char storage[] = "x-apple.systempreferences:com.apple.settings.Storage";
inline constexpr const char localization[] =
    "x-apple.systempreferences:com.apple.Localization-Settings.extension";
} // namespace SettingsLink

// Opens a settings page by its link, or any other URL with the user's default handler. A text
// that is no absolute URL (empty, or with characters a URL cannot hold) does nothing. Whether the
// page opened is not reported.
void openSettings(const QString& address);

// Shows the running application's executable selected in the file manager.
void revealAppInFinder();
