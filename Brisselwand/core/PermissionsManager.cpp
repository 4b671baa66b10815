/*
 * Keeps the microphone and accessibility states up to date and notifies on each change. The
 * constructor reads both at once, then a timer calls poll: accessibility is read on the main
 * thread, and the microphone is asked on a pool thread, with at most one probe running at a time.
 * The watcher's finished handler applies the probe's answer on the main thread, unless a refresh
 * made in the meantime has outdated it. The accessibility state combines the current trust with
 * the "ever granted" flag kept in the settings.
 */
#include "core/PermissionsManager.h"

#include "core/AppSettings.h"
#include "core/SystemSettings.h"
#include "platform/AccessibilityTrust.h"
#include "platform/MicrophoneAccess.h"

#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <utility>

namespace {

// Any answer other than granted maps to denied, so this source never yields notDetermined.
MicrophoneState askSoundServer() {
    return platform::microphoneAuthorization() == platform::MicrophoneAuthorization::granted
               ? MicrophoneState::granted
               : MicrophoneState::denied;
}

} // namespace

PermissionSources PermissionSources::system() {
    return {askSoundServer, &platform::isAccessibilityTrusted};
}

PermissionsManager::PermissionsManager(AppSettings& settings,
                                       std::chrono::milliseconds pollInterval,
                                       PermissionSources sources)
    : m_settings(settings)
    , m_sources(std::move(sources)) {
    // This first reading runs before the handler is connected and the timer starts. No probe can
    // be running yet, so nothing is marked outdated.
    refresh();
    connect(&m_microphoneProbe, &QFutureWatcher<MicrophoneState>::finished, this, [this] {
        m_probing = false;
        // std::exchange reads and clears the flag in one step. An overtaken probe is dropped, and
        // the next probe starts unflagged.
        if (!std::exchange(m_probeOutdated, false)) {
            setMicrophone(m_microphoneProbe.result());
        }
    });
    m_timer.setInterval(pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &PermissionsManager::poll);
    m_timer.start();
}

PermissionsManager& PermissionsManager::shared() {
    static PermissionsManager manager(AppSettings::shared());
    return manager;
}

void PermissionsManager::refresh() {
    // A probe in flight began before this direct read, so its answer is older. Flagging it makes
    // the finished handler discard it.
    m_probeOutdated = m_probing;
    setMicrophone(m_sources.microphone());
    refreshAccessibility();
}

void PermissionsManager::poll() {
    refreshAccessibility();
    // Accessibility is still read on every tick; only the microphone waits for the running probe.
    if (m_probing) {
        return;
    }
    m_probing = true;
    // The promise is shared with the worker: it outlives this object if need be.
    const auto answer = std::make_shared<QPromise<MicrophoneState>>();
    m_microphoneProbe.setFuture(answer->future());
    // The worker captures the shared promise and a copy of the microphone function, never this.
    QThreadPool::globalInstance()->start([answer, ask = m_sources.microphone] {
        answer->start();
        answer->addResult(ask());
        answer->finish();
    });
}

void PermissionsManager::setMicrophone(MicrophoneState microphone) {
    if (microphone != m_microphone) {
        m_microphone = microphone;
        emit microphoneChanged();
    }
}

void PermissionsManager::refreshAccessibility() {
    AccessibilityState accessibility = AccessibilityState::missing;
    if (m_sources.accessibilityTrusted()) {
        // The flag is written only on the first trust, not on every poll.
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
    // Only in the missing state does the first call just set the flag and notify. Later calls, and
    // any call while stale or granted, open the page.
    if (m_accessibility == AccessibilityState::missing && !m_accessibilityPromptShown) {
        m_accessibilityPromptShown = true;
        emit accessibilityPromptShownChanged();
        return;
    }
    openSettings(QString::fromLatin1(SettingsLink::accessibility));
}
