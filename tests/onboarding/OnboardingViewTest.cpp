/*
 * Drives the onboarding view and two permission steps inside the test process. An AppRouter holds
 * the current step. OnboardingView puts up a page for each step it is routed to, and
 * StepNavigation moves the router one step forward or back. A direct setStep on the router swaps
 * pages at once, while a move through navigation fades, and replaced pages are deleted later from
 * the event loop. The permission tests steer PermissionsManager through DISPLAY and PULSE_SERVER,
 * set before the manager is built or refreshed.
 */
#include "onboarding/OnboardingView.h"

#include "core/AppSettings.h"
#include "core/PermissionsManager.h"
#include "onboarding/AccessibilityStep.h"
#include "onboarding/MicrophoneStep.h"
#include "onboarding/WelcomeStep.h"
#include "shell/AppRouter.h"
#include "shell/StepScaffold.h"
#include "support/EventLoopWait.h"
#include "support/ScopedEnvironment.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::spinFor;
using testsupport::waitUntil;

namespace {

// A sound server address where none listens, and an X display that does not exist.
constexpr char noSoundServer[] = "unix:/nonexistent/brisselwand/native";
constexpr char noDisplay[] = ":4711";

// The permission state, read only when the test says so.
std::unique_ptr<PermissionsManager> permissionsNow() {
    // The manager takes its state from the environment as it is now, so callers set DISPLAY or
    // PULSE_SERVER before calling this.
    return std::make_unique<PermissionsManager>(AppSettings::shared(), std::chrono::hours(1));
}

// The router is declared before the view, so it is built first and destroyed last, and the view's
// reference to it stays valid for the view's whole life.
struct Onboarding {
    AppRouter router;
    OnboardingView view{router};

    // The step is set after the view exists, so this relies on the view following router changes
    // to put up that step's page; the resize and show give it a real, visible size.
    explicit Onboarding(OnboardingStep step) {
        router.setStep(step);
        view.resize(1000, 660);
        view.show();
    }
};

TEST(OnboardingView, MovesOneStepAtATimeAndStopsAtBothEnds) {
    struct Case {
        OnboardingStep from;
        OnboardingStep afterNext;
        OnboardingStep afterPrevious;
    };
    // The chain runs welcome, microphone, accessibility, model, shortcut, test. Next on test stays
    // on test, and previous on welcome stays on welcome; the model row is not checked.
    const Case cases[] = {
        {OnboardingStep::welcome, OnboardingStep::microphone, OnboardingStep::welcome},
        {OnboardingStep::microphone, OnboardingStep::accessibility, OnboardingStep::welcome},
        {OnboardingStep::accessibility, OnboardingStep::model, OnboardingStep::microphone},
        {OnboardingStep::shortcut, OnboardingStep::test, OnboardingStep::model},
        {OnboardingStep::test, OnboardingStep::test, OnboardingStep::shortcut},
    };
    for (const Case& c : cases) {
        Onboarding onboarding(c.from);
        QWidget* const first = onboarding.view.currentPage();
        onboarding.view.navigation().nextStep();
        EXPECT_EQ(onboarding.router.step(), c.afterNext) << rawValue(c.from);
        // A move that goes nowhere neither rebuilds nor fades.
        EXPECT_EQ(onboarding.view.isFading(), c.afterNext != c.from) << rawValue(c.from);
        EXPECT_EQ(onboarding.view.currentPage() == first, c.afterNext == c.from);

        // The router is reset because nextStep has moved it; this direct setStep swaps without a
        // fade, so previousStep starts from the same step.
        onboarding.router.setStep(c.from);
        onboarding.view.navigation().previousStep();
        EXPECT_EQ(onboarding.router.step(), c.afterPrevious) << rawValue(c.from);
        // Even previous on welcome must not leave the onboarding screen.
        EXPECT_EQ(onboarding.router.screen(), AppRouter::Screen::onboarding);
    }
}

TEST(OnboardingView, RoutingSwapsAtOnceAndEveryEntryBuildsAFreshPage) {
    Onboarding onboarding(OnboardingStep::welcome);
    QPointer<QWidget> welcome = onboarding.view.currentPage();
    ASSERT_NE(qobject_cast<WelcomeStep*>(welcome), nullptr);

    // A direct router change builds the new page at once, with no fade.
    onboarding.router.setStep(OnboardingStep::accessibility);
    EXPECT_FALSE(onboarding.view.isFading());
    EXPECT_NE(qobject_cast<AccessibilityStep*>(onboarding.view.currentPage()), nullptr);
    // The old page goes once control is back in the event loop.
    EXPECT_FALSE(welcome->isVisible());
    // Runs the pending deleteLater calls; the QPointer becomes null only once the old page is
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(welcome.isNull());

    QWidget* const page = onboarding.view.currentPage();
    // Routing to the step already shown must keep the same page instance.
    onboarding.router.setStep(OnboardingStep::accessibility);
    EXPECT_EQ(onboarding.view.currentPage(), page);

    onboarding.view.navigation().nextStep();
    EXPECT_TRUE(onboarding.view.isFading());
    // The fade has to finish before previousStep, so that the step entered next is built fresh
    // rather than caught mid-transition.
    EXPECT_TRUE(waitUntil([&] { return !onboarding.view.isFading(); }, 2s));
    onboarding.view.navigation().previousStep();
    // Coming back to accessibility yields a new AccessibilityStep, not the page that was shown
    // before.
    EXPECT_NE(onboarding.view.currentPage(), page);
    EXPECT_NE(qobject_cast<AccessibilityStep*>(onboarding.view.currentPage()), nullptr);
}

// Clicking Get started replaces the page that owns the button while the button's own click is
// still running, so the button has to survive until deferred deletes run.
TEST(OnboardingView, AButtonThatChangesTheStepOutlivesItsOwnHandler) {
    Onboarding onboarding(OnboardingStep::welcome);
    auto* const welcome = qobject_cast<WelcomeStep*>(onboarding.view.currentPage());
    ASSERT_NE(welcome, nullptr);
    QPointer<QAbstractButton> button = welcome->getStartedButton();
    button->click();
    EXPECT_EQ(onboarding.router.step(), OnboardingStep::microphone);
    EXPECT_FALSE(button.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
}

TEST(AccessibilityStep, TheRequestShowsOnlyForTheVisitThatMadeIt) {
    std::unique_ptr<PermissionsManager> permissions;
    {
        // DISPLAY names a display that does not exist only within this block, so the manager built
        // here sees accessibility as missing; the old value comes back when the scope ends.
        const ScopedEnvironment display("DISPLAY", QByteArray(noDisplay));
        permissions = permissionsNow();
    }
    ASSERT_EQ(permissions->accessibility(), AccessibilityState::missing);
    AppRouter router;
    router.setStep(OnboardingStep::accessibility);
    StepNavigation navigation(router);

    auto step = std::make_unique<AccessibilityStep>(navigation, *permissions);
    EXPECT_FALSE(step->requested());
    ASSERT_NE(step->secondaryButton(), nullptr);
    EXPECT_EQ(step->secondaryButton()->text(), QStringLiteral("Later"));
    // The primary button records the request but leaves the router on accessibility.
    step->primaryButton()->click();
    EXPECT_TRUE(step->requested());
    EXPECT_EQ(router.step(), OnboardingStep::accessibility);

    // A fresh instance for a new visit starts with no request, so the request belongs to the page
    // instance.
    step = std::make_unique<AccessibilityStep>(navigation, *permissions);
    EXPECT_FALSE(step->requested());
    // Later moves to the next step, model.
    step->secondaryButton()->click();
    EXPECT_EQ(router.step(), OnboardingStep::model);
}

// The microphone follows the sound server: reachable is granted, unreachable denied.
class MicrophoneAdvance : public testing::Test {
protected:
    // The server is made unreachable before the manager exists, so permissions is still null, no
    // refresh happens, and the first reading is denied.
    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsSet("PULSE_SERVER")) << "needs the run's sound server";
        m_realServer = qgetenv("PULSE_SERVER");
        setServerReachable(false);
        permissions = permissionsNow();
        ASSERT_EQ(permissions->microphone(), MicrophoneState::denied);
        router.setStep(OnboardingStep::microphone);
    }
    void TearDown() override { qputenv("PULSE_SERVER", m_realServer); }

