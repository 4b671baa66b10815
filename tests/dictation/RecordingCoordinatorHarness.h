/*
 * Drives a real RecordingCoordinator from a test, using the shared settings, history and model
 * store and test doubles for everything else. EngineScript hands out speech engines whose answers,
 * failures and blocking points the test sets. Those engines run on the transcription service's
 * threads, so all of EngineScript's state sits behind one mutex, and a condition variable lets the
 * test thread lift a hold. ScriptedIO plays the microphone buffer, keyboard and sounds.
 * ManualClock moves time only when advanced. CoordinatorHarness declares its members so each
 * service is built from the ones above it, and its destructor releases holds and waits for the
 * coordinator's tasks before anything is torn down.
 */
#pragma once

// A recording coordinator over the real settings, history, model store, overlay and transcription
// service, with a scripted speech engine, a scripted microphone and keyboard, and a clock the
// test advances by hand.

#include "../overlay/ManualClock.h"
#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "core/SpeechEngine.h"
#include "core/TranscriptionService.h"
#include "dictation/DictationIO.h"
#include "dictation/HotkeyManager.h"
#include "dictation/RecordingCoordinator.h"
#include "dictation/TextInserter.h"
#include "overlay/NotchController.h"
#include "overlay/OverlayClock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>

// What the engines answer, set by the test; the engines run on the service's threads.
class EngineScript {
public:
    // Texts for the next recognitions, in order; an empty queue answers "fine".
    void queueTexts(const QStringList& texts) {
        // Each call appends behind texts already queued, and recognize pops from the front, so
        // texts are served first in, first out across calls.
        const std::lock_guard lock(mutex);
        for (const QString& text : texts) {
            answers.push_back(text);
        }
    }
    // While set, every recognition throws after passing its hold and before recording its length
    // or language, so a failed call leaves recognizedLengths and recognizedLanguages unchanged.
    void failRecognitions(bool fail) {
        const std::lock_guard lock(mutex);
        recognitionsFail = fail;
    }
    // The flag is checked only after the open is counted, so a failed open still raises opens().
    void failOpens(bool fail) {
        const std::lock_guard lock(mutex);
        opensFail = fail;
    }
    // Languages for the next detections, in order; an empty queue answers "en".
    void queueLanguages(const QStringList& codes) {
        const std::lock_guard lock(mutex);
        for (const QString& code : codes) {
            languages.push_back(code);
        }
    }
    // A held kind of engine call waits at its start until the hold is lifted.
    void holdOpens(bool hold) { setHold(opensHeld, hold); }
    void holdIdentifications(bool hold) { setHold(identificationsHeld, hold); }
    void holdRecognitions(bool hold) { setHold(recognitionsHeld, hold); }
    // Each setHold wakes every waiter. The destructor calls this first so that no engine thread
    // stays blocked while the harness waits for tasks to finish.
    void releaseHolds() {
        holdOpens(false);
        holdIdentifications(false);
        holdRecognitions(false);
    }
    // How many engine calls wait in a hold now.
    int heldCalls() const {
        const std::lock_guard lock(mutex);
        return waiting;
    }
    int identifications() const {
        const std::lock_guard lock(mutex);
        return identified;
    }
    int opens() const {
        const std::lock_guard lock(mutex);
        return opened;
    }
    // Holds the sample counts of the recognitions that got past the failure check, in call order.
    std::vector<std::size_t> recognizedLengths() const {
        const std::lock_guard lock(mutex);
        return lengths;
    }
    // The language each recognition was asked for, in order.
    std::vector<std::optional<QString>> recognizedLanguages() const {
        const std::lock_guard lock(mutex);
        return recognitionLanguages;
    }

    SpeechEngineOpener opener();

private:
    class Engine;

    // The flag is written under the mutex, but notify_all is sent after the lock is released, so
    // woken waiters can take it at once. The wait predicate rechecks the flag, so a spurious wake
    // cannot pass a hold that is still set.
    void setHold(bool& held, bool hold) {
        {
            const std::lock_guard lock(mutex);
            held = hold;
        }
        changed.notify_all();
    }
    // The lock must be held on entry. wait releases it while blocked and takes it back before
    // returning, so the caller's later reads and writes of script state stay under the lock. A
    // call whose hold is not set passes at once but still counts in and out of waiting.
    void passHold(std::unique_lock<std::mutex>& lock, const bool& held) {
        ++waiting;
        changed.wait(lock, [&held] { return !held; });
        --waiting;
    }

    // It is mutable so the const accessors can lock it.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> answers;
    std::deque<QString> languages;
    bool recognitionsFail = false;
    bool opensFail = false;
    bool opensHeld = false;
    bool identificationsHeld = false;
    bool recognitionsHeld = false;
    int waiting = 0;
    int identified = 0;
    int opened = 0;
    std::vector<std::size_t> lengths;
    std::vector<std::optional<QString>> recognitionLanguages;
};

