/*
 * Loads every user setting from the preferences store once, in the constructor, and gives each one
 * a typed field with a fallback when the stored value is absent or unusable. Each setter goes
 * through the shared assign template, which always writes the value back and emits the matching
 * change signal only if the field really differed. Loosely typed numbers and Booleans are read
 * through exactInteger, so a whole double or a Boolean is accepted where an integer is expected.
 * Launch at login is not stored here: each read asks the login item, and a memory-only tick tells
 * observers when to ask again.
 */
#include "core/AppSettings.h"

#include "core/ModelDefinition.h"
#include "core/WhisperSpeechEngine.h"
#include "platform/SystemLog.h"

#include <cmath>
#include <limits>

namespace {

constexpr double defaultStreamChunkInterval = 4.5;
constexpr qint64 defaultUnloadAfterMinutes = 10;

// A stored value that converts exactly to an integer: an integer, a whole double in range, or a
// Boolean (0 or 1). Texts never count.
std::optional<qint64> exactInteger(const std::optional<platform::PreferenceValue>& value) {
    // A missing key gives no integer, so every caller falls back to its own default.
    if (!value) {
        return std::nullopt;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&*value)) {
        return *integer;
    }
    if (const auto* boolean = std::get_if<bool>(&*value)) {
        return *boolean ? 1 : 0;
    }
    // Examples: 3.0 gives 3, while 2.5, infinity and NaN give nothing; a text value matches no
    // branch and also gives nothing.
    if (const auto* real = std::get_if<double>(&*value)) {
        // 2^63 itself is out of range, so the upper bound is exclusive.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -limit &&
            *real < limit) {
            return static_cast<qint64>(*real);
        }
    }
    return std::nullopt;
}

} // namespace

AppSettings::AppSettings(platform::PreferencesStore& store, platform::LoginItem loginItem,
                         SystemLog systemLog)
    : m_store(store)
    , m_loginItem(std::move(loginItem))
    , m_systemLog(std::move(systemLog)) {
    // Only the presence of the key is checked, so any stored type under the old key counts, even a
    // name that no longer resolves to a known model below.
    m_hasLegacyInstall = m_store.object(QStringLiteral("selectedModelName")).has_value();

    // The new key wins. A legacy name is translated to a model id only while ModelDefinition still
    // knows it; otherwise the recommended model is used.
    if (const auto id = m_store.string(QStringLiteral("selectedModelId"))) {
        m_selectedModelId = *id;
    } else if (const auto legacy = m_store.string(QStringLiteral("selectedModelName"));
               legacy && ModelDefinition::find(*legacy)) {
        m_selectedModelId = ModelDefinition::find(*legacy)->id;
    } else {
        m_selectedModelId = ModelDefinition::recommended().id;
    }

    m_languageCode =
        m_store.string(QStringLiteral("languageCode")).value_or(QStringLiteral("auto"));
    m_inputDeviceUID = m_store.string(QStringLiteral("inputDeviceUID")).value_or(QString());
    m_streamTranscription = m_store.boolean(QStringLiteral("streamTranscription"));
    const double interval = m_store.real(QStringLiteral("streamChunkInterval"));
    // Any value that is not above zero, such as 0, -1 or NaN, gives the 4.5-second default.
    m_streamChunkInterval = interval > 0 ? interval : defaultStreamChunkInterval;
    // A raw value that holdKeyFromRawValue does not recognise gives rightOption.
    m_holdKey = holdKeyFromRawValue(m_store.string(QStringLiteral("holdKey")).value_or(QString()))
                    .value_or(HoldKey::rightOption);
    // These settings default to true, so they go through objectAsBoolean, which tells an absent or
    // unusable value apart from a stored false.
    m_escCancels = objectAsBoolean("escCancels", true);
    m_keepHistory = objectAsBoolean("keepHistory", true);
    m_playSounds = objectAsBoolean("playSounds", true);
    // A whole double such as 15.0 counts as 15; a fractional or text value gives the default of 10
    // minutes.
    m_unloadAfterMinutes = exactInteger(m_store.object(QStringLiteral("unloadAfterMinutes")))
                               .value_or(defaultUnloadAfterMinutes);
    m_onboardingCompleted = m_store.boolean(QStringLiteral("onboardingCompleted"));
    m_accessibilityEverGranted = m_store.boolean(QStringLiteral("accessibilityEverGranted"));
}

AppSettings& AppSettings::shared() {
    // Function-local static, built on the first call, so the preferences are read whenever
    // shared() is first reached during start-up.
    static AppSettings settings(platform::PreferencesStore::standard(),
                                platform::LoginItem::forThisApplication(),
                                platform::writeSystemLog);
    return settings;
}

