// The practice step inside the test process: its paragraph, its notch's idle word, the line under
// the field, Return in the field, and the checklist window.
#include "onboarding/TestStep.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "dictation/RecordingCoordinator.h"
#include "onboarding/HelpChecklist.h"
#include "onboarding/PracticeField.h"
#include "onboarding/PracticeNotch.h"
#include "onboarding/ShortcutKeys.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepWidgets.h"
#include "overlay/NotchController.h"
#include "resources/StringTable.h"
#include "shell/AppRouter.h"
#include "shell/DefaultButtonShortcut.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace onboardingtest;

namespace {

QString tr(const char* english) {
    return StringTable::localized(english);
}

// Each test builds the practice step inside a plain window that also carries a
// DefaultButtonShortcut, standing in for the main window.
class TestStepTest : public testing::Test {
protected:
    // The router is put on the practice step before any test uses the navigation.
    void SetUp() override { router.setStep(OnboardingStep::test); }

    // The step goes into the window's layout, so the window owns it and destroys it when the
    // fixture's window is released. The shortcut is made on the window once the step is inside it.
    TestStep& enter() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        step = new TestStep(navigation, sources());
        layout->addWidget(step);
        shortcut = std::make_unique<DefaultButtonShortcut>(*window);
        window->resize(1000, 720);
        window->show();
        window->activateWindow();
        // This is EXPECT, not ASSERT, because gtest's ASSERT macros return void and cannot be used
        // in a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *step;
    }
    // The member order here must follow TestStep::Sources. PracticeNotch::Sources below uses a
    // different order.
    TestStep::Sources sources() {
        return {RecordingCoordinator::shared(), models, settings, PermissionsManager::shared(),
                NotchController::shared().model()};
    }
    // Thirty milliseconds of event loop lets queued updates to labels, notch and focus run before
    // the next check.
    static void settle() { testsupport::spinFor(std::chrono::milliseconds(30)); }

    AppRouter router;
    // Declared after router because it is initialized from it.
    StepNavigation navigation{router};
    ModelManager& models = ModelManager::shared();
    AppSettings& settings = AppSettings::shared();
    std::unique_ptr<QWidget> window;
    // Declared after window, so it is destroyed before the window it was made on.
    std::unique_ptr<DefaultButtonShortcut> shortcut;
    // Owned by window's layout; the fixture never deletes it.
    TestStep* step = nullptr;
};

} // namespace

TEST_F(TestStepTest, TheParagraphNamesTheShortcutAndTheHoldKey) {
    RUN_IN_OWN_SERVICES();
    ASSERT_FALSE(shortcutKeysText().isEmpty());
    // The default shortcut reads as this desktop names its keys.
    EXPECT_EQ(shortcutKeysText(), tr("⌘") + u'+' + tr("⇧") + QStringLiteral("+Space"));
    enter();
    // Every hold key is tried, including off, which drops the second sentence naming a hold key.
    for (const HoldKey key : allHoldKeys()) {
        settings.setHoldKey(key);
        const QString expected =
            key == HoldKey::off
                ? StringTable::format("Click the field, press %@, speak and press again.",
                                      {shortcutKeysText()})
                : StringTable::format("Click the field, press %@, speak and press again. Or "
                                      "hold %@ while you talk.",
                                      {shortcutKeysText(), holdKeyLabel(key)});
        EXPECT_EQ(step->bodyText(), expected);
    }
}

TEST_F(TestStepTest, TheIdleNotchSaysReadyOnlyWhenADictationCanStart) {
    RUN_IN_OWN_SERVICES();
    PracticeNotch::Sources notch{RecordingCoordinator::shared(), NotchController::shared().model(),
                                 models, settings, PermissionsManager::shared()};
    settings.setSelectedModelId(QStringLiteral("small"));
    // With no statuses at all, the selected model reads as absent.
    models.setStatuses({});
    EXPECT_EQ(PracticeNotch::idleStateText(notch), tr("no model yet"));
    // Downloading and preparing both read as "model loading".
    models.setStatuses({{QStringLiteral("small"), ModelStatus::downloading({0.5, 488})}});
    EXPECT_EQ(PracticeNotch::idleStateText(notch), tr("model loading"));
    models.setStatuses({{QStringLiteral("small"), ModelStatus::preparing()}});
    EXPECT_EQ(PracticeNotch::idleStateText(notch), tr("model loading"));
    models.setStatuses({{QStringLiteral("small"), ModelStatus::ready()}});
    // The test's own X and sound servers: the microphone is there and typing is allowed.
    PermissionsManager::shared().refresh();
    // These guards keep the "ready" check from running unless the test's own servers report both
    // permissions granted.
    ASSERT_EQ(PermissionsManager::shared().microphone(), MicrophoneState::granted);
    ASSERT_EQ(PermissionsManager::shared().accessibility(), AccessibilityState::granted);
    EXPECT_EQ(PracticeNotch::idleStateText(notch), tr("ready"));

    enter();
    EXPECT_TRUE(shows(*step->page()->notch(), tr("ready")));
    // Clearing the statuses after the step is shown checks that the notch follows live changes,
    // not only its first build.
    models.setStatuses({});
    settle();
    EXPECT_TRUE(shows(*step->page()->notch(), tr("no model yet")));
}

