// The practice step on the real dictation road, inside the test process: the toggle shortcut
// through XTest, speech played into the sound server's microphone, a generated model, the text
// pasted into the practice field, the notch and the arrival line following, and "Done" closing
// the main window.
#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "dictation/RecordingCoordinator.h"
#include "onboarding/PracticeField.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepWidgets.h"
#include "onboarding/TestStep.h"
#include "resources/StringTable.h"
#include "shell/ActivationPolicy.h"
#include "shell/AppRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowController.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"
#include "support/EventLoopWait.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"
#include "support/SpokenPhrase.h"
#include "support/XTestKeyboard.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

// Xlib's macros must not reach the headers above.
// clang-format off
#include <X11/keysym.h>
// clang-format on

using namespace onboardingtest;

namespace {

const QString phrase = QStringLiteral("hello world");
constexpr std::chrono::seconds generous(60);

QString tr(const char* english) {
    return StringTable::localized(english);
}

void pressShortcut() {
    testsupport::XTestKeyboard().chord({XK_Control_L, XK_Shift_L, XK_space});
}

// One dictation: the shortcut, the speech, the shortcut again, and the hand-over.
void dictate(RecordingCoordinator& coordinator) {
    const int tick = coordinator.dictationTick();
    pressShortcut();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return coordinator.phase().kind == RecordingCoordinator::Phase::Kind::recording; },
        generous));
    ASSERT_TRUE(testsupport::speakIntoMicrophone(phrase));
    pressShortcut();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return coordinator.dictationTick() > tick; }, generous));
}

} // namespace

TEST(PracticeEndToEnd, ADictationArrivesInThePracticeFieldAndDoneLeavesOnlyTheTray) {
    RUN_IN_OWN_SERVICES();
    AppSettings& settings = AppSettings::shared();
    settings.setSelectedModelId(QStringLiteral("small"));
    settings.setStreamTranscription(false);
    ModelManager& models = ModelManager::shared();
    ASSERT_TRUE(testsupport::installPhraseModel(models, QStringLiteral("small"), phrase));
    RecordingCoordinator& coordinator = RecordingCoordinator::shared();
    coordinator.start();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return coordinator.loadState().isLoaded(QStringLiteral("small")); }, generous));

    AppRouter& router = AppRouter::shared();
    router.setStep(OnboardingStep::test);
    StepNavigation navigation(router);
    QPointer<TestStep> step;
    MainWindowController::shared().setScreenFactory([&](AppRouter::Screen) {
        step = new TestStep(navigation);
        return step.data();
    });
    MainWindowController::shared().show();
    MainWindow* window = MainWindowController::shared().window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(step);
    ASSERT_TRUE(testsupport::waitUntil([&] { return step->practiceField()->hasFocus(); }));

    // The notch as it changes: every state it passes through.
    QStringList notchStates;
    QObject watcher;
    QObject::connect(&coordinator, &RecordingCoordinator::phaseChanged, &watcher, [&] {
        // The notch rebuilds in the same signal; read it once that has happened.
        QMetaObject::invokeMethod(
            &watcher, [&] { notchStates.append(step->page()->notch()->spokenText()); },
            Qt::QueuedConnection);
    });

    dictate(coordinator);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return step->practiceField()->toPlainText() == phrase; }, generous))
        << step->practiceField()->toPlainText().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return notchStates.size() >= 3; }))
        << notchStates.join(u" / ").toStdString();
    EXPECT_TRUE(notchStates[0].contains(tr("recording"))) << notchStates[0].toStdString();
    EXPECT_TRUE(notchStates[1].contains(tr("transcribing"))) << notchStates[1].toStdString();
    EXPECT_TRUE(notchStates.last().contains(tr("ready"))) << notchStates.last().toStdString();
    // "Arrived in 0.8 s": the latency with one decimal.
    const QStringList around = tr("Arrived in %@ s").split(QStringLiteral("%@"));
    const QRegularExpression arrived(QStringLiteral("^") + QRegularExpression::escape(around[0]) +
                                     QStringLiteral("\\d+\\.\\d") +
                                     QRegularExpression::escape(around[1]) + QStringLiteral("$"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QStringList shown = texts(*step);
        return std::any_of(shown.begin(), shown.end(),
                           [&](const QString& text) { return arrived.match(text).hasMatch(); });
    })) << texts(*step).join(u" | ").toStdString();

    // Return starts a new line in the field.
    testsupport::XTestKeyboard().chord({XK_Return});
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return step->practiceField()->toPlainText() == phrase + u'\n'; }));
    EXPECT_FALSE(settings.onboardingCompleted());

    // With the checklist open the shortcut still works and the text still lands in the field.
    QTest::mouseClick(button(*step, tr("Nothing appeared?")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return step->isHelpShown(); }));
    dictate(coordinator);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return step->practiceField()->toPlainText() == phrase + u'\n' + phrase; }, generous))
        << step->practiceField()->toPlainText().toStdString();

    QTest::mouseClick(button(*step, tr("Done")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(settings.onboardingCompleted());
    EXPECT_EQ(ActivationPolicy::shared().policy(), ActivationPolicy::Policy::accessory);
    EXPECT_EQ(router.step(), OnboardingStep::test);
}
