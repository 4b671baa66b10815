/*
 * Tests each way into the coordinator (toggle, the start and end of a hold, cancel, Escape,
 * recorder interruption, a tap on the overlay and retry) against each phase it can start from,
 * through a parameterised table. Further single tests then cover the Escape setting, what starting
 * a recording resets, sounds, refusals, model-not-ready messages, a denied microphone, overlay
 * navigation and recorder callbacks. The file also checks the order of currentIssue and the exact
 * DictationMessages texts. Every case builds a fresh CoordinatorHarness and drives it through the
 * same calls the application would make.
 */
#include "RecordingCoordinatorHarness.h"
#include "dictation/AppIssue.h"
#include "dictation/DictationMessages.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using Kind = RecordingCoordinator::Phase::Kind;
using Mode = RecordingCoordinator::Mode;

namespace {

// The order of Start matches the columns of byPhase, and its integer value indexes that array, so
// the two must stay in the same order.
enum class Start { idle, recordingToggle, recordingHold, transcribing };
// startToggle and startHold begin a recording in that mode. finish stops and transcribes it, and
// finishMicLost does the same with the "mic lost" note. cancel drops the recording, shake only
// shakes the overlay, and nothing leaves every observed state as it was.
enum class Outcome { startToggle, startHold, finish, finishMicLost, cancel, shake, nothing };

// One table row: a name for messages, the call to make and the expected outcome for each of the
// four start phases.
struct EntryCase {
    const char* entry;
    std::function<void(RecordingCoordinator&)> call;
    std::array<Outcome, 4> byPhase; // idle, recording toggle, recording hold, transcribing
};

// Lets gtest name a parameter by its entry in failure output instead of printing raw bytes.
std::ostream& operator<<(std::ostream& out, const EntryCase& entry) {
    return out << entry.entry;
}

class EntryPoints : public testing::TestWithParam<EntryCase> {};

// For each start phase, the test brings a fresh harness with Escape cancelling to that phase,
// takes a snapshot of the phase, shake count, recorder events, sounds and history size, makes the
// row's call, and compares the result against the row's expected outcome.
TEST_P(EntryPoints, DoWhatThePhaseCallsFor) {
    for (const Start start :
         {Start::idle, Start::recordingToggle, Start::recordingHold, Start::transcribing}) {
        SCOPED_TRACE(static_cast<int>(start));
        CoordinatorHarness h;
        h.settings.setEscCancels(true);
        if (start == Start::recordingToggle || start == Start::transcribing) {
            h.coordinator.toggle();
        } else if (start == Start::recordingHold) {
            h.coordinator.holdStarted();
        }
        // Samples are fed and the clock advanced 1 s from every start phase, so the idle case runs
        // through the same steps as the others.
        h.io.record(speech(16000));
        h.clock.advance(1);
        if (start == Start::transcribing) {
            // The checks run before the transcription task gets its turn, so the call meets a
            // coordinator that is still transcribing.
            h.coordinator.toggle(); // its task runs on a later turn of the event loop
        }
        const RecordingCoordinator::Phase before = h.coordinator.phase();
        const qint64 shakes = h.notch.model().shakeTick();
        const QStringList events = h.io.events;
        const QStringList sounds = h.io.sounds;
        const qsizetype historyBefore = h.history.items().size();

        GetParam().call(h.coordinator);

        const RecordingCoordinator::Phase& after = h.coordinator.phase();
        const auto* transcribing = h.overlay().as<NotchContent::Transcribing>();
        switch (GetParam().byPhase[static_cast<int>(start)]) {
        case Outcome::startToggle:
        case Outcome::startHold:
            // A new recording starts at the current time, in the mode that the outcome names.
            EXPECT_EQ(after, RecordingCoordinator::Phase::recording(
                                 h.clock.now(),
                                 GetParam().byPhase[static_cast<int>(start)] == Outcome::startToggle
                                     ? Mode::toggle
                                     : Mode::hold));
            EXPECT_EQ(h.io.events.last(), QStringLiteral("start "));
            break;
        case Outcome::finish:
        case Outcome::finishMicLost:
            // Finishing keeps the recording's start, and the overlay shows the same start.
            EXPECT_EQ(after, RecordingCoordinator::Phase::transcribing(before.start));
            EXPECT_EQ(h.io.events.last(), QStringLiteral("stop"));
            EXPECT_EQ(h.io.sounds.last(), QStringLiteral("Pop"));
            ASSERT_NE(transcribing, nullptr);
            EXPECT_EQ(transcribing->start, before.start);
            // The model's load has not had a turn of the event loop yet.
            EXPECT_EQ(transcribing->note,
                      GetParam().byPhase[static_cast<int>(start)] == Outcome::finishMicLost
                          ? QStringLiteral("mic lost")
                          : QStringLiteral("getting ready"));
            // Lets the transcription complete, which adds exactly one history item.
            EXPECT_TRUE(h.waitIdle());
            EXPECT_EQ(h.history.items().size(), historyBefore + 1);
            break;
        case Outcome::cancel:
            EXPECT_EQ(after, RecordingCoordinator::Phase::idle());
            EXPECT_EQ(h.io.events.last(), QStringLiteral("stop"));
            EXPECT_TRUE(h.overlay().is<NotchContent::Hidden>());
            // Unlike finishing, cancelling plays no sound.
            EXPECT_EQ(h.io.sounds, sounds); // no "Pop"
            // Gives any queued delivery a chance to run, so the empty inserted list shows that
            // none was queued.
            QCoreApplication::processEvents();
            EXPECT_TRUE(h.io.inserted.isEmpty());
            EXPECT_EQ(h.history.items().size(), historyBefore);
            break;
        case Outcome::shake:
            EXPECT_EQ(after, before);
            // Only the shake counter moves: the recorder saw no new events.
            EXPECT_EQ(h.notch.model().shakeTick(), shakes + 1);
            EXPECT_EQ(h.io.events, events);
            break;
        case Outcome::nothing:
            EXPECT_EQ(after, before);
            EXPECT_EQ(h.notch.model().shakeTick(), shakes);
            EXPECT_EQ(h.io.events, events);
            break;
        }
    }
}

using O = Outcome;
// Reading across the rows: toggle starts a toggle recording from idle and finishes either mode,
// while a hold start counts only from idle. A hold end finishes only a hold recording. Cancel and
// Escape drop either kind of recording, an interruption finishes it with the microphone lost, and
// a tap finishes it. With no kept recording, retry behaves like toggle. While transcribing,
// toggle, holdStarted and retry shake the overlay, and the other calls do nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryPoints,
    testing::Values(EntryCase{"toggle",
                              [](RecordingCoordinator& c) { c.toggle(); },
                              {O::startToggle, O::finish, O::finish, O::shake}},
                    EntryCase{"holdStarted",
                              [](RecordingCoordinator& c) { c.holdStarted(); },
                              {O::startHold, O::nothing, O::nothing, O::shake}},
                    EntryCase{"holdEnded",
                              [](RecordingCoordinator& c) { c.holdEnded(); },
                              {O::nothing, O::nothing, O::finish, O::nothing}},
                    EntryCase{"cancelRecording",
                              [](RecordingCoordinator& c) { c.cancelRecording(); },
                              {O::nothing, O::cancel, O::cancel, O::nothing}},
                    EntryCase{"escapePressed",
                              [](RecordingCoordinator& c) { c.escapePressed(); },
                              {O::nothing, O::cancel, O::cancel, O::nothing}},
                    EntryCase{"recorderInterrupted",
                              [](RecordingCoordinator& c) { c.recorderInterrupted(); },
                              {O::nothing, O::finishMicLost, O::finishMicLost, O::nothing}},
                    EntryCase{"notchTapped",
                              [](RecordingCoordinator& c) { c.notchTapped(); },
                              {O::nothing, O::finish, O::finish, O::nothing}},
                    EntryCase{"retry without a kept recording",
                              [](RecordingCoordinator& c) { c.handle(NotchAction::retry); },
                              {O::startToggle, O::finish, O::finish, O::shake}}));

} // namespace

