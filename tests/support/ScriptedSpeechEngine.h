#pragma once

#include "core/SpeechEngine.h"

#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

// What the engines a test opens answer, and what happened to them. Shared by every engine
// opened through scriptedOpener(); safe to use from the test and the engine's threads.
class SpeechScript {
public:
    // Script (set before the engine runs).
    std::vector<RecognitionResult> results{{QStringLiteral("hello world")}};
    QString language = QStringLiteral("en");
    QString openFailure; // when set, opening throws std::runtime_error with it
    std::function<void(const QString& folder)> onRelease; // runs as an engine is released

    // Opens wait while held.
    void holdOpens() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void releaseOpens() {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // While held, lets one open through: the one waiting, or else the next to come.
    void letOneOpenThrough() {
        {
            const std::lock_guard lock(m_mutex);
            ++m_passes;
        }
        m_changed.notify_all();
    }

    // "open <folder>", "release <folder>", "recognize <folder>", "identify <folder>", in order.
    QStringList events() const {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }
    int waitingOpens() const {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    int liveEngines() const {
        const std::lock_guard lock(m_mutex);
        return m_live;
    }
    std::vector<DecodeSettings> settingsSeen() const {
        const std::lock_guard lock(m_mutex);
        return m_settings;
    }

    // For the engine.
    void record(const QString& event, int liveChange = 0) {
        const std::lock_guard lock(m_mutex);
        m_events.append(event);
        m_live += liveChange;
    }
    void recordSettings(const DecodeSettings& settings) {
        const std::lock_guard lock(m_mutex);
        m_settings.push_back(settings);
    }
    void waitWhileHeld() {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.wait(lock, [this] { return !m_held || m_passes > 0; });
        if (m_held) {
            --m_passes;
        }
        --m_waiting;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_passes = 0;
    int m_waiting = 0;
    int m_live = 0;
    QStringList m_events;
    std::vector<DecodeSettings> m_settings;
};

// An engine that answers from a SpeechScript.
class ScriptedSpeechEngine final : public SpeechEngine {
public:
    ScriptedSpeechEngine(std::shared_ptr<SpeechScript> script, QString folder)
        : m_script(std::move(script))
        , m_folder(std::move(folder)) {
        m_script->record(QStringLiteral("open ") + m_folder, +1);
    }
    ~ScriptedSpeechEngine() override {
        if (m_script->onRelease) {
            m_script->onRelease(m_folder);
        }
        m_script->record(QStringLiteral("release ") + m_folder, -1);
    }

    QString identifyLanguage(std::span<const float>) override {
        m_script->record(QStringLiteral("identify ") + m_folder);
        return m_script->language;
    }

    std::vector<RecognitionResult> recognize(std::span<const float>,
                                             const DecodeSettings& settings) override {
        m_script->record(QStringLiteral("recognize ") + m_folder);
        m_script->recordSettings(settings);
        return m_script->results;
    }

private:
    std::shared_ptr<SpeechScript> m_script;
    QString m_folder;
};

inline SpeechEngineOpener scriptedOpener(std::shared_ptr<SpeechScript> script) {
    return [script](const SpeechEngineConfig& config) -> std::unique_ptr<SpeechEngine> {
        script->waitWhileHeld();
        if (!script->openFailure.isEmpty()) {
            throw std::runtime_error(script->openFailure.toStdString());
        }
        return std::make_unique<ScriptedSpeechEngine>(script, config.modelFolder);
    };
}
