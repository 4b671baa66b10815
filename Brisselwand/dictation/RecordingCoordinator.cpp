/*
 * Drives a dictation through the phases idle, recording and transcribing, moved by setPhase, which
 * emits phaseChanged only on a real change. start wires the hotkey, recorder and overlay callbacks
 * through weakly, so none of them reaches a destroyed coordinator. Before recording, it checks
 * microphone permission and the selected model's readiness, and shows an overlay message instead
 * when either fails. Streaming and transcription run as MainTask coroutines whose handles are
 * kept. The app issue is recomputed when models, permissions or onboarding change, and
 * issueChanged fires only when the issue differs.
 */
#include "dictation/RecordingCoordinator.h"

#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelDefinition.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "core/SystemSettings.h"
#include "core/TranscriptionService.h"
#include "dictation/DictationIO.h"
#include "dictation/DictationMessages.h"
#include "dictation/HotkeyManager.h"
#include "overlay/NotchController.h"
#include "resources/StringTable.h"

namespace {

// A callback for another object that does nothing once the coordinator is gone.
template <typename... Args>
std::function<void(Args...)> weakly(RecordingCoordinator* coordinator,
                                    void (RecordingCoordinator::*member)(Args...)) {
    // The pointer is checked on each call, and the arguments are passed on by value.
    return [self = QPointer(coordinator), member](Args... args) {
        if (self) {
            (self.data()->*member)(args...);
        }
    };
}

} // namespace

// Only the fields of the matching kind count. Two idle phases are always equal, and two
// transcribing phases with the same start are equal whatever their mode, so setPhase emits nothing
// for them.
bool RecordingCoordinator::Phase::operator==(const Phase& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::recording:
        return start == other.start && mode == other.mode;
    case Kind::transcribing:
        return start == other.start;
    case Kind::idle:
        break;
    }
    return true;
}

RecordingCoordinator& RecordingCoordinator::shared() {
    // Built on first call from the shared services and never deleted.
    static RecordingCoordinator* const instance = new RecordingCoordinator(Services{
        DictationIO::system(),
        TranscriptionService::shared(),
        AppSettings::shared(),
        PermissionsManager::shared(),
        ModelManager::shared(),
        HistoryStore::shared(),
        NotchController::shared(),
        HotkeyManager::shared(),
        OverlayClock::system(),
    });
    return *instance;
}

RecordingCoordinator::RecordingCoordinator(Services services, QObject* parent)
    : QObject(parent)
    , services_(services) {
    // Seeded before the connections, so the first refresh emits only on a real change.
    lastIssue_ = issue();
    connect(&services_.models, &ModelManager::statusesChanged, this,
            &RecordingCoordinator::refreshIssue);
    connect(&services_.permissions, &PermissionsManager::microphoneChanged, this,
            &RecordingCoordinator::refreshIssue);
    connect(&services_.permissions, &PermissionsManager::accessibilityChanged, this,
            &RecordingCoordinator::refreshIssue);
    connect(&services_.settings, &AppSettings::onboardingCompletedChanged, this,
            &RecordingCoordinator::refreshIssue);
}

RecordingCoordinator::~RecordingCoordinator() = default;

void RecordingCoordinator::start() {
    HotkeyManager& hotkeys = services_.hotkeys;
    hotkeys.setOnToggle(weakly(this, &RecordingCoordinator::toggle));
    hotkeys.setOnHoldStart(weakly(this, &RecordingCoordinator::holdStarted));
    hotkeys.setOnHoldEnd(weakly(this, &RecordingCoordinator::holdEnded));
    hotkeys.setOnHoldCancel(weakly(this, &RecordingCoordinator::cancelRecording));
    hotkeys.setOnEscape(weakly(this, &RecordingCoordinator::escapePressed));
    hotkeys.start();

    // Level and interruption reports from the recorder also go through weakly.
    services_.io.setRecorderHandlers(weakly(this, &RecordingCoordinator::levelChanged),
                                     weakly(this, &RecordingCoordinator::recorderInterrupted));

    services_.notch.onTapRecording = weakly(this, &RecordingCoordinator::notchTapped);
    services_.notch.onAction = weakly(this, &RecordingCoordinator::notchActionChosen);

    armModelObservation();
    preloadSelectedModel();
}

std::optional<AppIssue> RecordingCoordinator::issue() const {
    return currentIssue(services_.models.statuses(), services_.permissions.microphone(),
                        services_.permissions.accessibility(),
                        services_.settings.onboardingCompleted());
}

void RecordingCoordinator::refreshIssue() {
    const std::optional<AppIssue> now = issue();
    if (now == lastIssue_) {
        return;
    }
    lastIssue_ = now;
    emit issueChanged();
}

