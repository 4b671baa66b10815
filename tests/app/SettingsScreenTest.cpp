// The settings screen in the application binary itself, opened as a user opens it (starting the
// application again once onboarding is done), walked through AT-SPI and seen in screenshots.
#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "design/Geist.h"
#include "platform/PreferencesStore.h"
#include "shell/LanguageOptions.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHub.h"
#include "support/OwnServices.h"
#include "support/SpokenPhrase.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using testsupport::AccessibilityTree;
using testsupport::AccessibleNode;
using testsupport::AppProcess;
using testsupport::waitUntil;

namespace {

const QString button = QStringLiteral("push button");
const QString label = QStringLiteral("label");
const QString tabRow = button;
const QString comboBox = QStringLiteral("combo box");

// Every control and text showing has a name.
void expectEverythingNamed(const AccessibilityTree& tree, const char* where) {
    const QList<AccessibleNode> nodes = tree.snapshot();
    for (const AccessibleNode& node : nodes) {
        if (node.has(QStringLiteral("showing")) && (node.role == button || node.role == label ||
                                                    node.role == QStringLiteral("check box"))) {
            EXPECT_FALSE(node.name.isEmpty())
                << where << ": a " << node.role.toStdString() << " without a name\n"
                << AccessibilityTree::describe(nodes).toStdString();
        }
    }
}

void expectShowing(const AccessibilityTree& tree, const QString& role, const QString& name) {
    EXPECT_TRUE(tree.waitForShowing(role, name).has_value())
        << "no " << role.toStdString() << " \"" << name.toStdString() << "\"\n"
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
}

// The application's environment with the model hub at `hub`.
QProcessEnvironment fetchingFrom(const LoopbackHub& hub) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HF_ENDPOINT"), hub.endpoint().toString());
    return environment;
}

// Starting the application a second time while `app` runs brings up its settings screen.
void openSettings(AppProcess& app) {
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    AppProcess again;
    EXPECT_EQ(again.waitForExit(), 0) << again.output().toStdString();
}

TEST(SettingsScreen, OpensOnGeneralAndEveryTabShowsItsControls) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    // A hub whose download sends a little and then waits, so that it keeps running.
    LoopbackHub hub;
    hub.addFile(QString::fromLatin1(modelRepositoryId),
                ModelManager::modelFileName(*ModelDefinition::find(QStringLiteral("small"))),
                testsupport::phraseModel(QStringLiteral("hello world")));
    hub.setFault(LoopbackHub::Fault::stall);
    AppProcess app({}, fetchingFrom(hub));
    ASSERT_NO_FATAL_FAILURE(openSettings(app));
    const AccessibilityTree tree = app.accessibility();

    // General: the recorder with the default shortcut, the selects and the switches.
    expectShowing(tree, label,
                  QStringLiteral("How you start dictation and what happens to the text."));
    expectShowing(tree, button, QStringLiteral("Ctrl+Shift+Space"));
    expectShowing(tree, button, QStringLiteral("Clear shortcut"));
    expectShowing(tree, QStringLiteral("combo box"), QStringLiteral("Hold to talk"));
    expectShowing(tree, QStringLiteral("check box"), QStringLiteral("Open at login"));
    expectShowing(tree, label, QStringLiteral("0 dictations stored"));
    expectEverythingNamed(tree, "General");
    testsupport::saveScreenshot(QStringLiteral("settings-general"));

    ASSERT_TRUE(tree.press(tabRow, QStringLiteral("Models")))
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    expectShowing(tree, label, QStringLiteral("Turbo Compact"));
    expectShowing(tree, button, QStringLiteral("Show in Files"));
    expectShowing(tree, label, QStringLiteral("Models take 0 MB on disk"));
    expectEverythingNamed(tree, "Models");
    testsupport::saveScreenshot(QStringLiteral("settings-models"));

    // A running download shows its progress to screen readers too, beside "Cancel". Small is the
    // last of the four rows.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Download"), 3));
    const std::optional<AccessibleNode> progress =
        tree.waitForShowing(QStringLiteral("progress bar"), QStringLiteral("Small"));
    ASSERT_TRUE(progress.has_value()) << AccessibilityTree::describe(tree.snapshot()).toStdString();
    ASSERT_TRUE(progress->value.has_value());
    EXPECT_GE(*progress->value, 0);
    EXPECT_LT(*progress->value, 100);
    expectShowing(tree, button, QStringLiteral("Cancel"));
    testsupport::saveScreenshot(QStringLiteral("settings-models-downloading"));
    ASSERT_TRUE(tree.press(button, QStringLiteral("Cancel")));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return tree.showing(QStringLiteral("progress bar"), QStringLiteral("Small")).isEmpty();
    }));

    ASSERT_TRUE(tree.press(tabRow, QStringLiteral("Permissions")));
    expectShowing(tree, label, QStringLiteral("To press Ctrl+V for you in other apps"));
    expectEverythingNamed(tree, "Permissions");
    testsupport::saveScreenshot(QStringLiteral("settings-permissions"));

    ASSERT_TRUE(tree.press(tabRow, QStringLiteral("About")));
    expectShowing(tree, button, QStringLiteral("brisselwand.app"));
    expectShowing(tree, label, QStringLiteral("Local dictation for the Linux desktop."));
    expectEverythingNamed(tree, "About");
    testsupport::saveScreenshot(QStringLiteral("settings-about"));

    // Back to the onboarding's first step; nothing is reset.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Run setup again")));
    expectShowing(tree, button, QStringLiteral("Get started"));
}

