#pragma once

#include "core/OnboardingStep.h"

#include <QObject>

class AppRouter;

// The onboarding's moves between steps. Every step view holds the one its onboarding screen
// owns. A move goes one step forward or back through the router inside the step animation (the
// screen cross-fades the pages); nothing goes past the welcome or the practice step, and the
// screen never changes. A change made through the router directly swaps the page at once.
class StepNavigation : public QObject {
    Q_OBJECT

public:
    explicit StepNavigation(AppRouter& router, QObject* parent = nullptr);

    AppRouter& router() const { return m_router; }

    void nextStep();
    void previousStep();

    // Whether the step change being delivered right now comes from a move, and so fades.
    bool isAnimating() const { return m_animating; }

private:
    void move(int offset);

    AppRouter& m_router;
    bool m_animating = false;
};