// With escCancels off, Escape leaves both the phase and the recorder running.
TEST(RecordingCoordinator, EscapeWithoutEscCancelsDoesNothing) {
    CoordinatorHarness h;
    h.settings.setEscCancels(false);
    h.coordinator.toggle();
    h.coordinator.escapePressed();
    EXPECT_EQ(h.coordinator.phase().kind, Kind::recording);
    EXPECT_TRUE(h.io.recording);
}

// Starting a recording after a failed transcription discards the kept recording and the pending
// idle unload, plays "Tink" and shows the recording overlay from the current time. The streaming
// task stays null because streaming is off in these settings.
TEST(RecordingCoordinator, StartingResetsTheRecordingAndShowsIt) {
    CoordinatorHarness h;
    h.engine.failRecognitions(true);
    h.dictate(speech(16000)); // a failed transcription is kept
    ASSERT_TRUE(h.coordinator.lastFailed().has_value());
    h.coordinator.scheduleIdleUnload();
    ASSERT_TRUE(h.coordinator.idleUnloadPending());

    h.clock.advance(3);
    h.coordinator.toggle();
    EXPECT_EQ(h.coordinator.phase(),
              RecordingCoordinator::Phase::recording(h.clock.now(), Mode::toggle));
    EXPECT_EQ(h.io.sounds.last(), QStringLiteral("Tink"));
    EXPECT_EQ(h.overlay(), NotchContent::recording(h.clock.now()));
    EXPECT_FALSE(h.coordinator.lastFailed().has_value());
    EXPECT_FALSE(h.coordinator.idleUnloadPending());
    EXPECT_EQ(h.coordinator.streamingTask(), nullptr); // streaming is off

    // The overlay's level follows the recorder.
    h.coordinator.levelChanged(0.4f);
    EXPECT_FLOAT_EQ(h.notch.model().level(), 0.4f);
}