// Keeps a reference to the script, so the script must outlive every engine opened through
// opener().
class EngineScript::Engine final : public SpeechEngine {
public:
    explicit Engine(EngineScript& script) : script(script) {}

    // The audio is ignored. The answer comes only from the language queue, and every call is
    // counted after its hold.
    QString identifyLanguage(std::span<const float>) override {
        std::unique_lock lock(script.mutex);
        script.passHold(lock, script.identificationsHeld);
        ++script.identified;
        if (script.languages.empty()) {
            return QStringLiteral("en");
        }
        const QString code = script.languages.front();
        script.languages.pop_front();
        return code;
    }

    // Only the sample count and the requested language are kept. The answer is a single result
    // built from the next queued text.
    std::vector<RecognitionResult> recognize(std::span<const float> samples,
                                             const DecodeSettings& settings) override {
        std::unique_lock lock(script.mutex);
        script.passHold(lock, script.recognitionsHeld);
        if (script.recognitionsFail) {
            throw std::runtime_error("the engine failed");
        }
        script.lengths.push_back(samples.size());
        // settings.language is stored exactly as given, including an empty optional, so tests can
        // check which language each chunk was decoded with.
        script.recognitionLanguages.push_back(settings.language);
        if (script.answers.empty()) {
            return {{QStringLiteral("fine")}};
        }
        const QString text = script.answers.front();
        script.answers.pop_front();
        return {{text}};
    }

private:
    EngineScript& script;
};

// The lambda captures this, so whatever holds the opener must not outlive the script. In
// CoordinatorHarness, engine is declared before transcription and is therefore destroyed after it.
// The config is ignored, so any model path opens.
inline SpeechEngineOpener EngineScript::opener() {
    return [this](const SpeechEngineConfig&) -> std::unique_ptr<SpeechEngine> {
        std::unique_lock lock(mutex);
        passHold(lock, opensHeld);
        ++opened;
        if (opensFail) {
            throw std::runtime_error("the model did not open");
        }
        return std::make_unique<Engine>(*this);
    };
}

// A microphone whose buffer the test fills, and a keyboard that records what it typed (and may
// paste it for real).
class ScriptedIO final : public DictationIO {
public:
    // A failing start throws before logging or setting recording, so events lists only the starts
    // that succeeded.
    void startRecorder(const QString& deviceUID) override {
        if (startFails) {
            throw std::runtime_error("busy");
        }
        events << QStringLiteral("start ") + deviceUID;
        recording = true;
    }
    // std::exchange hands over everything still buffered and leaves the buffer empty, so samples
    // already removed by takeSamples are not returned again.
    std::vector<float> stopRecorder() override {
        events << QStringLiteral("stop");
        recording = false;
        return std::exchange(buffer, {});
    }
    // Removes up to count samples from the front. For example, with 10 buffered and a count of 25,
    // min gives 10: all 10 are returned and the buffer ends empty. An empty buffer yields an empty
    // vector.
    std::vector<float> takeSamples(std::size_t count) override {
        const auto end =
            buffer.begin() + static_cast<std::ptrdiff_t>(std::min(count, buffer.size()));
        std::vector<float> taken(buffer.begin(), end);
        buffer.erase(buffer.begin(), end);
        return taken;
    }
    // Returns a copy and leaves the buffer as it is.
    std::vector<float> bufferedSamples() override { return buffer; }
    // Nothing here invokes these handlers; they stay public so a test can call them itself.
    void setRecorderHandlers(std::function<void(float)> level,
                             std::function<void()> interrupted) override {
        onLevel = std::move(level);
        onInterrupted = std::move(interrupted);
    }
    // Every text is logged in inserted before the outcome is decided, whether it is pasted for
    // real or answered from outcome.
    InsertOutcome insertText(const QString& text) override {
        inserted << text;
        return pastes ? TextInserter::insert(text) : outcome;
    }
    void playSound(const QString& name) override { sounds << name; }
    bool requestMicrophoneAccess() override { return true; }

    // Appends after whatever is already buffered, whether or not the recorder is marked as
    // recording.
    void record(const std::vector<float>& samples) {
        buffer.insert(buffer.end(), samples.begin(), samples.end());
    }

    bool startFails = false;
    bool recording = false;
    InsertOutcome outcome = InsertOutcome::typed;
    // Pastes for real into the window that has the focus, in place of answering `outcome`.
    bool pastes = false;
    std::vector<float> buffer;
    QStringList events;
    QStringList inserted;
    QStringList sounds;
    std::function<void(float)> onLevel;
    std::function<void()> onInterrupted;
};

