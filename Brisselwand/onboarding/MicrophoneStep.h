#pragma once

#include "onboarding/PermissionStep.h"

class PermissionsManager;
class QAbstractButton;

// The microphone page: when Brisselwand listens, the request for the microphone, the way back
// when it is refused, and the advance once it is granted. The page follows the live permission
// state; a refused microphone shows the settings instructions and waits for the change.
class MicrophoneStep : public PermissionStep {
    Q_OBJECT

public:
    explicit MicrophoneStep(StepNavigation& navigation, QWidget* parent = nullptr);
    MicrophoneStep(StepNavigation& navigation, PermissionsManager& permissions,
                   QWidget* parent = nullptr);

    QAbstractButton* primaryButton() const { return m_primary; }
    // Absent while the microphone is refused.
    QAbstractButton* laterButton() const { return m_later; }

private:
    void redraw();
    QList<QWidget*> notchContent() const;
    QWidget* instructions() const;
    QList<QWidget*> buttons();
    void primaryAction();
    void requestMicrophoneAccess();
    void microphoneChanged();

    PermissionsManager& m_permissions;
    QAbstractButton* m_primary = nullptr;
    QAbstractButton* m_later = nullptr;
};
