/*
 * Tests how the coordinator turns a finished recording into delivered text: the silence gate, text
 * that is filtered out or empty, how the insertion outcome chooses the overlay, a model that fails
 * to load, retrying a kept recording, language detection and latency. Each test builds a
 * CoordinatorHarness with a hand-driven clock and scripted engine and input/output. Samples go in
 * through the transcribe helper below or through toggle, record and toggle, and the test then
 * reads the overlay, history, inserted text and coordinator state. Engine failures and queued
 * texts must be set before the transcription they should affect runs.
 */
#include "RecordingCoordinatorHarness.h"
#include "WhisperEngineOpener.h"
#include "dictation/DictationMessages.h"
#include "dictation/Loudness.h"
#include "support/AwaitTask.h"
#include "support/InstalledModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using Kind = RecordingCoordinator::Phase::Kind;

namespace {

// Runs the transcription task on samples recorded from t0 to t0 + duration, stopped at t0 +
// duration, and waits for its end.
void transcribe(CoordinatorHarness& h, std::vector<float> samples, bool micLost = false) {
    // Length in seconds at 16 kHz: speech(16000) gives 1.0 s, the duration the history items later
    // report.
    const double duration = static_cast<double>(samples.size()) / 16000;
    // Backdates the start so that the recording ends exactly at the clock's now; for example, 8000
    // samples give 0.5 s and a start of now minus 500 ms.
    const QDateTime start = h.clock.now().addMSecs(-std::llround(duration * 1000));
    // Blocks until the transcription task completes, so every check after a call to this helper
    // sees the final overlay, history and phase.
    awaitTask(
        h.coordinator.transcribe(std::move(samples), start, h.clock.now(), duration, micLost));
}

} // namespace

// Four cases around the silence gate: 7999 samples of speech, a buffer whose loudness equals
// silencePeak exactly, a constant level 1% below it, and NaN samples. Only the buffer at exactly
// the threshold is transcribed, and the check on recognizedLengths confirms that none of the
// others reached the engine.
TEST(RecordingCoordinatorDelivery, SilenceGateAtItsEdges) {
    CoordinatorHarness h;
    // One click per 0.1 s window, its height chosen so that the loudness comes out at exactly
    // the threshold (0.48 = 0.012 × √1600, give or take the rounding of float sums).
    std::vector<float> exactlyQuiet(8000, 0.0f);
    // Writes one click at the start of each 1600-sample window (samples 0, 1600, …, 6400) and
    // reports whether the loudness is now exactly silencePeak. Loudness is the RMS of the loudest
    // window, so a single click of height h gives h / √1600 = h / 40, and 0.48 / 40 = 0.012.
    const auto setClicks = [&exactlyQuiet](float height) {
        for (std::size_t i = 0; i < exactlyQuiet.size(); i += 1600) {
            exactlyQuiet[i] = height;
        }
        return loudness(exactlyQuiet) == RecordingCoordinator::silencePeak;
    };
    float up = 0.48f;
    float down = 0.48f;
    // Steps outward from 0.48 one float at a time in both directions. Because of the short
    // circuit, the down height is written only when the up height missed, so the vector is left
    // holding whichever height matched first.
    for (int step = 0; step < 4096 && !setClicks(up) && !setClicks(down); ++step) {
        up = std::nextafter(up, 1.0f);
        down = std::nextafter(down, 0.0f);
    }
    // The search can also end by running out of its 4096 steps, and this check stops the test if
    // no height matched.
    ASSERT_EQ(loudness(exactlyQuiet), RecordingCoordinator::silencePeak);
    const struct {
        std::vector<float> samples;
        bool transcribed;
    } cases[] = {
        {speech(7999), false},
        {exactlyQuiet, true},
        {std::vector<float>(8000, RecordingCoordinator::silencePeak * 0.99f), false},
        {std::vector<float>(8000, std::nanf("")), false},
    };
    for (const auto& c : cases) {
        // Cleared in each case, so the next check sees only this case's delivery.
        h.io.inserted.clear();
        transcribe(h, c.samples);
        EXPECT_EQ(!h.io.inserted.isEmpty(), c.transcribed);
        if (!c.transcribed) {
            EXPECT_EQ(h.overlayMessage(), DictationMessages::didntCatchThat());
        }
    }
    // Exactly one recognition, of 8000 samples, ran across all four cases, so each rejected buffer
    // was stopped before it reached the engine.
    EXPECT_EQ(h.engine.recognizedLengths(), std::vector<std::size_t>{8000});
}

