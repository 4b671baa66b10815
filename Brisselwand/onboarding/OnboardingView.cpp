#include "onboarding/OnboardingView.h"

#include "onboarding/AccessibilityStep.h"
#include "onboarding/MicrophoneStep.h"
#include "onboarding/ModelStep.h"
#include "onboarding/ShortcutStep.h"
#include "onboarding/StepFade.h"
#include "onboarding/TestStep.h"
#include "onboarding/WelcomeStep.h"
#include "shell/AppRouter.h"
#include "shell/DefaultButtonShortcut.h"

OnboardingView::OnboardingView(AppRouter& router, QWidget* parent)
    : QWidget(parent)
    , m_navigation(router)
    , m_step(router.step())
    , m_fade(new StepFade(this)) {
    new DefaultButtonShortcut(*this);
    m_page = buildStep(m_step);
    m_page->setParent(this);
    m_page->show();
    m_fade->raise();
    connect(&router, &AppRouter::stepChanged, this, &OnboardingView::showStep);
}

bool OnboardingView::isFading() const {
    return m_fade->isRunning();
}

// One line per step: the page that the step shows.
QWidget* OnboardingView::buildStep(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::welcome:
        return new WelcomeStep(m_navigation);
    case OnboardingStep::microphone:
        return new MicrophoneStep(m_navigation);
    case OnboardingStep::accessibility:
        return new AccessibilityStep(m_navigation);
    case OnboardingStep::model:
        return new ModelStep(m_navigation);
    case OnboardingStep::shortcut:
        return new ShortcutStep(m_navigation);
    case OnboardingStep::test:
        return new TestStep(m_navigation);
    }
    return new QWidget;
}

void OnboardingView::showStep(OnboardingStep step) {
    if (step == m_step) {
        return;
    }
    const bool fade = m_navigation.isAnimating() && isVisible();
    QPixmap outgoing;
    if (fade) {
        QWidget* const top = window();
        outgoing = top->grab(QRect(mapTo(top, QPoint(0, 0)), size()));
    }
    // The step usually changes from a click inside the old page: the page goes once that handler
    // has returned, and it is hidden at once so that nothing in it acts in the meantime.
    if (m_page != nullptr) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_step = step;
    m_page = buildStep(step);
    m_page->setParent(this);
    m_page->setGeometry(rect());
    m_page->show();
    if (fade) {
        m_fade->start(outgoing);
    } else {
        m_fade->stop();
    }
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_page != nullptr) {
        m_page->setGeometry(rect());
    }
}
