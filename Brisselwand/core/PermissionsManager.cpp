#include "core/PermissionsManager.h"

#include "core/AppSettings.h"
#include "core/SystemSettings.h"
#include "platform/AccessibilityTrust.h"
#include "platform/MicrophoneAccess.h"

PermissionsManager::PermissionsManager(AppSettings& settings,
                                       std::chrono::milliseconds pollInterval)
    : m_settings(settings) {
    refresh();
    m_timer.setInterval(pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &PermissionsManager::refresh);
    m_timer.start();
}

PermissionsManager& PermissionsManager::shared() {
    static PermissionsManager manager(AppSettings::shared());
    return manager;
}

void PermissionsManager::refresh() {
    const MicrophoneState microphone =
        platform::microphoneAuthorization() == platform::MicrophoneAuthorization::granted
            ? MicrophoneState::granted
            : MicrophoneState::denied;
    if (microphone != m_microphone) {
        m_microphone = microphone;
        emit microphoneChanged();
    }

    AccessibilityState accessibility = AccessibilityState::missing;
    if (platform::isAccessibilityTrusted()) {
        if (!m_settings.accessibilityEverGranted()) {
            m_settings.setAccessibilityEverGranted(true);
        }
        accessibility = AccessibilityState::granted;
    } else if (m_settings.accessibilityEverGranted()) {
        accessibility = AccessibilityState::stale;
    }
    if (accessibility != m_accessibility) {
        m_accessibility = accessibility;
        emit accessibilityChanged();
    }
}

void PermissionsManager::requestAccessibility() {
    if (m_accessibility == AccessibilityState::missing && !m_accessibilityPromptShown) {
        m_accessibilityPromptShown = true;
        emit accessibilityPromptShownChanged();
        return;
    }
    openSettings(QString::fromLatin1(SettingsLink::accessibility));
}
