#include "RecordingCoordinatorHarness.h"
#include "WhisperEngineOpener.h"
#include "dictation/DictationMessages.h"
#include "support/EventLoopWait.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"
#include "support/RawTerminal.h"
#include "support/X11Peer.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

constexpr double interval = 4.5;

struct StreamingHarness : CoordinatorHarness {
    StreamingHarness() {
        settings.setStreamTranscription(true);
        settings.setStreamChunkInterval(interval);
    }

    // Lets the loop reach its pause, records the samples and lets the pause pass.
    void pass(const std::vector<float>& samples) {
        QCoreApplication::processEvents();
        io.record(samples);
        clock.advance(interval);
    }
};

std::size_t total(const std::vector<std::size_t>& lengths) {
    return std::accumulate(lengths.begin(), lengths.end(), std::size_t{0});
}

} // namespace

TEST(RecordingCoordinatorStreaming, ChunksAreTypedAsTheyComeAndTheResultIsTheWhole) {
    StreamingHarness h;
    h.engine.queueTexts(
        {QStringLiteral("Hello there"), QStringLiteral("how are you"), QStringLiteral("fine.")});
    h.coordinator.toggle();

    // 4.5 s of speech with a pause inside the last 1.2 s: the cut falls in the pause.
    h.pass(speech(60000) + silence(3200) + speech(8800));
    ASSERT_TRUE(h.waitFor([&] { return h.io.inserted.size() == 1; }));
    const std::size_t firstChunk = h.engine.recognizedLengths().at(0);
    EXPECT_GE(firstChunk, 60000u);
    EXPECT_LE(firstChunk, 63200u);
    EXPECT_EQ(h.coordinator.streamedText(), QStringLiteral("Hello there "));

    h.pass(speech(72000));
    ASSERT_TRUE(h.waitFor([&] { return h.io.inserted.size() == 2; }));

    h.io.record(speech(8000));
    h.coordinator.toggle();
    ASSERT_TRUE(h.waitIdle());
    EXPECT_EQ(h.io.inserted,
              (QStringList{QStringLiteral("Hello there "), QStringLiteral("how are you "),
                           QStringLiteral("fine.")}));
    EXPECT_EQ(h.overlay(), NotchContent::done(QStringLiteral("Hello there how are you fine.")));
    ASSERT_EQ(h.history.items().size(), 1);
    EXPECT_EQ(h.history.items().first().text, QStringLiteral("Hello there how are you fine."));
    EXPECT_DOUBLE_EQ(h.history.items().first().duration, 2 * interval);
    // Every recorded sample was transcribed exactly once.
    EXPECT_EQ(total(h.engine.recognizedLengths()), 72000u + 72000u + 8000u);
}

// The real engine on a generated model that hears any speech as the phrase, the language left on
// "auto": the language detected for the first chunk serves every later chunk and the final part.
TEST(RecordingCoordinatorStreaming, TheDetectedLanguageServesEveryChunkOfTheRecording) {
    StreamingHarness h;
    h.transcription.setEngineOpener(whisperEngineOpener());
    const QString phrase = QStringLiteral("hello world");
    ASSERT_TRUE(testsupport::installPhraseModel(h.models, QStringLiteral("small"), phrase));
    h.settings.setLanguageCode(QStringLiteral("auto"));
    h.coordinator.toggle();

    const QString piece = phrase + u' ';
    constexpr qsizetype chunks = 4;
    for (qsizetype typed = 1; typed <= chunks; ++typed) {
        h.pass(speech(40000));
        ASSERT_TRUE(h.waitFor([&] { return h.io.inserted.size() == typed; }))
            << "typed: " << h.io.inserted.join(u'|').toStdString();
    }
    h.io.record(speech(16000));
    h.coordinator.toggle();
    ASSERT_TRUE(h.waitIdle());

    EXPECT_EQ(h.io.inserted, QStringList(chunks, piece) << phrase);
    const QString whole = piece.repeated(chunks) + phrase;
    EXPECT_EQ(h.overlay(), NotchContent::done(whole));
    ASSERT_EQ(h.history.items().size(), 1);
    EXPECT_EQ(h.history.items().first().text, whole);
    EXPECT_EQ(h.coordinator.recordingLanguage(), QStringLiteral("en"));
}

