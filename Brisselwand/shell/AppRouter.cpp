/*
 * Keeps the router's screen, step and tab, each setter emitting its signal only on a real change.
 * The show functions set the screen before the step or tab, then bring the main window forward
 * through MainWindowController.
 */
#include "shell/AppRouter.h"

#include "shell/MainWindowController.h"

AppRouter& AppRouter::shared() {
    static AppRouter* const instance = new AppRouter;
    return *instance;
}

void AppRouter::setScreen(Screen screen) {
    if (screen_ == screen) {
        return;
    }
    screen_ = screen;
    emit screenChanged(screen);
}

void AppRouter::setStep(OnboardingStep step) {
    if (step_ == step) {
        return;
    }
    step_ = step;
    emit stepChanged(step);
}

void AppRouter::setTab(SettingsTab tab) {
    if (tab_ == tab) {
        return;
    }
    tab_ = tab;
    emit tabChanged(tab);
}

void AppRouter::showOnboarding(OnboardingStep step) {
    // The screen changes first, so screenChanged listeners still read the previous step;
    // stepChanged fires afterwards, and only if the step differs.
    setScreen(Screen::onboarding);
    setStep(step);
    MainWindowController::shared().show();
}

void AppRouter::showSettings(SettingsTab tab) {
    setScreen(Screen::settings);
    setTab(tab);
    MainWindowController::shared().show();
}