// A download the hub answers with 404: the row shows the hub's whole answer, from the row's
// spacing beside the model's texts to 12 before "Retry".
TEST(SettingsScreen, AFailedDownloadShowsTheHubsWholeAnswerBesideTheModelsTexts) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    LoopbackHub hub;
    hub.setFault(LoopbackHub::Fault::notFound);
    AppProcess app({}, fetchingFrom(hub));
    ASSERT_NO_FATAL_FAILURE(openSettings(app));
    const AccessibilityTree tree = app.accessibility();
    ASSERT_TRUE(tree.press(tabRow, QStringLiteral("Models")))
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    ASSERT_TRUE(tree.waitForShowing(label, QStringLiteral("Small")).has_value());

    // Small is the last of the four rows.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Download"), 3));
    const QString answer = QStringLiteral("The model hub answered: 404 Not Found.");
    const std::optional<AccessibleNode> message = tree.waitForShowing(label, answer);
    ASSERT_TRUE(message.has_value()) << AccessibilityTree::describe(tree.snapshot()).toStdString();
    testsupport::saveScreenshot(QStringLiteral("settings-models-not-found"));
    // Over AT-SPI a label's name is its whole message whatever is shown; the shown text is whole
    // when the label is as wide as the message in its font.
    registerFonts();
    EXPECT_GE(message->extents.width(),
              QFontMetricsF(Geist::font(Geist::Face::regular, 13)).horizontalAdvance(answer));

    const auto only = [&tree](const QString& role, const QString& name) {
        const QList<AccessibleNode> found = tree.showing(role, name);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.value(0).extents;
    };
    const int textsEnd =
        std::max(only(label, QStringLiteral("Small")).right(),
                 only(label, QStringLiteral("Fastest, weaker with Russian")).right());
    EXPECT_NEAR(message->extents.left() - textsEnd - 1, 32, 1);
    EXPECT_EQ(only(button, QStringLiteral("Retry")).left() - message->extents.right() - 1, 12);
}

// A preferences file from elsewhere holds a language the engine cannot use. The "Speech" select
// says what dictation does with it and leaves it stored until the user picks; the field takes the
// width of every new choice.
TEST(SettingsScreen, TheSpeechSelectShowsAStoredLanguageTheEngineCannotUseAsDetectAutomatically) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    AppSettings::shared().setLanguageCode(QStringLiteral("zz"));
    const auto storedLanguage = [] {
        return platform::PreferencesStore(platform::PreferencesStore::standard().filePath())
            .string(QStringLiteral("languageCode"));
    };
    AppProcess app;
    ASSERT_NO_FATAL_FAILURE(openSettings(app));
    const AccessibilityTree tree = app.accessibility();

    const QString automatic = QStringLiteral("Detect automatically");
    const auto speechField = [&tree] {
        const QList<AccessibleNode> fields = tree.showing(comboBox, QStringLiteral("Speech"));
        return fields.isEmpty() ? std::nullopt : std::optional(fields.first());
    };
    ASSERT_TRUE(tree.waitForShowing(comboBox, QStringLiteral("Speech")).has_value())
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    EXPECT_EQ(speechField()->description, automatic);
    const int automaticWidth = speechField()->extents.width();
    EXPECT_GT(automaticWidth, 148);
    testsupport::saveScreenshot(QStringLiteral("settings-speech-unknown-language"));
    EXPECT_EQ(storedLanguage(), QStringLiteral("zz"));

    // Picked in the list: the field narrows for Russian and widens again for the longer label.
    const auto choose = [&](const QString& label) {
        return tree.press(comboBox, QStringLiteral("Speech")) &&
               tree.waitForShowing(QStringLiteral("list item"), label).has_value() &&
               tree.press(QStringLiteral("list item"), label) && waitUntil([&] {
                   const auto field = speechField();
                   return field && field->description == label;
               });
    };
    const auto widthBecomes = [&](int width) {
        return waitUntil([&] {
            const auto field = speechField();
            return field && field->extents.width() == width;
        });
    };
    QString russian;
    for (const auto& [code, name] : languageOptions()) {
        if (code == QStringLiteral("ru")) {
            russian = name;
        }
    }
    ASSERT_TRUE(choose(russian)) << AccessibilityTree::describe(tree.snapshot()).toStdString();
    EXPECT_EQ(storedLanguage(), QStringLiteral("ru"));
    EXPECT_TRUE(widthBecomes(148)) << speechField()->extents.width();
    ASSERT_TRUE(choose(automatic));
    EXPECT_EQ(storedLanguage(), QStringLiteral("auto"));
    EXPECT_TRUE(widthBecomes(automaticWidth)) << speechField()->extents.width();
    testsupport::saveScreenshot(QStringLiteral("settings-speech-chosen-again"));
}

} // namespace
