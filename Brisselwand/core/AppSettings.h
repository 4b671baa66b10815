#pragma once

#include "core/HoldKey.h"
#include "platform/LoginItem.h"
#include "platform/PreferencesStore.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// Every user setting, read from the preferences once when the object is made and written through
// at once on every assignment (also when the value did not change). Change signals fire only on a
// real change.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedModelId READ selectedModelId WRITE setSelectedModelId NOTIFY
                   selectedModelIdChanged)
    Q_PROPERTY(
        QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(QString inputDeviceUID READ inputDeviceUID WRITE setInputDeviceUID NOTIFY
                   inputDeviceUIDChanged)
    Q_PROPERTY(bool streamTranscription READ streamTranscription WRITE setStreamTranscription NOTIFY
                   streamTranscriptionChanged)
    Q_PROPERTY(double streamChunkInterval READ streamChunkInterval WRITE setStreamChunkInterval
                   NOTIFY streamChunkIntervalChanged)
    Q_PROPERTY(HoldKey holdKey READ holdKey WRITE setHoldKey NOTIFY holdKeyChanged)
    Q_PROPERTY(bool escCancels READ escCancels WRITE setEscCancels NOTIFY escCancelsChanged)
    Q_PROPERTY(bool keepHistory READ keepHistory WRITE setKeepHistory NOTIFY keepHistoryChanged)
    Q_PROPERTY(bool playSounds READ playSounds WRITE setPlaySounds NOTIFY playSoundsChanged)
    Q_PROPERTY(qint64 unloadAfterMinutes READ unloadAfterMinutes WRITE setUnloadAfterMinutes NOTIFY
                   unloadAfterMinutesChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted WRITE setOnboardingCompleted NOTIFY
                   onboardingCompletedChanged)
    Q_PROPERTY(bool accessibilityEverGranted READ accessibilityEverGranted WRITE
                   setAccessibilityEverGranted NOTIFY accessibilityEverGrantedChanged)
    Q_PROPERTY(qint64 loginToggleTick READ loginToggleTick WRITE setLoginToggleTick NOTIFY
                   loginToggleTickChanged)

public:
    using SystemLog = std::function<void(const QString&)>;

    // Reads every setting from `store`; writes nothing. Launch at login goes through `loginItem`,
    // and its failures are reported to `systemLog`.
    AppSettings(platform::PreferencesStore& store, platform::LoginItem loginItem,
                SystemLog systemLog);

    // The application's settings over the standard preferences store, made on first use.
    static AppSettings& shared();

    QString selectedModelId() const { return m_selectedModelId; }
    QString languageCode() const { return m_languageCode; }
    // The language dictation works in: the stored code when the speech engine knows it, otherwise
    // "auto" (a foreign or hand-edited preferences file). The stored code stays as it is.
    QString effectiveLanguageCode() const;
    // Empty: the system's default input.
    QString inputDeviceUID() const { return m_inputDeviceUID; }
    bool streamTranscription() const { return m_streamTranscription; }
    // Seconds between two streaming chunks.
    double streamChunkInterval() const { return m_streamChunkInterval; }
    HoldKey holdKey() const { return m_holdKey; }
    bool escCancels() const { return m_escCancels; }
    bool keepHistory() const { return m_keepHistory; }
    bool playSounds() const { return m_playSounds; }
    // Idle minutes before the loaded model is released; 0 or less: never.
    qint64 unloadAfterMinutes() const { return m_unloadAfterMinutes; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    bool accessibilityEverGranted() const { return m_accessibilityEverGranted; }
    // Moves after every launch-at-login change, so that readers ask for the real state again.
    qint64 loginToggleTick() const { return m_loginToggleTick; }
    // The preferences held the earlier version's "selectedModelName" when the settings were made.
    bool hasLegacyInstall() const { return m_hasLegacyInstall; }

    void setSelectedModelId(const QString& value);
    void setLanguageCode(const QString& value);
    void setInputDeviceUID(const QString& value);
    void setStreamTranscription(bool value);
    void setStreamChunkInterval(double value);
    void setHoldKey(HoldKey value);
    void setEscCancels(bool value);
    void setKeepHistory(bool value);
    void setPlaySounds(bool value);
    void setUnloadAfterMinutes(qint64 value);
    void setOnboardingCompleted(bool value);
    void setAccessibilityEverGranted(bool value);
    // Memory only: never written to the preferences.
    void setLoginToggleTick(qint64 value);

    // Registers or unregisters the application to start at login. A failure leaves one line in
    // the system log; either way `loginToggleTick` moves on.
    void setLaunchAtLogin(bool enabled);
    // Whether the application is registered to start at login now (read `loginToggleTick` first to
    // be told when to ask again).
    bool launchAtLogin() const;

signals:
    void selectedModelIdChanged();
    void languageCodeChanged();
    void inputDeviceUIDChanged();
    void streamTranscriptionChanged();
    void streamChunkIntervalChanged();
    void holdKeyChanged();
    void escCancelsChanged();
    void keepHistoryChanged();
    void playSoundsChanged();
    void unloadAfterMinutesChanged();
    void onboardingCompletedChanged();
    void accessibilityEverGrantedChanged();
    void loginToggleTickChanged();

private:
    template <class T>
    void assign(T& field, const T& value, const char* key, const platform::PreferenceValue& stored,
                void (AppSettings::*changed)());
    bool objectAsBoolean(const char* key, bool fallback) const;

    platform::PreferencesStore& m_store;
    platform::LoginItem m_loginItem;
    SystemLog m_systemLog;

    QString m_selectedModelId;
    QString m_languageCode;
    QString m_inputDeviceUID;
    bool m_streamTranscription = false;
    double m_streamChunkInterval = 4.5;
    HoldKey m_holdKey = HoldKey::rightOption;
    bool m_escCancels = true;
    bool m_keepHistory = true;
    bool m_playSounds = true;
    qint64 m_unloadAfterMinutes = 10;
    bool m_onboardingCompleted = false;
    bool m_accessibilityEverGranted = false;
    qint64 m_loginToggleTick = 0;
    bool m_hasLegacyInstall = false;
};