TEST(RecordingCoordinator, SoundsFollowTheSetting) {
    CoordinatorHarness h;
    h.settings.setPlaySounds(false);
    h.dictate(speech(16000));
    EXPECT_TRUE(h.io.sounds.isEmpty());
}

// With startFails set, the recorder refuses to start. The phase stays idle, the overlay says the
// microphone is busy, no sound plays and the failed recording is kept, so the retry offered by
// that message transcribes the kept samples.
TEST(RecordingCoordinator, RefusalsLeaveThePhaseIdleAndTheRecordingStateAlone) {
    CoordinatorHarness h;
    h.engine.failRecognitions(true);
    h.dictate(speech(16000));
    ASSERT_TRUE(h.coordinator.lastFailed().has_value());
    const QStringList sounds = h.io.sounds;

    h.io.startFails = true;
    h.coordinator.toggle();
    EXPECT_EQ(h.coordinator.phase().kind, Kind::idle);
    EXPECT_EQ(h.overlayMessage(), DictationMessages::microphoneBusy());
    EXPECT_EQ(h.io.sounds, sounds);
    EXPECT_TRUE(h.coordinator.lastFailed().has_value());

    // "Try again" on that message transcribes the kept recording instead of recording anew.
    h.engine.failRecognitions(false);
    h.engine.queueTexts({QStringLiteral("kept words")});
    h.coordinator.handle(NotchAction::retry);
    EXPECT_EQ(h.coordinator.phase().kind, Kind::transcribing);
    ASSERT_TRUE(h.waitIdle());
    EXPECT_EQ(h.io.inserted, QStringList{QStringLiteral("kept words")});
}

// Each case marks the "small" model with a status and selects a model, then toggles. The
// coordinator refuses to record and chooses the message from the status. An unknown model id falls
// back to the recommended model's download message.
TEST(RecordingCoordinator, ModelNotReadyMessagesFollowTheStatus) {
    CoordinatorHarness h;
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    const struct {
        QString selected;
        ModelStatus status;
        NotchMessage expected;
    } cases[] = {
        {small.id, ModelStatus::downloading({0.999, 488}),
         DictationMessages::stillDownloading(0.999)},
        {small.id, ModelStatus::preparing(), DictationMessages::gettingReady()},
        {small.id, ModelStatus::failed(DownloadFailure::network(0.3)),
         DictationMessages::downloadFirst(small)},
        {QStringLiteral("no-such-model"), ModelStatus::notDownloaded(),
         DictationMessages::downloadFirst(ModelDefinition::recommended())},
    };
    for (const auto& c : cases) {
        // The status map is copied, changed for one model and set back, so the statuses of the
        // other models stay as they were.
        ModelStatuses statuses = h.models.statuses();
        statuses[small.id] = c.status;
        h.models.setStatuses(statuses);
        h.settings.setSelectedModelId(c.selected);
        h.coordinator.toggle();
        EXPECT_EQ(h.coordinator.phase().kind, Kind::idle);
        EXPECT_FALSE(h.io.recording);
        EXPECT_EQ(h.overlayMessage(), c.expected);
    }
}

