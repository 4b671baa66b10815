#pragma once

#include "onboarding/PermissionStep.h"

// The typing page: why Brisselwand needs to post key presses, the request for it, the recovery
// when trust that was once there is gone, and the advance once typing is allowed. The page
// follows the live permission state.
class AccessibilityStep : public PermissionStep {
    Q_OBJECT

public:
    explicit AccessibilityStep(StepNavigation& navigation, QWidget* parent = nullptr);
    AccessibilityStep(StepNavigation& navigation, PermissionsManager& permissions,
                      QWidget* parent = nullptr);

    // "Later" while trust is missing, "Show in Finder" while it is stale, else absent.
    QAbstractButton* secondaryButton() const { return m_secondary; }
    bool requested() const { return m_requested; }

private:
    void describe(StepScaffoldSlots& content) const override;
    QList<QWidget*> notchContent() const override;
    QList<QWidget*> instructions() const override;
    QAbstractButton* makeSecondaryButton() override;
    const char* primaryTitle() const override;
    void primaryAction() override;

    bool m_requested = false;
    QAbstractButton* m_secondary = nullptr;
};