TEST(RecordingCoordinatorStreaming, QuietOrShortAudioIsNotTranscribed) {
    StreamingHarness h;
    h.coordinator.toggle();

    h.pass(silence(30000)); // cut, found quiet, and dropped
    ASSERT_TRUE(h.waitFor([&] { return h.io.buffer.size() < 30000; }));
    EXPECT_LE(h.io.buffer.size(), 19200u);
    const std::size_t left = h.io.buffer.size();

    h.pass(speech(24000 - left - 1)); // below 1.5 s buffered: nothing is taken
    QCoreApplication::processEvents();
    EXPECT_EQ(h.io.buffer.size(), 23999u);
    EXPECT_TRUE(h.engine.recognizedLengths().empty());

    // A final part too short to transcribe, with nothing streamed: nothing heard.
    h.io.buffer.resize(100);
    h.coordinator.toggle();
    ASSERT_TRUE(h.waitIdle());
    EXPECT_TRUE(h.io.inserted.isEmpty());
    EXPECT_TRUE(h.history.items().isEmpty());
}

// Stopping while a chunk waits for the model: that chunk is still typed, before the final text;
// a final part too short to transcribe leaves the streamed text as the result.
TEST(RecordingCoordinatorStreaming, TheFinalTextWaitsForTheLoop) {
    StreamingHarness h;
    h.engine.holdOpens(true);
    h.engine.queueTexts({QStringLiteral("first part")});
    const int tick = h.coordinator.dictationTick();
    h.coordinator.toggle();
    // The cut falls at the start of the pause: 3,200 quiet samples stay behind.
    h.pass(speech(36000) + silence(4000));
    QCoreApplication::processEvents();

    h.io.record(speech(4000)); // with them, a final part too short to transcribe
    h.coordinator.toggle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.io.inserted.isEmpty());
    h.engine.holdOpens(false);
    ASSERT_TRUE(h.waitIdle());

    EXPECT_EQ(h.io.inserted, QStringList{QStringLiteral("first part ")});
    EXPECT_EQ(h.overlay(), NotchContent::done(QStringLiteral("first part")));
    ASSERT_EQ(h.history.items().size(), 1);
    EXPECT_EQ(h.history.items().first().text, QStringLiteral("first part"));
    EXPECT_DOUBLE_EQ(h.history.items().first().duration, interval);
    EXPECT_EQ(h.coordinator.dictationTick(), tick + 1);
    EXPECT_TRUE(h.coordinator.streamingTask()->isFinished());
}

TEST(RecordingCoordinatorStreaming, CancellingEndsTheLoopAndKeepsWhatWasTyped) {
    StreamingHarness h;
    h.engine.queueTexts({QStringLiteral("typed already")});
    h.settings.setEscCancels(true);
    h.coordinator.toggle();
    h.pass(speech(40000));
    ASSERT_TRUE(h.waitFor([&] { return h.io.inserted.size() == 1; }));

    h.coordinator.escapePressed();
    ASSERT_TRUE(h.waitFor([&] { return h.coordinator.streamingTask()->isFinished(); }));
    h.clock.advance(interval);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.io.inserted.size(), 1);
    EXPECT_TRUE(h.history.items().isEmpty());
    EXPECT_EQ(h.coordinator.streamedText(), QStringLiteral("typed already "));
}

