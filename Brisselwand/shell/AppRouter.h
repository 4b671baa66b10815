#pragma once

#include "core/OnboardingStep.h"
#include "core/SettingsTab.h"

#include <QObject>

// Which screen the main window shows, and which onboarding step and settings tab within it.
// Every part that sends the user somewhere goes through showOnboarding or showSettings.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(Screen screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(OnboardingStep step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(SettingsTab tab READ tab WRITE setTab NOTIFY tabChanged)

public:
    enum class Screen { onboarding, settings, install };
    Q_ENUM(Screen)

    static AppRouter& shared();

    AppRouter() = default;

    Screen screen() const { return screen_; }
    OnboardingStep step() const { return step_; }
    SettingsTab tab() const { return tab_; }

    // Each setter notifies only when the value really changes.
    void setScreen(Screen screen);
    void setStep(OnboardingStep step);
    void setTab(SettingsTab tab);

    // Switch to the onboarding (or settings) at the given step (or tab) and bring the main window
    // forward.
    void showOnboarding(OnboardingStep step);
    void showSettings(SettingsTab tab);

signals:
    void screenChanged(AppRouter::Screen screen);
    void stepChanged(OnboardingStep step);
    void tabChanged(SettingsTab tab);

private:
    Screen screen_ = Screen::onboarding;
    OnboardingStep step_ = OnboardingStep::welcome;
    SettingsTab tab_ = SettingsTab::general;
};
