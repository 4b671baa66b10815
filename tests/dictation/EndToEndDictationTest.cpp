// The whole road with real parts: the toggle shortcut pressed through XTest, speech played into
// the sound server's microphone, a generated model transcribing, the text pasted into another
// application's focused field, the history and the dictation counter updated, the clipboard
// given back.
#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "dictation/RecordingCoordinator.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"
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

// Presses the toggle shortcut (Ctrl+Shift+Space) as a user at the keyboard.
void pressShortcut() {
    testsupport::XTestKeyboard().chord({XK_Control_L, XK_Shift_L, XK_space});
}

} // namespace

TEST(EndToEndDictation, FromTheShortcutToTextInAnotherApplication) {
    RUN_IN_OWN_SERVICES();
    const QString phrase = QStringLiteral("hello world");
    AppSettings& settings = AppSettings::shared();
    settings.setSelectedModelId(QStringLiteral("small"));
    settings.setStreamTranscription(false);
    ModelManager& models = ModelManager::shared();
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    ASSERT_TRUE(testsupport::installPhraseModel(models, small.id, phrase));
    ASSERT_TRUE(models.status(small.id).is(ModelStatus::Case::ready));

    QTemporaryDir folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(testsupport::writeSpeech(phrase, speech));

    X11Peer field = X11Peer::textField();
    ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    RecordingCoordinator& coordinator = RecordingCoordinator::shared();
    coordinator.start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return coordinator.loadState().isLoaded(small.id); }, generous));

    pressShortcut();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return coordinator.phase().kind == RecordingCoordinator::Phase::Kind::recording; },
        generous));
    ASSERT_TRUE(testsupport::playIntoMicrophone(speech));

    pressShortcut();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return coordinator.phase().kind == RecordingCoordinator::Phase::Kind::idle; },
        generous));
    EXPECT_FALSE(field.waitForLine(QStringLiteral("text ") + phrase).isEmpty());
    ASSERT_FALSE(HistoryStore::shared().items().isEmpty());
    EXPECT_EQ(HistoryStore::shared().items().first().text, phrase);
    EXPECT_EQ(coordinator.dictationTick(), 1);
    EXPECT_TRUE(coordinator.lastLatency().has_value());
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("before"); }, generous));
}