TEST(RecordingCoordinator, DeniedMicrophoneShowsTheMessageOnEveryAttempt) {
    // Held in an optional so that the harness can be built inside the block, while the variable is
    // overridden, and still outlive it.
    std::optional<CoordinatorHarness> h;
    {
        // The sound server refuses: the microphone counts as denied.
        const QByteArray saved = qgetenv("PULSE_SERVER");
        // The sound server points at a socket that does not exist only while the harness is
        // constructed, and the saved value is restored right after. The microphone then reads as
        // denied.
        qputenv("PULSE_SERVER", "unix:/nonexistent/brisselwand-test");
        h.emplace();
        qputenv("PULSE_SERVER", saved);
    }
    ASSERT_EQ(h->permissions.microphone(), MicrophoneState::denied);
    // Two attempts in a row show that the message comes each time and that the recorder is never
    // touched.
    for (int attempt = 0; attempt < 2; ++attempt) {
        h->coordinator.toggle();
        EXPECT_EQ(h->overlayMessage(), DictationMessages::microphoneOff());
        EXPECT_TRUE(h->io.events.isEmpty());
    }
}

TEST(RecordingCoordinator, OverlayActionsOpenTheRightPlaces) {
    CoordinatorHarness h;
    QStringList routes;
    // The navigation callbacks record each route as text: onboarding steps through rawValue and
    // settings tabs as their integer.
    h.coordinator.setNavigation({
        [&](OnboardingStep step) { routes << QStringLiteral("onboarding %1").arg(rawValue(step)); },
        [&](SettingsTab tab) {
            routes << QStringLiteral("settings %1").arg(static_cast<int>(tab));
        },
    });
    h.coordinator.start();

    // fixAccessibility goes to onboarding step 2. downloadModel goes to settings tab 1 while
    // onboarding is complete, and to onboarding step 3 once it is marked incomplete.
    h.notch.relayAction(NotchAction::fixAccessibility);
    h.notch.relayAction(NotchAction::downloadModel);
    h.settings.setOnboardingCompleted(false);
    h.notch.relayAction(NotchAction::downloadModel);
    EXPECT_EQ(routes, (QStringList{QStringLiteral("onboarding 2"), QStringLiteral("settings 1"),
                                   QStringLiteral("onboarding 3")}));

    // keepCurrentModel leaves the coordinator idle.
    h.notch.relayAction(NotchAction::keepCurrentModel);
    EXPECT_EQ(h.coordinator.phase().kind, Kind::idle);

    // The overlay's click finishes a recording through the wired callback.
    h.coordinator.toggle();
    h.notch.relayTapRecording();
    EXPECT_EQ(h.coordinator.phase().kind, Kind::transcribing);
}

// Once start has run and a recording has begun, the recorder's level and interruption callbacks
// are set. The level reaches the overlay, and an interruption finishes the recording.
TEST(RecordingCoordinator, StartWiresTheRecorderCallbacks) {
    CoordinatorHarness h;
    h.coordinator.start();
    h.coordinator.toggle();
    ASSERT_TRUE(h.io.onLevel && h.io.onInterrupted);
    h.io.onLevel(0.25f);
    EXPECT_FLOAT_EQ(h.notch.model().level(), 0.25f);
    h.io.onInterrupted();
    EXPECT_EQ(h.coordinator.phase().kind, Kind::transcribing);
}

