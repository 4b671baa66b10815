#pragma once

#include "onboarding/PermissionStep.h"

class PermissionsManager;
class QAbstractButton;

// The typing page: why Brisselwand needs to post key presses, the request for it, the recovery
// when trust that was once there is gone, and the advance once typing is allowed. The page
// follows the live permission state.
class AccessibilityStep : public PermissionStep {
    Q_OBJECT

public:
    explicit AccessibilityStep(StepNavigation& navigation, QWidget* parent = nullptr);
    AccessibilityStep(StepNavigation& navigation, PermissionsManager& permissions,
                      QWidget* parent = nullptr);

    QAbstractButton* primaryButton() const { return m_primary; }
    // "Later" while trust is missing, "Show in Finder" while it is stale, else absent.
    QAbstractButton* secondaryButton() const { return m_secondary; }
    bool requested() const { return m_requested; }

private:
    void redraw();
    QList<QWidget*> notchContent() const;
    QWidget* instructions() const;
    QList<QWidget*> buttons();
    void primaryAction();
    void accessibilityChanged();

    PermissionsManager& m_permissions;
    bool m_requested = false;
    QAbstractButton* m_primary = nullptr;
    QAbstractButton* m_secondary = nullptr;
};
