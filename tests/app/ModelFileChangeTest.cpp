// The application binary with a loaded model whose file another program changes in place on disk,
// as a user copying another model over it by hand or a sync tool rewriting the folder does: the
// loaded model goes on transcribing, and the next dictation is typed like the first.
#include "X11Desktop.h"
#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/WhisperSpeechEngine.h"
#include "speech/testkit/ModelGenerator.h"
#include "support/AppProcess.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"
#include "support/SpokenPhrase.h"
#include "support/X11Peer.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::AppProcess;

namespace {

const QString phrase = QStringLiteral("hello world");

// One dictation by the shortcut into the focused field: empty when its text arrived, else where
// it stopped.
std::string dictate(X11Desktop& desktop, const AppProcess& app, X11Peer& field) {
    desktop.pressToggleShortcut();
    if (!app.accessibility().waitForShowing({}, QStringLiteral("Recording. Click to stop."))) {
        return "the shortcut did not start a recording";
    }
    if (!testsupport::speakIntoMicrophone(phrase)) {
        return "the phrase was not spoken";
    }
    desktop.pressToggleShortcut();
    if (field.waitForLine(QStringLiteral("text ") + phrase).isEmpty()) {
        return "no text arrived";
    }
    return {};
}

} // namespace

// The file is changed with the tools a user reaches for: truncate(1), and cp(1) of a smaller model
// (cp empties the same file and writes into it; it does not put a new file in its place).
TEST(ModelFileChange, ALoadedModelGoesOnDictatingWhenItsFileIsChangedInPlace) {
    RUN_IN_OWN_SERVICES();
    const QTemporaryDir folder;
    const QString smaller = folder.filePath(QStringLiteral("smaller.bin"));
    speech::testkit::writePhraseModel(smaller.toStdString(), "good bye",
                                      speech::testkit::TensorType::Q4_0);
    AppSettings::shared().setOnboardingCompleted(true);
    AppSettings::shared().setSelectedModelId(QStringLiteral("small"));
    ModelManager& models = ModelManager::shared();
    const QString modelFile = WhisperSpeechEngine::modelFile(
        models.variantFolder(*ModelDefinition::find(QStringLiteral("small"))));
    const struct {
        const char* change;
        QString program;
        QStringList arguments;
    } changes[] = {
        {"truncated", QStringLiteral("truncate"), {QStringLiteral("-s100000"), modelFile}},
        {"overwritten-by-a-smaller-model", QStringLiteral("cp"), {smaller, modelFile}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        ASSERT_TRUE(testsupport::installPhraseModel(models, QStringLiteral("small"), phrase));
        ASSERT_LT(QFileInfo(smaller).size(), QFileInfo(modelFile).size());
        X11Peer field = X11Peer::textField();
        ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
        X11Desktop desktop;
        AppProcess app;
        ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
        ASSERT_EQ(dictate(desktop, app, field), "") << app.output().toStdString();

        ASSERT_EQ(QProcess::execute(change.program, change.arguments), 0);
        EXPECT_EQ(dictate(desktop, app, field), "") << app.output().toStdString();
        EXPECT_TRUE(app.isRunning()) << app.output().toStdString();
    }
}