// Each case starts from a fresh harness. The engine returns the text padded with spaces, and the
// delivered text is expected trimmed. The insertion outcome, together with micLost, chooses the
// message; a typed result with the microphone still present shows the text itself, which hides
// after 1.5 s on the manual clock.
TEST(RecordingCoordinatorDelivery, OutcomeDecidesWhatTheOverlayShows) {
    const struct {
        InsertOutcome outcome;
        bool micLost;
        std::optional<NotchMessage> message; // none: the result itself
    } cases[] = {
        {InsertOutcome::typed, false, std::nullopt},
        {InsertOutcome::typed, true, DictationMessages::microphoneDisconnected()},
        {InsertOutcome::copied, false, DictationMessages::copiedOnly()},
        {InsertOutcome::secure, false, DictationMessages::passwordFieldSkipped()},
    };
    for (const auto& c : cases) {
        CoordinatorHarness h;
        const qsizetype before = h.history.items().size();
        const int tick = h.coordinator.dictationTick();
        h.io.outcome = c.outcome;
        h.engine.queueTexts({QStringLiteral("  Hello there.  ")});
        transcribe(h, speech(16000), c.micLost);

        EXPECT_EQ(h.io.inserted, QStringList{QStringLiteral("Hello there.")});
        ASSERT_EQ(h.history.items().size(), before + 1);
        EXPECT_EQ(h.history.items().first().text, QStringLiteral("Hello there."));
        // 16000 samples at 16 kHz give exactly 1.0 s.
        EXPECT_DOUBLE_EQ(h.history.items().first().duration, 1.0);
        EXPECT_EQ(h.coordinator.dictationTick(), tick + 1);
        // The helper stops the recording at now and the clock does not move before delivery, so
        // the latency is zero.
        EXPECT_EQ(h.coordinator.lastLatency(), 0.0);
        if (c.message) {
            EXPECT_EQ(h.overlayMessage(), c.message);
        } else {
            EXPECT_EQ(h.overlay(), NotchContent::done(QStringLiteral("Hello there.")));
            h.clock.advance(1.5);
            EXPECT_TRUE(h.overlay().is<NotchContent::Hidden>());
        }
        EXPECT_EQ(h.coordinator.phase().kind, Kind::idle);
        // After delivery the coordinator is idle again and has an idle unload of the model
        // pending.
        EXPECT_TRUE(h.coordinator.idleUnloadPending());
    }
}

// A phrase the coordinator filters out, followed by an empty text, each end as "didn't catch
// that". Neither is inserted, advances the dictation tick or records a latency.
TEST(RecordingCoordinatorDelivery, FilteredOrEmptyTextIsNothingHeard) {
    CoordinatorHarness h;
    const int tick = h.coordinator.dictationTick();
    h.engine.queueTexts({QStringLiteral("Thank you for watching!"), QString()});
    for (int run = 0; run < 2; ++run) {
        transcribe(h, speech(16000));
        EXPECT_EQ(h.overlayMessage(), DictationMessages::didntCatchThat());
    }
    EXPECT_TRUE(h.io.inserted.isEmpty());
    EXPECT_EQ(h.coordinator.dictationTick(), tick);
    EXPECT_FALSE(h.coordinator.lastLatency().has_value());
}

// When the model fails to open, the overlay asks for the "small" model to be downloaded and the
// load state reads failed. No recording is kept for a retry, unlike the case of a failed
// recognition.
TEST(RecordingCoordinatorDelivery, ModelThatCannotLoadShowsModelNotReadyAndDropsTheRecording) {
    CoordinatorHarness h;
    h.engine.failOpens(true);
    transcribe(h, speech(16000));
    EXPECT_EQ(h.overlayMessage(),
              DictationMessages::downloadFirst(*ModelDefinition::find(QStringLiteral("small"))));
    EXPECT_EQ(h.coordinator.loadState(), ModelLoadState::failed());
    EXPECT_FALSE(h.coordinator.lastFailed().has_value());
    EXPECT_EQ(h.coordinator.phase().kind, Kind::idle);
}

// A failed transcription keeps its recording; the retry transcribes the same samples, its
// overlay shows the recording's own length, and its latency counts from the retry.
TEST(RecordingCoordinatorDelivery, RetryOfAFailedTranscription) {
    CoordinatorHarness h;
    h.engine.failRecognitions(true);
    h.coordinator.toggle();
    const QDateTime start = h.clock.now();
    // 32000 samples over 2 s of clock time: 32000 / 16000 = 2.0 s, the duration the kept recording
    // carries.
    h.io.record(speech(32000));
    h.clock.advance(2);
    h.coordinator.toggle();
    ASSERT_TRUE(h.waitIdle());
    EXPECT_EQ(h.overlayMessage(), DictationMessages::couldntTranscribe());
    ASSERT_TRUE(h.coordinator.lastFailed().has_value());
    EXPECT_EQ(h.coordinator.lastFailed()->samples.size(), 32000u);
    EXPECT_EQ(h.coordinator.lastFailed()->start, start);
    EXPECT_DOUBLE_EQ(h.coordinator.lastFailed()->duration, 2.0);

    // A full minute passes before the retry, so the check on latency later shows that it counts
    // from the retry and not from the end of the recording.
    h.clock.advance(60);
    h.engine.failRecognitions(false);
    h.engine.queueTexts({QStringLiteral("second try")});
    h.coordinator.handle(NotchAction::retry);
    // The phase keeps the original start, while the overlay shows a start only 2 s back, so the
    // elapsed time it displays is the recording's length rather than the 62 s since recording
    // began.
    EXPECT_EQ(h.coordinator.phase(), RecordingCoordinator::Phase::transcribing(start));
    EXPECT_EQ(h.overlay(), NotchContent::transcribing(h.clock.now().addSecs(-2)));
    ASSERT_TRUE(h.waitIdle());
    EXPECT_EQ(h.io.inserted, QStringList{QStringLiteral("second try")});
    EXPECT_EQ(h.history.items().first().duration, 2.0);
    EXPECT_EQ(h.coordinator.lastLatency(), 0.0);
    EXPECT_TRUE(h.coordinator.lastFailed().has_value()); // kept until the next recording
}