// A tone loud enough to count as speech (loudness about 0.07).
inline std::vector<float> speech(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A 220 Hz sine at amplitude 0.1, sampled at 16 kHz. Its RMS is 0.1/√2 ≈ 0.0707. The phase
        // depends on the index alone, so every call starts at zero phase.
        samples[i] = 0.1f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * i / 16000.0));
    }
    return samples;
}

inline std::vector<float> silence(std::size_t count) {
    return std::vector<float>(count, 0.0f);
}

// The left operand is taken by value and extended, so chains such as speech(60000) + silence(3200)
// + speech(8800) build one buffer.
inline std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The shared model store with the selected model ("small") downloaded.
inline ModelManager& storeWithSmallModel() {
    // The selection is set first, then a five-byte file is written where the store expects the
    // model, and refreshStatuses lets the store see it.
    AppSettings::shared().setSelectedModelId(QStringLiteral("small"));
    ModelManager& models = ModelManager::shared();
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    QDir().mkpath(models.variantFolder(small));
    QFile file(models.variantFolder(small) + u'/' + ModelManager::modelFileName(small));
    // The function throws if the file cannot be opened or if fewer than 5 bytes are written, which
    // aborts building the harness.
    if (!file.open(QIODevice::WriteOnly) || file.write("model") != 5) {
        throw std::runtime_error("cannot write the model file");
    }
    file.close();
    models.refreshStatuses();
    return models;
}

// Members are built in declaration order: models comes from storeWithSmallModel before the
// services that take it. The coordinator, declared last, is built from references to all the
// members above and is destroyed first.
struct CoordinatorHarness {
    // This body runs after every member, the coordinator included, has been constructed. These
    // settings are therefore applied to a coordinator that already exists.
    CoordinatorHarness() {
        settings.setPlaySounds(true);
        settings.setStreamTranscription(false);
        settings.setLanguageCode(QStringLiteral("en"));
        settings.setOnboardingCompleted(true);
    }

    // The services go with the harness: let the work in flight end first.
    ~CoordinatorHarness() {
        engine.releaseHolds();
        // The handle may be empty. Only a present streaming task is cancelled, because it would
        // otherwise keep waiting for the clock.
        if (const MainTaskHandle& streaming = coordinator.streamingTask()) {
            streaming->cancel();
        }
        waitFor([this] {
            // An empty handle counts as finished. If the tasks are still running after 20 s,
            // waitFor's false result is ignored here.
            return std::ranges::all_of(
                std::array{coordinator.loadTask(), coordinator.streamingTask(),
                           coordinator.transcriptionTask()},
                [](const MainTaskHandle& task) { return !task || task->isFinished(); });
        });
    }
    CoordinatorHarness(const CoordinatorHarness&) = delete;
    CoordinatorHarness& operator=(const CoordinatorHarness&) = delete;

    // Runs the event loop until the condition holds (generously long for real threads).
    static bool waitFor(const std::function<bool()>& condition) {
        // Processes events while it waits, so queued signals and finished tasks are delivered.
        // Returns false if the condition still fails after 20,000 ms.
        return QTest::qWaitFor(condition, 20'000);
    }
    bool waitIdle() {
        return waitFor(
            [this] { return coordinator.phase().kind == RecordingCoordinator::Phase::Kind::idle; });
    }
    bool waitLoaded() {
        return waitFor(
            [this] { return coordinator.loadState().isLoaded(QStringLiteral("small")); });
    }

    // One whole dictation in toggle mode; returns once the coordinator is idle again.
    void dictate(const std::vector<float>& samples) {
        // The clock is moved by the recorded duration at 16,000 samples a second; for example,
        // 16,000 samples advance it 1.0 s. The result of waitIdle is not checked.
        coordinator.toggle();
        io.record(samples);
        clock.advance(static_cast<double>(samples.size()) / 16000);
        coordinator.toggle();
        waitIdle();
    }

    const NotchContent& overlay() const { return notch.model().content(); }
    // Empty unless the overlay currently shows the Message variant.
    std::optional<NotchMessage> overlayMessage() const {
        const auto* message = overlay().as<NotchContent::Message>();
        return message ? std::optional(message->message) : std::nullopt;
    }

    // These three come from shared() accessors rather than being owned by the harness; selecting
    // and writing the model happens while models is initialised.
    AppSettings& settings = AppSettings::shared();
    ModelManager& models = storeWithSmallModel();
    HistoryStore& history = HistoryStore::shared();
    EngineScript engine;
    ManualClock clock;
    ScriptedIO io;
    // engine is constructed before this line, so opener() captures a live script.
    TranscriptionService transcription{engine.opener()};
    PermissionsManager permissions{settings};
    HotkeyManager hotkeys;
    NotchController notch{clock};
    RecordingCoordinator coordinator{RecordingCoordinator::Services{
        io, transcription, settings, permissions, models, history, notch, hotkeys, clock}};
};
