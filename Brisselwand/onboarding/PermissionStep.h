#pragma once

#include "core/OnboardingStep.h"
#include "shell/StepScaffold.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

class PermissionsManager;
class QAbstractButton;
class StepNavigation;

// What the two permission pages share: a scaffolded page drawn afresh whenever the permission it
// follows changes, with the step's own texts, notch, instructions and buttons (an optional one,
// then the main one), and the advance 0.6 s after the permission turns granted. The advance
// belongs to the page: at most one is pending, and it goes with the page (and when the page is
// hidden with its window), so that it never moves a later visit of the step.
class PermissionStep : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds advanceDelay{600};

    StepScaffold* page() const { return m_page; }
    bool isAdvancePending() const { return m_advance.isActive(); }
    // The main button at the end of the page.
    QAbstractButton* primaryButton() const { return m_primary; }

protected:
    PermissionStep(StepNavigation& navigation, PermissionsManager& permissions, OnboardingStep step,
                   QWidget* parent);

    StepNavigation& navigation() const { return m_navigation; }
    PermissionsManager& permissions() const { return m_permissions; }

    // Builds the page for the permission's current state in place of the current one, which goes
    // once the running handler has returned. A subclass calls it once it is constructed.
    void redraw();
    // Follows a change of the permission: the page is redrawn, and the step moves on
    // advanceDelay after the permission turned granted.
    void permissionChanged(bool granted);
    // Moves to the next step advanceDelay from now while this step is still shown; a pending
    // advance is kept rather than doubled.
    void scheduleAdvance();

    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The heading, flag, titles and paragraph for the current state.
    virtual void describe(StepScaffoldSlots& content) const = 0;
    virtual QList<QWidget*> notchContent() const = 0;
    // The right-hand panel's parts, top to bottom.
    virtual QList<QWidget*> instructions() const = 0;
    // The button before the main one, or none.
    virtual QAbstractButton* makeSecondaryButton() = 0;
    // The main button's English title and its action.
    virtual const char* primaryTitle() const = 0;
    virtual void primaryAction() = 0;

    void showPage(StepScaffold* page);
    void advanceIfStillOnStep();

    StepNavigation& m_navigation;
    PermissionsManager& m_permissions;
    OnboardingStep m_step;
    QPointer<StepScaffold> m_page;
    QAbstractButton* m_primary = nullptr;
    QTimer m_advance;
};
