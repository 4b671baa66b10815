#pragma once

#include "core/OnboardingStep.h"
#include "core/SettingsTab.h"
#include "dictation/AppIssue.h"
#include "dictation/MainTask.h"
#include "dictation/ModelLoadState.h"
#include "overlay/NotchMessage.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class DictationIO;
class HistoryStore;
class HotkeyManager;
class ModelManager;
class NotchController;
class OverlayClock;
class PermissionsManager;
class ScheduledWork;
class TranscriptionService;

// The state machine at the heart of dictation: turns the shortcut, the hold key, Escape, clicks
// on the overlay and its action buttons into recordings; drives the microphone, the overlay,
// the sounds and text insertion; keeps the selected model loaded ahead of use and releases it
// after a while without dictation; and names the one current problem for the tray and popup.
// Everything runs on the main thread; only speech work runs on the transcription service's
// executor.
class RecordingCoordinator : public QObject {
    Q_OBJECT

public:
    enum class Mode { toggle, hold };

    struct Phase {
        enum class Kind { recording, transcribing, idle };

        Kind kind = Kind::idle;
        // recording: when the recorder started; transcribing: when that recording started.
        QDateTime start;
        Mode mode = Mode::toggle; // recording only

        static Phase idle() { return {}; }
        static Phase recording(QDateTime start, Mode mode) {
            return {Kind::recording, std::move(start), mode};
        }
        static Phase transcribing(QDateTime start) {
            return {Kind::transcribing, std::move(start), Mode::toggle};
        }

        bool operator==(const Phase& other) const;
    };

    // The last recording whose transcription failed, kept for the retry action.
    struct FailedRecording {
        std::vector<float> samples;
        QDateTime start;
        double duration = 0;
    };

    // Everything the coordinator works with. The shared coordinator takes the shared services.
    struct Services {
        DictationIO& io;
        TranscriptionService& transcription;
        AppSettings& settings;
        PermissionsManager& permissions;
        ModelManager& models;
        HistoryStore& history;
        NotchController& notch;
        HotkeyManager& hotkeys;
        OverlayClock& clock;
    };

    // Where the overlay's actions send the user: the main window's router, which the app shell
    // hands over at start-up (the screens sit above dictation). Until then those actions do
    // nothing.
    struct Navigation {
        std::function<void(OnboardingStep)> showOnboarding;
        std::function<void(SettingsTab)> showSettings;
    };

    // Below this loudness a recording or a streamed chunk counts as silence.
    static constexpr float silencePeak = 0.012f;
    // Fewer samples than this (0.5 s at 16 kHz) count as silence.
    static constexpr std::size_t minSamples = 8000;

    static RecordingCoordinator& shared();

    explicit RecordingCoordinator(Services services, QObject* parent = nullptr);
    ~RecordingCoordinator() override;

    // Wires the shortcut, the hold key, the recorder and the overlay, starts the key monitoring,
    // watches the selection and the model statuses, and preloads the selected model. Once.
    void start();
    void setNavigation(Navigation navigation);

    const Phase& phase() const { return phase_; }
    const ModelLoadState& loadState() const { return loadState_; }
    std::optional<double> lastLatency() const { return lastLatency_; }
    int dictationTick() const { return dictationTick_; }
    std::optional<AppIssue> issue() const;

    // The per-recording state, readable for the popup and for checks.
    const std::optional<QString>& recordingLanguage() const { return recordingLanguage_; }
    const QString& streamedText() const { return streamedText_; }
    const std::optional<FailedRecording>& lastFailed() const { return lastFailed_; }
    const MainTaskHandle& loadTask() const { return loadTask_; }
    const MainTaskHandle& streamingTask() const { return streamingTask_; }
    const MainTaskHandle& transcriptionTask() const { return transcriptionTask_; }
    bool idleUnloadPending() const { return idleUnload_ != nullptr; }

    // Entry points; what each does depends on the phase.
    void toggle();
    void holdStarted();
    void holdEnded();
    void cancelRecording();
    void escapePressed();
    void levelChanged(float level);
    void recorderInterrupted();
    void notchTapped();
    void notchActionChosen(NotchAction action);
    void handle(NotchAction action);

    void startRecording(Mode mode);
    void showModelNotReady(const QString& modelId);
    void finishRecording(bool micLost);

    // Model preload, load and idle release.
    void preloadSelectedModel();
    QCoro::Task<> loadSelectedModel(QString modelId);
    // Returns once the model is loaded; throws TranscriptionError (modelNotReady) otherwise.
    QCoro::Task<> ensureModelLoaded(QString modelId);
    void scheduleIdleUnload();
    QCoro::Task<> unloadModel();

    // The second half of a dictation: gate, load, language, transcription, filter, delivery.
    // Never throws.
    QCoro::Task<> transcribe(std::vector<float> samples, QDateTime start, QDateTime end,
                             double duration, bool micLost);
    // The language of the given recording: the setting, or one detection per recording for
    // "auto" and for a stored code the engine does not know. Only the latest recording keeps its
    // detection; a streaming pass that outlived its own recording detects for its chunk alone.
    QCoro::Task<QString> resolveLanguage(std::vector<float> samples, std::uint64_t recording);
    void deliver(const QString& text, const QDateTime& end, bool micLost, double duration);
    void nothingHeard(const QDateTime& end, double duration);
    void recordLatency(const QDateTime& end);

    // Types the recording in chunks cut at quiet points while the user speaks.
    QCoro::Task<> streamingLoop(MainTask& task);

signals:
    void phaseChanged();
    void loadStateChanged();
    void lastLatencyChanged();
    void dictationTickChanged();
    void issueChanged();

private:
    void setPhase(Phase phase);
    void setLoadState(ModelLoadState state);
    void showMessage(const NotchMessage& message);
    void shake();
    void cancel();
    void cancelIdleUnload();
    void armModelObservation();
    void watchIssueInputs();
    void refreshIssue();
    MainTaskHandle startTranscriptionTask(std::vector<float> samples, QDateTime start,
                                          std::optional<QDateTime> end, double duration,
                                          bool micLost);
    QCoro::Task<> requestMicrophoneThenStart(Mode mode);

    Services services_;
    Navigation navigation_;

    Phase phase_;
    ModelLoadState loadState_;
    std::optional<double> lastLatency_;
    int dictationTick_ = 0;
    MainTaskHandle loadTask_;
    MainTaskHandle streamingTask_;
    MainTaskHandle transcriptionTask_;
    std::unique_ptr<ScheduledWork> idleUnload_;
    // Counts the recordings started; per-recording state belongs to the latest.
    std::uint64_t recordingNumber_ = 0;
    std::optional<QString> recordingLanguage_;
    QString streamedText_;
    std::optional<FailedRecording> lastFailed_;
    std::optional<AppIssue> lastIssue_;
    std::vector<QMetaObject::Connection> modelObservation_;
};
