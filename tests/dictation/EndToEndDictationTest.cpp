// The whole road with real parts: the toggle shortcut pressed through XTest, speech played into
// the sound server's microphone, a generated model transcribing, the text pasted into another
// application (a text field, a real xterm), the history and the dictation counter updated, the
// clipboard given back.
#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "dictation/RecordingCoordinator.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"
#include "support/RawTerminal.h"
#include "support/SpokenPhrase.h"
#include "support/X11Peer.h"
#include "support/XTestKeyboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Xlib's macros (None, Status...) must not reach the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

namespace {

constexpr int generous = 60'000;
const QString phrase = QStringLiteral("hello world");

// Presses the toggle shortcut (Ctrl+Shift+Space) as a user at the keyboard.
void pressShortcut() {
    testsupport::XTestKeyboard().chord({XK_Control_L, XK_Shift_L, XK_space});
}

bool reachesPhase(const RecordingCoordinator& coordinator, RecordingCoordinator::Phase::Kind kind) {
    return QTest::qWaitFor([&] { return coordinator.phase().kind == kind; }, generous);
}

// One dictation of `phrase` as a user makes it, with the small model ready and loaded: the
// shortcut, the phrase spoken, the shortcut again, until the coordinator is idle again. Empty
// when it went through, else where it stopped.
std::string dictatePhrase() {
    AppSettings& settings = AppSettings::shared();
    settings.setSelectedModelId(QStringLiteral("small"));
    settings.setStreamTranscription(false);
    ModelManager& models = ModelManager::shared();
    if (!testsupport::installPhraseModel(models, QStringLiteral("small"), phrase)) {
        return "the model was not installed";
    }
    QTemporaryDir folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    if (!testsupport::writeSpeech(phrase, speech)) {
        return "no speech was written";
    }
    RecordingCoordinator& coordinator = RecordingCoordinator::shared();
    coordinator.start();
    if (!QTest::qWaitFor([&] { return coordinator.loadState().isLoaded(QStringLiteral("small")); },
                         generous)) {
        return "the model did not load";
    }
    pressShortcut();
    if (!reachesPhase(coordinator, RecordingCoordinator::Phase::Kind::recording)) {
        return "the shortcut did not start a recording";
    }
    if (!testsupport::playIntoMicrophone(speech)) {
        return "the speech was not played";
    }
    pressShortcut();
    if (!reachesPhase(coordinator, RecordingCoordinator::Phase::Kind::idle)) {
        return "the recording was not transcribed";
    }
    return {};
}

// What a delivered dictation leaves behind besides the typed text.
void expectDelivered() {
    ASSERT_FALSE(HistoryStore::shared().items().isEmpty());
    EXPECT_EQ(HistoryStore::shared().items().first().text, phrase);
    const RecordingCoordinator& coordinator = RecordingCoordinator::shared();
    EXPECT_EQ(coordinator.dictationTick(), 1);
    EXPECT_TRUE(coordinator.lastLatency().has_value());
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("before"); }, generous));
}

} // namespace

TEST(EndToEndDictation, FromTheShortcutToTextInAnotherApplication) {
    RUN_IN_OWN_SERVICES();
    X11Peer field = X11Peer::textField();
    ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    ASSERT_EQ(dictatePhrase(), "");
    EXPECT_FALSE(field.waitForLine(QStringLiteral("text ") + phrase).isEmpty());
    expectDelivered();
}

TEST(EndToEndDictation, FromTheShortcutIntoXterm) {
    RUN_IN_OWN_SERVICES();
    const testsupport::RawTerminal terminal;
    ASSERT_TRUE(terminal.isReady());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    ASSERT_EQ(dictatePhrase(), "");
    EXPECT_EQ(terminal.waitForBytes(phrase.toUtf8().size()), phrase.toUtf8());
    expectDelivered();
}