bool AppSettings::objectAsBoolean(const char* key, bool fallback) const {
    // A Boolean, or a number that is exactly 0 or 1; anything else is no answer.
    const auto integer = exactInteger(m_store.object(QString::fromLatin1(key)));
    // Examples: a stored 1.0 or true gives true, 0 gives false, and 2 or 1.5 give the fallback.
    if (integer && (*integer == 0 || *integer == 1)) {
        return *integer == 1;
    }
    return fallback;
}

template <class T>
void AppSettings::assign(T& field, const T& value, const char* key,
                         const platform::PreferenceValue& stored, void (AppSettings::*changed)()) {
    // The comparison is taken before the field is overwritten. The store is written either way, so
    // assigning the same value still persists it, but listeners hear only real changes.
    const bool differs = field != value;
    field = value;
    m_store.set(QString::fromLatin1(key), stored);
    if (differs) {
        emit(this->*changed)();
    }
}

void AppSettings::setSelectedModelId(const QString& value) {
    assign(m_selectedModelId, value, "selectedModelId", value,
           &AppSettings::selectedModelIdChanged);
}

QString AppSettings::effectiveLanguageCode() const {
    return WhisperSpeechEngine::knowsLanguage(m_languageCode) ? m_languageCode
                                                              : QStringLiteral("auto");
}

void AppSettings::setLanguageCode(const QString& value) {
    assign(m_languageCode, value, "languageCode", value, &AppSettings::languageCodeChanged);
}

void AppSettings::setInputDeviceUID(const QString& value) {
    assign(m_inputDeviceUID, value, "inputDeviceUID", value, &AppSettings::inputDeviceUIDChanged);
}

void AppSettings::setStreamTranscription(bool value) {
    assign(m_streamTranscription, value, "streamTranscription", value,
           &AppSettings::streamTranscriptionChanged);
}

void AppSettings::setStreamChunkInterval(double value) {
    assign(m_streamChunkInterval, value, "streamChunkInterval", value,
           &AppSettings::streamChunkIntervalChanged);
}

void AppSettings::setHoldKey(HoldKey value) {
    // The hold key is stored in its raw text form, which the constructor parses back with
    // holdKeyFromRawValue.
    assign(m_holdKey, value, "holdKey", holdKeyRawValue(value), &AppSettings::holdKeyChanged);
}

void AppSettings::setEscCancels(bool value) {
    assign(m_escCancels, value, "escCancels", value, &AppSettings::escCancelsChanged);
}

void AppSettings::setKeepHistory(bool value) {
    assign(m_keepHistory, value, "keepHistory", value, &AppSettings::keepHistoryChanged);
}

void AppSettings::setPlaySounds(bool value) {
    assign(m_playSounds, value, "playSounds", value, &AppSettings::playSoundsChanged);
}

void AppSettings::setUnloadAfterMinutes(qint64 value) {
    // Widened to std::int64_t so the preference value holds its integer alternative, which
    // exactInteger reads first when the settings are loaded again.
    assign(m_unloadAfterMinutes, value, "unloadAfterMinutes", std::int64_t{value},
           &AppSettings::unloadAfterMinutesChanged);
}

void AppSettings::setOnboardingCompleted(bool value) {
    assign(m_onboardingCompleted, value, "onboardingCompleted", value,
           &AppSettings::onboardingCompletedChanged);
}

void AppSettings::setAccessibilityEverGranted(bool value) {
    assign(m_accessibilityEverGranted, value, "accessibilityEverGranted", value,
           &AppSettings::accessibilityEverGrantedChanged);
}

void AppSettings::setLoginToggleTick(qint64 value) {
    // Compared first, so setting the same tick again emits nothing.
    if (m_loginToggleTick != value) {
        m_loginToggleTick = value;
        emit loginToggleTickChanged();
    }
}

void AppSettings::setLaunchAtLogin(bool enabled) {
    // Each call yields an optional message; only a present message is logged, with a fixed prefix.
    const auto failure = enabled ? m_loginItem.registerItem() : m_loginItem.unregisterItem();
    if (failure) {
        m_systemLog(QStringLiteral("Brisselwand: launch at login change failed: ") + *failure);
    }
    // Goes through the setter so the change signal fires; for example, the first change moves the
    // tick from 0 to 1.
    setLoginToggleTick(m_loginToggleTick + 1);
}

bool AppSettings::launchAtLogin() const {
    // Not cached: every call asks the login item.
    return m_loginItem.isEnabled();
}