// With "auto", each dictation runs one identification and exposes the detected language. A fixed
// code ("de") runs no identification and leaves recordingLanguage empty.
TEST(RecordingCoordinatorDelivery, AutomaticLanguageIsDetectedOncePerRecording) {
    CoordinatorHarness h;
    h.settings.setLanguageCode(QStringLiteral("auto"));
    h.dictate(speech(16000));
    EXPECT_EQ(h.coordinator.recordingLanguage(), QStringLiteral("en"));
    EXPECT_EQ(h.engine.identifications(), 1);
    h.dictate(speech(16000));
    EXPECT_EQ(h.engine.identifications(), 2);

    h.settings.setLanguageCode(QStringLiteral("de"));
    h.dictate(speech(16000));
    EXPECT_EQ(h.engine.identifications(), 2);
    EXPECT_FALSE(h.coordinator.recordingLanguage().has_value());
}

// A preferences file may hold a code the engine cannot use; dictation then detects the language
// once per recording, as for "auto", and the stored code stays until the user picks another.
TEST(RecordingCoordinatorDelivery, AStoredLanguageTheEngineDoesNotKnowIsDetected) {
    // Unlike the other tests, this one uses the real engine. "sv" is used as it stands and nothing
    // is detected, while every other case is detected as "en". In every case the stored code is
    // left unchanged in the settings.
    CoordinatorHarness h;
    // The real engine, on a generated model that hears any speech as the phrase.
    h.transcription.setEngineOpener(whisperEngineOpener());
    const QString phrase = QStringLiteral("hello world");
    ASSERT_TRUE(testsupport::installPhraseModel(h.models, QStringLiteral("small"), phrase));
    struct Case {
        const char* what;
        QString code;
        std::optional<QString> detected;
    };
    for (const Case& c : {
             Case{"a language the pickers do not offer", QStringLiteral("sv"), std::nullopt},
             Case{"no language at all", QStringLiteral("zz"), QStringLiteral("en")},
             Case{"the empty text", QString(), QStringLiteral("en")},
             Case{"a megabyte of text", QString(1 << 20, u'x'), QStringLiteral("en")},
             Case{"a language only the newest models know", QStringLiteral("yue"),
                  QStringLiteral("en")},
         }) {
        h.settings.setLanguageCode(c.code);
        h.io.inserted.clear();
        h.dictate(speech(16000));
        EXPECT_EQ(h.overlay(), NotchContent::done(phrase)) << c.what;
        EXPECT_EQ(h.io.inserted, QStringList{phrase}) << c.what;
        EXPECT_FALSE(h.coordinator.lastFailed().has_value()) << c.what;
        EXPECT_EQ(h.coordinator.recordingLanguage(), c.detected) << c.what;
        EXPECT_EQ(h.settings.languageCode(), c.code) << c.what;
    }
}

// The spy counts dictationTickChanged, once per delivered dictation. The first run happens before
// the model has loaded, so the overlay notes "getting ready" and the 0.75 s between the stop and
// the delivery becomes the latency. The second run, after loading, shows no note.
TEST(RecordingCoordinatorDelivery, LatencyCountsFromTheEndOfTheRecording) {
    CoordinatorHarness h;
    QSignalSpy ticks(&h.coordinator, &RecordingCoordinator::dictationTickChanged);
    h.coordinator.toggle();
    h.io.record(speech(16000));
    h.clock.advance(1);
    // The model is not loaded yet: the note says so.
    h.coordinator.toggle();
    const auto* transcribing = h.overlay().as<NotchContent::Transcribing>();
    ASSERT_NE(transcribing, nullptr);
    EXPECT_EQ(transcribing->note, QStringLiteral("getting ready"));
    h.clock.advance(0.75); // the delivery happens later than the stop
    ASSERT_TRUE(h.waitIdle());
    EXPECT_EQ(h.coordinator.lastLatency(), 0.75);
    EXPECT_EQ(ticks.count(), 1);

    // Loaded now: no note.
    ASSERT_TRUE(h.waitLoaded());
    h.coordinator.toggle();
    h.io.record(speech(16000));
    h.coordinator.toggle();
    transcribing = h.overlay().as<NotchContent::Transcribing>();
    ASSERT_NE(transcribing, nullptr);
    EXPECT_EQ(transcribing->note, std::nullopt);
    ASSERT_TRUE(h.waitIdle());
    EXPECT_EQ(ticks.count(), 2);
}
