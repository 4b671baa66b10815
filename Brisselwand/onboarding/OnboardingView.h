#pragma once

#include "core/OnboardingStep.h"
#include "onboarding/StepNavigation.h"

#include <QPointer>
#include <QWidget>

class AppRouter;
class StepFade;

// The onboarding screen: the page of the router's step, built afresh at every entry so that each
// visit starts from fresh view state. A move by the step navigation cross-fades the old page into
// the new one over 0.25 s with an ease-out curve; any other change of the step swaps at once.
// Return presses the shown page's main button.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(AppRouter& router, QWidget* parent = nullptr);

    StepNavigation& navigation() { return m_navigation; }
    OnboardingStep step() const { return m_step; }
    QWidget* currentPage() const { return m_page; }
    // Whether a cross-fade is running.
    bool isFading() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildStep(OnboardingStep step);
    void showStep(OnboardingStep step);

    StepNavigation m_navigation;
    OnboardingStep m_step;
    QPointer<QWidget> m_page;
    StepFade* m_fade;
};
