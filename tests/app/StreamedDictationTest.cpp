// "Type while I speak" in the application binary as a new user has it, the language left on
// "auto": a long spoken dictation reaches another application's field piece by piece, and the
// history keeps all of it.
#include "X11Desktop.h"
#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"
#include "support/SpokenPhrase.h"
#include "support/X11Peer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using testsupport::AppProcess;

namespace {

const QString phrase = QStringLiteral("hello world");

// About ten seconds as espeak-ng speaks it: some six chunks at an interval of 1.5 s, fewer when
// the machine is too busy to transcribe a chunk within the interval.
const QString sentence = QStringLiteral(
    "The quick brown fox jumps over the lazy dog while the rain keeps falling on the quiet "
    "town, and everyone waits for the morning train to carry them home again before the "
    "evening comes.");

// The newest entry of the history file the application writes; empty while it has none.
QString newestHistoryEntry() {
    QFile file(HistoryStore::shared().fileURL());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    return entries.isEmpty() ? QString() : entries.first()[QStringLiteral("text")].toString();
}

} // namespace

TEST(StreamedDictation, EveryPieceOfALongDictationIsTypedAndKept) {
    RUN_IN_OWN_SERVICES();
    AppSettings& settings = AppSettings::shared();
    settings.setOnboardingCompleted(true);
    settings.setSelectedModelId(QStringLiteral("small"));
    settings.setStreamTranscription(true);
    settings.setStreamChunkInterval(1.5);
    settings.setLanguageCode(QStringLiteral("auto"));
    ASSERT_TRUE(
        testsupport::installPhraseModel(ModelManager::shared(), QStringLiteral("small"), phrase));
    X11Peer field = X11Peer::textField();
    ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
    X11Desktop desktop;
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();

    desktop.pressToggleShortcut();
    ASSERT_TRUE(app.accessibility().waitForShowing({}, QStringLiteral("Recording. Click to stop.")))
        << app.output().toStdString();
    ASSERT_TRUE(testsupport::speakIntoMicrophone(sentence));
    // Pieces arrive while the user is still speaking.
    EXPECT_FALSE(field.waitForLine(QStringLiteral("text ") + phrase).isEmpty());
    desktop.pressToggleShortcut();

    QString kept;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(kept = newestHistoryEntry()).isEmpty(); },
                                       std::chrono::seconds(60)))
        << app.output().toStdString();
    const qsizetype pieces = kept.count(phrase);
    EXPECT_GE(pieces, 4) << kept.toStdString();
    EXPECT_EQ(kept, QStringList(pieces, phrase).join(u' '));
    // The field holds what the history holds (and the space after the last piece when the final
    // part was silence).
    EXPECT_FALSE(field.waitForLine(QStringLiteral("text ") + kept).isEmpty());
    testsupport::saveScreenshot(QStringLiteral("streamed-dictation-done"));
    EXPECT_TRUE(app.isRunning()) << app.output().toStdString();
}
