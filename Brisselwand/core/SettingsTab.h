#pragma once

#include <QString>
#include <array>
#include <optional>

// The settings screen's tabs in sidebar order; each is identified by its case name.
enum class SettingsTab { general, models, permissions, about };

inline constexpr std::array allSettingsTabs{
    SettingsTab::general,
    SettingsTab::models,
    SettingsTab::permissions,
    SettingsTab::about,
};

QString rawValue(SettingsTab tab);

// Matches the case names exactly, letter case included.
std::optional<SettingsTab> settingsTabFromRaw(const QString& raw);
