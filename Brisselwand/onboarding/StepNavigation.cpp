#include "onboarding/StepNavigation.h"

#include "shell/AppRouter.h"

#include <QScopedValueRollback>

StepNavigation::StepNavigation(AppRouter& router, QObject* parent)
    : QObject(parent)
    , m_router(router) {}

void StepNavigation::nextStep() {
    move(+1);
}

void StepNavigation::previousStep() {
    move(-1);
}

void StepNavigation::move(int offset) {
    const std::optional<OnboardingStep> target =
        onboardingStepFromRaw(rawValue(m_router.step()) + offset);
    if (!target) {
        return;
    }
    // The router tells its observers at once, so the flag marks exactly this change.
    const QScopedValueRollback animating(m_animating, true);
    m_router.setStep(*target);
}