TEST_F(TestStepTest, TheLineUnderTheFieldFollowsTheSelectedModel) {
    RUN_IN_OWN_SERVICES();
    settings.setSelectedModelId(QStringLiteral("small"));
    // A progress of 0.427 is expected to show as "42%", so the fraction is truncated rather than
    // rounded (rounding would give 43%).
    models.setStatuses({{QStringLiteral("small"), ModelStatus::downloading({0.427, 488})}});
    enter();
    EXPECT_TRUE(shows(*step, StringTable::format("The model is still downloading — %@",
                                                 {QStringLiteral("42%")})));
    models.setStatuses({{QStringLiteral("small"), ModelStatus::preparing()}});
    settle();
    EXPECT_TRUE(shows(*step, tr("Setting the model up for this Mac…")));
    models.setStatuses({{QStringLiteral("small"),
                         ModelStatus::failed(DownloadFailure::other(QStringLiteral("broken")))}});
    settle();
    EXPECT_FALSE(shows(*step, tr("Setting the model up for this Mac…")));
    // The start tick still matches the coordinator's tick, so no dictation happened while the
    // status changed.
    EXPECT_EQ(step->startTick(), RecordingCoordinator::shared().dictationTick());
}

TEST_F(TestStepTest, ReturnInTheFieldStartsANewLineAndDoesNotFinish) {
    RUN_IN_OWN_SERVICES();
    enter();
    // Keys are sent only once the field holds focus; otherwise they would land elsewhere.
    ASSERT_TRUE(testsupport::waitUntil([&] { return step->practiceField()->hasFocus(); }));
    QTest::keyClicks(step->practiceField(), QStringLiteral("one"));
    // With the DefaultButtonShortcut present, Return must still reach the field as a newline and
    // must not trigger Done.
    QTest::keyClick(step->practiceField(), Qt::Key_Return);
    QTest::keyClicks(step->practiceField(), QStringLiteral("two"));
    settle();
    EXPECT_EQ(step->practiceField()->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_FALSE(settings.onboardingCompleted());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(TestStepTest, TheChecklistOpensWithoutTakingTheKeyboardAndClosesAgain) {
    RUN_IN_OWN_SERVICES();
    enter();
    ASSERT_TRUE(testsupport::waitUntil([&] { return step->practiceField()->hasFocus(); }));
    QAbstractButton* help = button(*step, tr("Nothing appeared?"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    settle();
    ASSERT_TRUE(step->isHelpShown());
    auto* checklist = step->findChild<HelpChecklist*>();
    ASSERT_NE(checklist, nullptr);
    EXPECT_TRUE(shows(*checklist, tr("Check these three")));
    EXPECT_TRUE(shows(*checklist, tr("Model downloaded")));
    // The checklist is shown without activation, so focus stays in the field.
    EXPECT_TRUE(checklist->testAttribute(Qt::WA_ShowWithoutActivating));
    // It opens inside the window, though the button sits near the window's bottom edge.
    EXPECT_TRUE(window->geometry().contains(checklist->geometry()))
        << "checklist at " << checklist->geometry().y() << "+" << checklist->height()
        << ", window at " << window->geometry().y() << "+" << window->height();
    // Typing still goes to the field.
    EXPECT_EQ(QApplication::focusWidget(), step->practiceField());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    EXPECT_EQ(step->practiceField()->toPlainText(), QStringLiteral("typed"));

    // A second click closes it; so does a click elsewhere.
    QTest::mouseClick(help, Qt::LeftButton);
    settle();
    EXPECT_FALSE(step->isHelpShown());
    QTest::mouseClick(help, Qt::LeftButton);
    settle();
    ASSERT_TRUE(step->isHelpShown());
    // A press and release on the field's viewport is the "click elsewhere" that must close the
    // checklist.
    QTest::mousePress(step->practiceField()->viewport(), Qt::LeftButton);
    QTest::mouseRelease(step->practiceField()->viewport(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(step->isHelpShown());
}

TEST_F(TestStepTest, DoneCompletesTheOnboardingWithoutAPracticeDictation) {
    RUN_IN_OWN_SERVICES();
    enter();
    // Done completes onboarding even with no dictation, and the router stays on the practice step.
    QTest::mouseClick(button(*step, tr("Done")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(settings.onboardingCompleted());
    EXPECT_EQ(router.step(), OnboardingStep::test);
}
