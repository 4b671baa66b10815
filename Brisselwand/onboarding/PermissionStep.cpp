/*
 * Implements the shared permission page. redraw assembles a StepScaffold from the subclass's hooks
 * and swaps it in. permissionChanged arms the single-shot advance timer before redrawing, and the
 * timer's timeout moves on only while the router still shows this step. Any hide that is not
 * spontaneous stops the timer, so a pending advance never reaches a later visit.
 */
#include "onboarding/PermissionStep.h"

#include "design/PrimaryButton.h"
#include "onboarding/StepNavigation.h"
#include "resources/StringTable.h"
#include "shell/AppRouter.h"
#include "shell/StepScaffold.h"

#include <QAbstractButton>
#include <QHideEvent>
#include <QVBoxLayout>

PermissionStep::PermissionStep(StepNavigation& navigation, PermissionsManager& permissions,
                               OnboardingStep step, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_permissions(permissions)
    , m_step(step) {
    // Single-shot, so one grant yields at most one move; scheduleAdvance checks isActive instead
    // of restarting it.
    m_advance.setSingleShot(true);
    m_advance.setInterval(advanceDelay);
    connect(&m_advance, &QTimer::timeout, this, &PermissionStep::advanceIfStillOnStep);
}

void PermissionStep::redraw() {
    StepScaffoldSlots content;
    describe(content);
    content.onBack = [this] { m_navigation.previousStep(); };
    content.notch = notchContent();

    auto* const panel = new QWidget;
    auto* const column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* const part : instructions()) {
        column->addWidget(part);
    }
    content.right = panel;

    if (QAbstractButton* const secondary = makeSecondaryButton()) {
        content.trailing.append(secondary);
    }
    // m_primary is replaced on every redraw. A click may run primaryAction, which can itself
    // redraw; the old page is only scheduled for deletion, so the emitting button outlives its
    // handler.
    m_primary = makeMainButton(StringTable::localized(primaryTitle()));
    connect(m_primary, &QAbstractButton::clicked, this, [this] { primaryAction(); });
    content.trailing.append(m_primary);
    showPage(new StepScaffold(std::move(content)));
}

// A denial never cancels an advance already pending, and a repeated grant keeps the first timer,
// so the move comes 600 ms after the first grant.
void PermissionStep::permissionChanged(bool granted) {
    if (granted) {
        scheduleAdvance();
    }
    redraw();
}

// hide() takes the old page off screen at once, while deleteLater keeps it alive until control
// returns to the event loop, because this can run inside one of its own buttons' handlers.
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

// If the user went back or on by hand within the 600 ms, the router's step differs and the late
// timeout does nothing.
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
