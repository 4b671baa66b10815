#pragma once

#include "shell/OnboardingStep.h"
#include "shell/StepScaffold.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

class StepNavigation;

// What the two permission pages share: a scaffolded page drawn afresh whenever the permission it
// follows changes, and the advance 0.6 s after the permission turns granted. The advance belongs
// to the page: at most one is pending, and it goes with the page (and when the page is hidden
// with its window), so that it never moves a later visit of the step.
class PermissionStep : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds advanceDelay{600};

    StepScaffold* page() const { return m_page; }
    bool isAdvancePending() const { return m_advance.isActive(); }

protected:
    PermissionStep(StepNavigation& navigation, OnboardingStep step, QWidget* parent);

    StepNavigation& navigation() const { return m_navigation; }

    // Shows page in place of the current one, which goes once the running handler has returned.
    void showPage(StepScaffold* page);
    // Moves to the next step advanceDelay from now while this step is still shown; a pending
    // advance is kept rather than doubled.
    void scheduleAdvance();

    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advanceIfStillOnStep();

    StepNavigation& m_navigation;
    OnboardingStep m_step;
    QPointer<StepScaffold> m_page;
    QTimer m_advance;
};
