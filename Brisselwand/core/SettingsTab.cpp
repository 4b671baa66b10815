/*
 * Maps each settings tab to its lowercase case name, and a name back to its tab by a linear search
 * of allSettingsTabs.
 */
#include "core/SettingsTab.h"

QString rawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("general");
    case SettingsTab::models:
        return QStringLiteral("models");
    case SettingsTab::permissions:
        return QStringLiteral("permissions");
    case SettingsTab::about:
        return QStringLiteral("about");
    }
    // Reached only for a value outside the four cases; no tab's name is empty.
    return {};
}

std::optional<SettingsTab> settingsTabFromRaw(const QString& raw) {
    for (const SettingsTab tab : allSettingsTabs) {
        if (rawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}