// While a transcription runs, neither the toggle nor a hold starts anything; the overlay only
// shakes.
void RecordingCoordinator::toggle() {
    switch (phase_.kind) {
    case Phase::Kind::idle:
        startRecording(Mode::toggle);
        break;
    case Phase::Kind::recording:
        finishRecording(false);
        break;
    case Phase::Kind::transcribing:
        shake();
        break;
    }
}

void RecordingCoordinator::holdStarted() {
    switch (phase_.kind) {
    case Phase::Kind::idle:
        startRecording(Mode::hold);
        break;
    // A hold during a toggle recording is ignored. Its release is ignored too, since holdEnded
    // checks the mode.
    case Phase::Kind::recording:
        break;
    case Phase::Kind::transcribing:
        shake();
        break;
    }
}

void RecordingCoordinator::holdEnded() {
    if (phase_.kind == Phase::Kind::recording && phase_.mode == Mode::hold) {
        finishRecording(false);
    }
}

void RecordingCoordinator::cancelRecording() {
    // A hold cancelled while idle or transcribing does nothing.
    if (phase_.kind == Phase::Kind::recording) {
        cancel();
    }
}

void RecordingCoordinator::escapePressed() {
    if (phase_.kind == Phase::Kind::recording && services_.settings.escCancels()) {
        cancel();
    }
}

void RecordingCoordinator::levelChanged(float level) {
    // Each level reading is passed straight to the overlay's model.
    services_.notch.model().setLevel(level);
}

void RecordingCoordinator::recorderInterrupted() {
    // A lost recorder finishes the recording rather than cancelling it, so what was recorded is
    // still transcribed, with the mic-lost note.
    if (phase_.kind == Phase::Kind::recording) {
        finishRecording(true);
    }
}

void RecordingCoordinator::notchTapped() {
    // finishRecording ignores the tap when no recording runs.
    finishRecording(false);
}

void RecordingCoordinator::setNavigation(Navigation navigation) {
    navigation_ = std::move(navigation);
}

void RecordingCoordinator::notchActionChosen(NotchAction action) {
    handle(action);
}

void RecordingCoordinator::handle(NotchAction action) {
    switch (action) {
    case NotchAction::fixAccessibility:
        // The onboarding and settings hooks are optional; unset ones are skipped.
        if (navigation_.showOnboarding) {
            navigation_.showOnboarding(OnboardingStep::accessibility);
        }
        break;
    case NotchAction::openMicrophoneSettings:
        openSettings(QString::fromLatin1(SettingsLink::microphone));
        break;
    case NotchAction::downloadModel:
        // Before onboarding is completed, a missing model leads to onboarding's model step;
        // afterwards it leads to the models tab of settings.
        if (services_.settings.onboardingCompleted()) {
            if (navigation_.showSettings) {
                navigation_.showSettings(SettingsTab::models);
            }
        } else if (navigation_.showOnboarding) {
            navigation_.showOnboarding(OnboardingStep::model);
        }
        break;
    case NotchAction::retry:
        // With no failed recording kept, retry acts like the toggle key.
        if (!lastFailed_) {
            toggle();
            break;
        }
        // Example: a failed 4.2 s recording gets a start 4,200 ms before now, so the overlay shows
        // 4.2 s.
        setPhase(Phase::transcribing(lastFailed_->start));
        // The overlay freezes the time from the start it is given to the moment it appears; a
        // retry comes long after the recording, so it is given a start that makes the frozen
        // time the recording's own length.
        services_.notch.show(NotchContent::transcribing(
            services_.clock.now().addMSecs(-qRound64(lastFailed_->duration * 1000))));
        // No end is passed, so latency is measured from the retry, and micLost is passed as false.
        transcriptionTask_ = startTranscriptionTask(lastFailed_->samples, lastFailed_->start,
                                                    std::nullopt, lastFailed_->duration, false);
        break;
    case NotchAction::keepCurrentModel:
        break;
    }
}

