#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class AppSettings;

// Whether the application may record.
enum class MicrophoneState { notDetermined, granted, denied };

// Whether the application may type into other applications. `stale`: trusted once on this
// machine, not now.
enum class AccessibilityState { granted, missing, stale };

// Where the two permissions are read: the system by default; fixed answers where a screen is to
// be seen in a given state. The periodic poll asks the microphone source on a worker thread.
struct PermissionSources {
    std::function<MicrophoneState()> microphone;
    std::function<bool()> accessibilityTrusted;

    // The sound server's answer and the X server's XTest.
    static PermissionSources system();
};

// The two permissions the application depends on, polled for the life of the process so that a
// change made outside the application shows without any action in it.
class PermissionsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(MicrophoneState microphone READ microphone NOTIFY microphoneChanged)
    Q_PROPERTY(AccessibilityState accessibility READ accessibility NOTIFY accessibilityChanged)
    Q_PROPERTY(bool accessibilityPromptShown READ accessibilityPromptShown NOTIFY
                   accessibilityPromptShownChanged)

public:
    static constexpr std::chrono::milliseconds defaultPollInterval{1500};

    // Reads both permissions at once, so that they are real before anybody looks, then polls
    // every `pollInterval` until the object goes.
    explicit PermissionsManager(AppSettings& settings,
                                std::chrono::milliseconds pollInterval = defaultPollInterval,
                                PermissionSources sources = PermissionSources::system());

    // The application's permission state, made on first use.
    static PermissionsManager& shared();

    MicrophoneState microphone() const { return m_microphone; }
    AccessibilityState accessibility() const { return m_accessibility; }
    // Whether trust was asked for during this run.
    bool accessibilityPromptShown() const { return m_accessibilityPromptShown; }

    // Reads both permissions now; each state notifies only when it changes. The first time the
    // application is trusted, that is remembered in the settings. For whoever has just asked the
    // user for a permission: it waits for the sound server's answer (half a second at most).
    void refresh();

    // While trust is missing, the first request of a run is recorded as the prompt (X11 has no
    // prompt to show); every other request opens the accessibility settings page.
    void requestAccessibility();

signals:
    void microphoneChanged();
    void accessibilityChanged();
    void accessibilityPromptShownChanged();

private:
    // The periodic poll: the sound server is asked on a worker thread, so that one which is
    // slow or hung never stalls the interface; the microphone state follows its answer.
    void poll();
    void refreshAccessibility();
    void setMicrophone(MicrophoneState microphone);

    AppSettings& m_settings;
    PermissionSources m_sources;
    MicrophoneState m_microphone = MicrophoneState::notDetermined;
    AccessibilityState m_accessibility = AccessibilityState::missing;
    bool m_accessibilityPromptShown = false;
    QTimer m_timer;
    // The sound server probe under way, if any; a poll while it runs adds no second one. A
    // refresh meanwhile has a newer answer, and the probe's is then dropped.
    QFutureWatcher<MicrophoneState> m_microphoneProbe;
    bool m_probing = false;
    bool m_probeOutdated = false;
};