// Escape while a chunk is being detected or transcribed, then at once a new recording: the chunk
// is still typed, but neither its text nor its language becomes the new recording's.
TEST(RecordingCoordinatorStreaming, APieceOfACancelledRecordingStaysOutOfTheNextOne) {
    struct Case {
        const char* what;
        void (EngineScript::*hold)(bool);
        std::vector<float> nextRecording;
    };
    for (const Case& c : {
             Case{"held in its recognition, the next recording hears nothing",
                  &EngineScript::holdRecognitions,
                  {}},
             Case{"held in its language detection, the next recording hears speech",
                  &EngineScript::holdIdentifications, speech(16000)},
         }) {
        SCOPED_TRACE(c.what);
        StreamingHarness h;
        const qsizetype entries = h.history.items().size();
        h.settings.setLanguageCode(QStringLiteral("auto"));
        h.settings.setEscCancels(true);
        h.engine.queueLanguages({QStringLiteral("de"), QStringLiteral("fr")});
        h.engine.queueTexts({QStringLiteral("alte Worte"), QStringLiteral("mots nouveaux")});
        (h.engine.*c.hold)(true);
        h.coordinator.toggle();
        h.pass(speech(40000));
        ASSERT_TRUE(h.waitFor([&] { return h.engine.heldCalls() == 1; }));

        h.coordinator.escapePressed();
        h.coordinator.toggle();
        ASSERT_EQ(h.coordinator.phase().kind, RecordingCoordinator::Phase::Kind::recording);
        (h.engine.*c.hold)(false);
        ASSERT_TRUE(h.waitFor([&] { return !h.io.inserted.isEmpty(); }));
        EXPECT_EQ(h.io.inserted, QStringList{QStringLiteral("alte Worte ")});

        h.io.record(c.nextRecording);
        h.clock.advance(2);
        h.coordinator.toggle();
        ASSERT_TRUE(h.waitIdle());
        if (c.nextRecording.empty()) {
            EXPECT_EQ(h.overlayMessage(), DictationMessages::didntCatchThat());
            EXPECT_EQ(h.history.items().size(), entries);
            continue;
        }
        EXPECT_EQ(h.io.inserted,
                  (QStringList{QStringLiteral("alte Worte "), QStringLiteral("mots nouveaux")}));
        EXPECT_EQ(h.overlay(), NotchContent::done(QStringLiteral("mots nouveaux")));
        ASSERT_EQ(h.history.items().size(), entries + 1);
        EXPECT_EQ(h.history.items().first().text, QStringLiteral("mots nouveaux"));
        EXPECT_DOUBLE_EQ(h.history.items().first().duration, 2.0);
        EXPECT_EQ(h.coordinator.recordingLanguage(), QStringLiteral("fr"));
        EXPECT_EQ(h.engine.recognizedLanguages().back(), QStringLiteral("fr"));
    }
}

// Stopping right after a streamed piece was pasted pastes the final text before the piece's
// selections are due back: afterwards the user's clipboard and primary selection are back, not
// the piece.
TEST(RecordingCoordinatorStreaming, StoppingRightAfterAPieceGivesTheUsersSelectionsBack) {
    RUN_IN_OWN_SERVICES();
    const auto own = [](const QByteArray& text, X11Peer::Selection selection) {
        return X11Peer::owner({{QStringLiteral("text/plain"), text}}, false, selection);
    };
    X11Peer clipboardOwner = own("user clipboard 2", X11Peer::Selection::clipboard);
    ASSERT_FALSE(clipboardOwner.waitForLine(QStringLiteral("owned")).isEmpty());
    X11Peer primaryOwner = own("alpha", X11Peer::Selection::primary);
    ASSERT_FALSE(primaryOwner.waitForLine(QStringLiteral("owned")).isEmpty());
    const testsupport::RawTerminal terminal;
    ASSERT_TRUE(terminal.isReady());
    StreamingHarness h;
    h.io.pastes = true;
    h.engine.queueTexts({QStringLiteral("the quick brown"), QStringLiteral("fox")});
    h.coordinator.toggle();

    h.pass(speech(40000));
    ASSERT_EQ(terminal.waitForBytes(16), "the quick brown ");
    h.io.record(speech(16000));
    h.coordinator.toggle();
    ASSERT_TRUE(h.waitIdle());
    EXPECT_EQ(terminal.waitForBytes(19), "the quick brown fox");

    // The restoration is due 0.5 s after the last paste; this waits well past it.
    testsupport::spinFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(X11Peer::readText(X11Peer::Selection::clipboard), "user clipboard 2");
    EXPECT_EQ(X11Peer::readText(X11Peer::Selection::primary), "alpha");
}
