/*
 * Tests the router that decides which screen the main window shows (onboarding, settings or
 * install), along with the current onboarding step and settings tab. The first test checks the
 * starting values on a fresh router. The second drives the shared router through a sequence in
 * which each call starts from the state the previous one left, checking that each signal fires
 * only when its value really changes. It also checks that showing a screen brings the main window
 * forward and that the window's view follows the router. The last test checks raw-value round
 * trips for steps and tabs.
 */
#include "shell/AppRouter.h"

#include "shell/ActivationPolicy.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowController.h"
#include "shell/MainWindowView.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(AppRouter, StartsOnWelcomeAndGeneral) {
    // A default-constructed router that is separate from the shared instance used below.
    const AppRouter router;
    EXPECT_EQ(router.screen(), AppRouter::Screen::onboarding);
    EXPECT_EQ(router.step(), OnboardingStep::welcome);
    EXPECT_EQ(router.tab(), SettingsTab::general);
}

TEST(AppRouter, NotifiesOnlyRealChangesAndBringsTheWindowForward) {
    // The shared router is needed because the controller's window view follows this instance.
    AppRouter& router = AppRouter::shared();
    QSignalSpy screens(&router, &AppRouter::screenChanged);
    QSignalSpy steps(&router, &AppRouter::stepChanged);
    QSignalSpy tabs(&router, &AppRouter::tabChanged);

    router.showOnboarding(OnboardingStep::welcome); // already there
    EXPECT_EQ(screens.count() + steps.count() + tabs.count(), 0);
    // No signal fired, yet showOnboarding still created and showed the main window and switched
    // the policy to regular.
    ASSERT_NE(MainWindowController::shared().window(), nullptr);
    EXPECT_TRUE(MainWindowController::shared().window()->isVisible());
    EXPECT_EQ(ActivationPolicy::shared().policy(), ActivationPolicy::Policy::regular);

    router.showSettings(SettingsTab::general); // screen changes, tab does not
    EXPECT_EQ(screens.count(), 1);
    EXPECT_EQ(tabs.count(), 0);

    router.showSettings(SettingsTab::models);
    // Repeating the same tab emits nothing, so the tab count stays at one.
    router.showSettings(SettingsTab::models);
    EXPECT_EQ(screens.count(), 1);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(router.tab(), SettingsTab::models);

    // The step is kept while another screen shows, and overwritten by the next showOnboarding.
    router.showOnboarding(OnboardingStep::accessibility);
    EXPECT_EQ(screens.count(), 2);
    // One step signal, from welcome to accessibility; the tab stays at models while onboarding
    // shows.
    EXPECT_EQ(steps.count(), 1);
    EXPECT_EQ(router.step(), OnboardingStep::accessibility);
    EXPECT_EQ(router.tab(), SettingsTab::models);

    const MainWindowView* const view = MainWindowController::shared().window()->view();
    EXPECT_EQ(view->screen(), AppRouter::Screen::onboarding);
    // The view already shows the new screen on the next line, with no event loop run in between.
    router.setScreen(AppRouter::Screen::install);
    EXPECT_EQ(view->screen(), AppRouter::Screen::install);
}

TEST(AppRouter, RawValuesOfStepsAndTabs) {
    // Onboarding steps are the integers 0 to 5; 6 and -1 give no step.
    for (int raw = 0; raw <= 5; ++raw) {
        ASSERT_TRUE(onboardingStepFromRaw(raw).has_value());
        EXPECT_EQ(rawValue(*onboardingStepFromRaw(raw)), raw);
    }
    EXPECT_EQ(onboardingStepFromRaw(6), std::nullopt);
    EXPECT_EQ(onboardingStepFromRaw(-1), std::nullopt);

    for (const SettingsTab tab : allSettingsTabs) {
        EXPECT_EQ(settingsTabFromRaw(rawValue(tab)), tab);
    }
    EXPECT_EQ(rawValue(SettingsTab::permissions), QStringLiteral("permissions"));
    // Tab raw values are lower-case strings matched exactly, so "General" and the empty string
    // give no tab.
    EXPECT_EQ(settingsTabFromRaw(QStringLiteral("General")), std::nullopt);
    EXPECT_EQ(settingsTabFromRaw(QString()), std::nullopt);
}
