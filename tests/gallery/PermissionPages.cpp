/*
 * Builds the welcome, microphone and accessibility onboarding pages, each frozen in one permission
 * state. Each OnboardingPage owns a temporary folder with a preferences store in it, settings, a
 * permissions manager, a router and step navigation. The step widgets therefore read and write
 * only those. Permission answers come from lambdas that return the PageState values, and polling
 * is set so long it never matters. The list gives eight pages, each named for the caption it shows
 * under.
 */
#include "PermissionPages.h"

#include "core/AppSettings.h"
#include "core/PermissionsManager.h"
#include "design/DeepBackground.h"
#include "onboarding/AccessibilityStep.h"
#include "onboarding/MicrophoneStep.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/WelcomeStep.h"
#include "platform/PreferencesStore.h"
#include "shell/AppRouter.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <chrono>

namespace {

// Every page has this fixed size.
constexpr QSize windowSize{1000, 660};
// The states are fixed: nothing polls.
constexpr std::chrono::hours noPolling{24};

// Aggregate order matters to the callers: step, microphone, trusted, trustedBefore, requested. For
// example, {accessibility, granted, false, true} sets trustedBefore, not requested.
struct PageState {
    OnboardingStep step;
    MicrophoneState microphone = MicrophoneState::granted;
    bool trusted = true;
    bool trustedBefore = false;
    bool requested = false;
};

// One page in a fixed permission state, with a router, settings and permissions of its own in a
// folder of its own, so that nothing it shows touches the user's.
class OnboardingPage : public DeepBackground {
public:
    // Members are built in declaration order, so m_folder exists before m_store takes a path
    // inside it. m_router is built before m_navigation uses it, and reordering the fields would
    // break this.
    explicit OnboardingPage(const PageState& state)
        : DeepBackground({0.5, 0.0})
        , m_store(m_folder.filePath(QStringLiteral("preferences.json")))
        , m_settings(m_store, platform::LoginItem(QString(), QString()), [](const QString&) {})
        , m_permissions(m_settings, noPolling,
                        PermissionSources{[state] { return state.microphone; },
                                          [state] { return state.trusted; }})
        , m_navigation(m_router) {
        // The ever-granted flag is stored first and the manager refreshed afterwards, so it sees
        // that flag together with trusted = false. That gives the stale state.
        if (state.trustedBefore) {
            m_settings.setAccessibilityEverGranted(true);
            m_permissions.refresh();
        }
        // The step is set on the router before the page widget is built.
        m_router.setStep(state.step);
        setFixedSize(windowSize);
        auto* const layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page(state));
    }

private:
    QWidget* page(const PageState& state) {
        switch (state.step) {
        case OnboardingStep::microphone:
            return new MicrophoneStep(m_navigation, m_permissions);
        case OnboardingStep::accessibility: {
            auto* const step = new AccessibilityStep(m_navigation, m_permissions);
            // The requested state is produced by really clicking the step's primary button, giving
            // the look after Open Settings.
            if (state.requested) {
                step->primaryButton()->click();
            }
            return step;
        }
        // Welcome and any other step fall here.
        default:
            return new WelcomeStep(m_navigation);
        }
    }

    QTemporaryDir m_folder;
    platform::PreferencesStore m_store;
    AppSettings m_settings;
    PermissionsManager m_permissions;
    AppRouter m_router;
    StepNavigation m_navigation;
};

QWidget* state(const QString& name, const PageState& pageState) {
    auto* const page = new OnboardingPage(pageState);
    page->setObjectName(name);
    return page;
}

} // namespace

QList<QWidget*> welcomeAndPermissionPages() {
    using enum OnboardingStep;
    return {
        state(QStringLiteral("welcome"), {welcome}),
        state(QStringLiteral("microphone, not asked yet"),
              {microphone, MicrophoneState::notDetermined}),
        state(QStringLiteral("microphone, refused"), {microphone, MicrophoneState::denied}),
        state(QStringLiteral("microphone, allowed"), {microphone}),
        state(QStringLiteral("accessibility, allowed"), {accessibility}),
        state(QStringLiteral("accessibility, missing"),
              {accessibility, MicrophoneState::granted, false}),
        state(QStringLiteral("accessibility, missing, after Open Settings"),
              {accessibility, MicrophoneState::granted, false, false, true}),
        state(QStringLiteral("accessibility, stale"),
              {accessibility, MicrophoneState::granted, false, true}),
    };
}