// currentIssue checks in order. A missing model comes first: no entry, a failed download or only a
// model outside the catalogue ("tiny") counts as missing, even with a denied microphone, while a
// model still downloading does not. Next comes a denied microphone, then stale accessibility
// whether or not onboarding is complete, and then missing accessibility only once onboarding is
// complete. notDetermined for the microphone raises no issue.
TEST(AppIssue, FirstApplicableProblemWins) {
    const ModelStatuses none;
    const ModelStatuses ready{{QStringLiteral("small"), ModelStatus::ready()}};
    const ModelStatuses downloading{
        {QStringLiteral("small"), ModelStatus::downloading({0.5, 488})}};
    const ModelStatuses failed{
        {QStringLiteral("small"), ModelStatus::failed(DownloadFailure::other("x"))}};
    const ModelStatuses outsideCatalogue{{QStringLiteral("tiny"), ModelStatus::ready()}};
    using M = MicrophoneState;
    using A = AccessibilityState;
    const struct {
        ModelStatuses statuses;
        M microphone;
        A accessibility;
        bool onboarded;
        std::optional<AppIssue> expected;
    } cases[] = {
        {none, M::granted, A::granted, true, AppIssue::noModel},
        {failed, M::granted, A::granted, true, AppIssue::noModel},
        {outsideCatalogue, M::granted, A::granted, true, AppIssue::noModel},
        {none, M::denied, A::stale, true, AppIssue::noModel},
        {downloading, M::granted, A::granted, true, std::nullopt},
        {downloading, M::denied, A::stale, true, AppIssue::microphoneDenied},
        {ready, M::notDetermined, A::stale, true, AppIssue::accessibilityStale},
        {ready, M::granted, A::stale, false, AppIssue::accessibilityStale},
        {ready, M::granted, A::missing, true, AppIssue::accessibilityMissing},
        {ready, M::granted, A::missing, false, std::nullopt},
        {ready, M::granted, A::granted, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(currentIssue(c.statuses, c.microphone, c.accessibility, c.onboarded), c.expected);
    }
}

// The issue is recomputed whenever the model statuses change. The spy sees two emissions: one when
// the statuses empty to noModel and one when "small" becomes ready.
TEST(RecordingCoordinator, IssueFollowsItsInputs) {
    CoordinatorHarness h;
    h.settings.setOnboardingCompleted(true);
    QSignalSpy changes(&h.coordinator, &RecordingCoordinator::issueChanged);
    h.models.setStatuses({});
    EXPECT_EQ(h.coordinator.issue(), AppIssue::noModel);
    h.models.setStatuses({{QStringLiteral("small"), ModelStatus::ready()}});
    EXPECT_NE(h.coordinator.issue(), AppIssue::noModel);
    EXPECT_EQ(changes.count(), 2);
}

// Each message is compared as a whole: icon, tone, title, subtitle, action and the final number.
TEST(DictationMessages, TextsIconsTonesActionsAndDurations) {
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    const struct {
        NotchMessage message;
        NotchMessage expected;
    } rows[] = {
        {DictationMessages::microphoneOff(),
         {NotchIcon::micOff, NotchTone::warn, "Microphone is off",
          QStringLiteral("Can’t reach the sound server. Check the input"),
          NotchAction::openMicrophoneSettings, 5}},
        {DictationMessages::microphoneBusy(),
         {NotchIcon::micOff, NotchTone::warn, "Microphone is busy",
          QStringLiteral("Another app may be holding it"), NotchAction::retry, 5}},
        {DictationMessages::stillDownloading(0.999),
         {NotchIcon::download, NotchTone::muted, "The model is still downloading",
          QStringLiteral("99% downloaded"), std::nullopt, 3}},
        {DictationMessages::gettingReady(),
         {NotchIcon::clock, NotchTone::muted, "Getting the model ready…",
          QStringLiteral("Once after the download, up to two minutes"), std::nullopt, 3}},
        {DictationMessages::downloadFirst(small),
         {NotchIcon::download, NotchTone::warn, "Download a model first",
          small.name + QStringLiteral(" · ") + sizeText(small.sizeMB), NotchAction::downloadModel,
          5}},
        {DictationMessages::couldntTranscribe(),
         {NotchIcon::warning, NotchTone::warn, "Couldn’t transcribe",
          QStringLiteral("The recording is kept until the next one"), NotchAction::retry, 5}},
        {DictationMessages::didntCatchThat(),
         {NotchIcon::micOff, NotchTone::muted, "Didn’t catch that", std::nullopt, std::nullopt,
          1.5}},
        {DictationMessages::microphoneDisconnected(),
         {NotchIcon::headphones, NotchTone::warn, "Microphone disconnected",
          QStringLiteral("What you said before it dropped is typed"), std::nullopt, 4}},
        {DictationMessages::copiedOnly(),
         {NotchIcon::copy, NotchTone::warn, "Copied — press Ctrl+V",
          QStringLiteral("Couldn’t paste: Brisselwand isn’t allowed to type"),
          NotchAction::fixAccessibility, 5}},
        {DictationMessages::passwordFieldSkipped(),
         {NotchIcon::lock, NotchTone::muted, "Password fields are skipped",
          QStringLiteral("The desktop blocks typing there. The text is in History"), std::nullopt,
          5}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.message, row.expected) << row.expected.title.toStdString();
    }
    // Together with the 0.999 row, which shows 99% and not 100%, these pin the percentage text.
    // 0.29 must show 29% even though 0.29 × 100 in double arithmetic falls just below 29.
    EXPECT_EQ(DictationMessages::stillDownloading(0.05).subtitle, QStringLiteral("5% downloaded"));
    EXPECT_EQ(DictationMessages::stillDownloading(0.29).subtitle, QStringLiteral("29% downloaded"));
}
