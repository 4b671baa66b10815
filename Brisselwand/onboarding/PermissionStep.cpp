#include "onboarding/PermissionStep.h"

#include "onboarding/StepNavigation.h"
#include "shell/AppRouter.h"
#include "shell/StepScaffold.h"

#include <QHideEvent>

PermissionStep::PermissionStep(StepNavigation& navigation, OnboardingStep step, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_step(step) {
    m_advance.setSingleShot(true);
    m_advance.setInterval(advanceDelay);
    connect(&m_advance, &QTimer::timeout, this, &PermissionStep::advanceIfStillOnStep);
}

void PermissionStep::showPage(StepScaffold* page) {
    if (m_page != nullptr) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_page->setParent(this);
    m_page->setGeometry(rect());
    m_page->show();
}

void PermissionStep::scheduleAdvance() {
    if (!m_advance.isActive()) {
        m_advance.start();
    }
}

void PermissionStep::advanceIfStillOnStep() {
    if (m_navigation.router().step() == m_step) {
        m_navigation.nextStep();
    }
}

void PermissionStep::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_page != nullptr) {
        m_page->setGeometry(rect());
    }
}

void PermissionStep::hideEvent(QHideEvent* event) {
    // Hidden by the onboarding leaving the step or by the window closing, not by a minimise.
    if (!event->spontaneous()) {
        m_advance.stop();
    }
    QWidget::hideEvent(event);
}
