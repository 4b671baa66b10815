#pragma once

#include "onboarding/PermissionStep.h"

// The microphone page: when Brisselwand listens, the request for the microphone, the way back
// when it is refused, and the advance once it is granted. The page follows the live permission
// state; a refused microphone shows the settings instructions and waits for the change.
class MicrophoneStep : public PermissionStep {
    Q_OBJECT

public:
    explicit MicrophoneStep(StepNavigation& navigation, QWidget* parent = nullptr);
    MicrophoneStep(StepNavigation& navigation, PermissionsManager& permissions,
                   QWidget* parent = nullptr);

    // Absent while the microphone is refused.
    QAbstractButton* laterButton() const { return m_later; }

private:
    void describe(StepScaffoldSlots& content) const override;
    QList<QWidget*> notchContent() const override;
    QList<QWidget*> instructions() const override;
    QAbstractButton* makeSecondaryButton() override;
    const char* primaryTitle() const override;
    void primaryAction() override;
    void requestMicrophoneAccess();

    QAbstractButton* m_later = nullptr;
};