    // Changing PULSE_SERVER alone is not enough: refresh makes the existing manager take up the
    // new value.
    void setServerReachable(bool reachable) {
        qputenv("PULSE_SERVER", reachable ? m_realServer : QByteArray(noSoundServer));
        if (permissions) {
            permissions->refresh();
        }
    }

    // Each call is a new visit: it routes to the microphone step, then builds and shows a fresh
    // step at the view's size.
    std::unique_ptr<MicrophoneStep> enter() {
        router.setStep(OnboardingStep::microphone);
        auto step = std::make_unique<MicrophoneStep>(navigation, *permissions);
        step->resize(1000, 660);
        step->show();
        return step;
    }

    std::unique_ptr<PermissionsManager> permissions;
    AppRouter router;
    // Declared after router, so it is built with a router that already exists.
    StepNavigation navigation{router};

private:
    QByteArray m_realServer;
};

TEST_F(MicrophoneAdvance, AGrantMovesOnOnceAndEachVisitSchedulesItsOwn) {
    auto step = enter();
    // While the microphone is denied there is no Later button, and the primary button opens
    // settings.
    EXPECT_EQ(step->laterButton(), nullptr);
    EXPECT_EQ(step->primaryButton()->text(), QStringLiteral("Open Settings"));

    // The grant schedules an advance and relabels the primary button Continue.
    setServerReachable(true);
    EXPECT_TRUE(step->isAdvancePending());
    EXPECT_EQ(step->primaryButton()->text(), QStringLiteral("Continue"));
    ASSERT_TRUE(waitUntil([&] { return router.step() != OnboardingStep::microphone; }, 5s));
    // After the first move, another 800 ms without a further move shows that the advance fired
    // only once.
    spinFor(800ms);
    EXPECT_EQ(router.step(), OnboardingStep::accessibility);

    // Back on the step, a new grant moves on once more, and only once.
    step = enter();
    // Entering while already granted schedules nothing; only the change from denied to granted
    // does.
    EXPECT_FALSE(step->isAdvancePending());
    setServerReachable(false);
    setServerReachable(true);
    ASSERT_TRUE(waitUntil([&] { return router.step() != OnboardingStep::microphone; }, 5s));
    spinFor(800ms);
    EXPECT_EQ(router.step(), OnboardingStep::accessibility);
}

TEST_F(MicrophoneAdvance, LeavingTheStepTakesThePendingAdvanceAlong) {
    auto step = enter();
    setServerReachable(true);
    ASSERT_TRUE(step->isAdvancePending());
    // Back, as from the page's back button; the page is hidden as it goes.
    step->page()->backButton()->click();
    // The step object stays alive, so any timer it still owns could fire if leaving did not cancel
    // it.
    step->hide();
    EXPECT_EQ(router.step(), OnboardingStep::welcome);
    EXPECT_FALSE(step->isAdvancePending());
    // Even back on the microphone step before the old advance was due, nothing moves.
    router.setStep(OnboardingStep::microphone);
    // The test waits past the moment the old advance would have been due, and the router must not
    // leave the microphone step.
    spinFor(900ms);
    EXPECT_EQ(router.step(), OnboardingStep::microphone);
}

} // namespace