void RecordingCoordinator::startRecording(Mode mode) {
    switch (services_.permissions.microphone()) {
    // An undecided permission is asked for in a task. Afterwards only a toggle request starts the
    // recording; a hold request does not.
    case MicrophoneState::notDetermined:
        MainTask::start([self = QPointer(this), mode](MainTask&) -> QCoro::Task<> {
            if (self) {
                co_await self->requestMicrophoneThenStart(mode);
            }
        });
        return;
    case MicrophoneState::denied:
        showMessage(DictationMessages::microphoneOff());
        return;
    case MicrophoneState::granted:
        break;
    }

    const QString modelId = services_.settings.selectedModelId();
    // Any status other than ready stops here, with a message that follows the model's state.
    if (!services_.models.status(modelId).is(ModelStatus::Case::ready)) {
        showModelNotReady(modelId);
        return;
    }

    // Any exception from the recorder shows the busy message and leaves the phase idle, since the
    // phase is set only after the recorder starts.
    try {
        services_.io.startRecorder(services_.settings.inputDeviceUID());
    } catch (...) {
        showMessage(DictationMessages::microphoneBusy());
        return;
    }
    const QDateTime now = services_.clock.now();
    setPhase(Phase::recording(now, mode));

    // Per-recording state is cleared. With lastFailed_ gone, a later retry action starts a fresh
    // recording.
    ++recordingNumber_;
    recordingLanguage_.reset();
    streamedText_.clear();
    lastFailed_.reset();
    cancelIdleUnload();

    if (services_.settings.playSounds()) {
        services_.io.playSound(QStringLiteral("Tink"));
    }
    services_.notch.show(NotchContent::recording(now));
    preloadSelectedModel();

    if (services_.settings.streamTranscription()) {
        // The handle is kept so that finishRecording and cancel can stop the stream.
        streamingTask_ = MainTask::start([self = QPointer(this)](MainTask& task) -> QCoro::Task<> {
            if (self) {
                co_await self->streamingLoop(task);
            }
        });
    }
}

QCoro::Task<> RecordingCoordinator::requestMicrophoneThenStart(Mode mode) {
    const bool granted = services_.io.requestMicrophoneAccess();
    // Refreshed whatever the answer, so the permission state and the issue follow the prompt.
    services_.permissions.refresh();
    if (granted && mode == Mode::toggle) {
        startRecording(Mode::toggle);
    }
    co_return;
}

void RecordingCoordinator::showModelNotReady(const QString& modelId) {
    const ModelStatus status = services_.models.status(modelId);
    switch (status.kind()) {
    case ModelStatus::Case::downloading:
        showMessage(DictationMessages::stillDownloading(status.progress()->fraction));
        return;
    case ModelStatus::Case::preparing:
        showMessage(DictationMessages::gettingReady());
        return;
    default:
        showMessage(DictationMessages::downloadFirst(
            ModelDefinition::find(modelId).value_or(ModelDefinition::recommended())));
        return;
    }
}

void RecordingCoordinator::finishRecording(bool micLost) {
    // Repeated finishes do nothing: a tap after a hold's release finds the phase already
    // transcribing.
    if (phase_.kind != Phase::Kind::recording) {
        return;
    }
    const QDateTime start = phase_.start;
    const QDateTime end = services_.clock.now();
    if (streamingTask_) {
        // The stream is told to stop before the recorder's samples are taken.
        streamingTask_->cancel();
    }
    std::vector<float> samples = services_.io.stopRecorder();
    // Converts milliseconds to seconds: 2,350 ms gives 2.35.
    const double duration = static_cast<double>(start.msecsTo(end)) / 1000.0;
    setPhase(Phase::transcribing(start));
    if (services_.settings.playSounds()) {
        services_.io.playSound(QStringLiteral("Pop"));
    }

    std::optional<QString> note;
    // The mic-lost note wins over the getting-ready note when both apply.
    if (micLost) {
        note = StringTable::localized("mic lost");
    } else if (!loadState_.isLoaded(services_.settings.selectedModelId())) {
        note = StringTable::localized("getting ready");
    }
    services_.notch.show(NotchContent::transcribing(start, note));
    transcriptionTask_ = startTranscriptionTask(std::move(samples), start, end, duration, micLost);
}

MainTaskHandle RecordingCoordinator::startTranscriptionTask(std::vector<float> samples,
                                                            QDateTime start,
                                                            std::optional<QDateTime> end,
                                                            double duration, bool micLost) {
    // The samples are moved into the task, which owns them from then on. An empty end marks a
    // retry.
    return MainTask::start([self = QPointer(this), samples = std::move(samples), start, end,
                            duration, micLost](MainTask&) -> QCoro::Task<> {
        if (!self) {
            co_return;
        }
        // A retry measures its latency from the moment it runs.
        const QDateTime stop = end.value_or(self->services_.clock.now());
        co_await self->transcribe(samples, start, stop, duration, micLost);
    });
}

void RecordingCoordinator::cancel() {
    if (streamingTask_) {
        streamingTask_->cancel();
    }
    // The samples stopRecorder returns are dropped, so nothing is transcribed. There is no phase
    // check here; callers make it.
    services_.io.stopRecorder();
    setPhase(Phase::idle());
    services_.notch.hide();
}

void RecordingCoordinator::shake() {
    services_.notch.shake();
}

void RecordingCoordinator::showMessage(const NotchMessage& message) {
    services_.notch.show(NotchContent::message(message), message.duration);
}

void RecordingCoordinator::setPhase(Phase phase) {
    // Phases that are equal by Phase::operator== emit nothing.
    if (phase_ == phase) {
        return;
    }
    phase_ = std::move(phase);
    emit phaseChanged();
}
