#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class AccessoryBox;
class AppRouter;
class PermissionsManager;
class QLabel;

// The two permissions dictation needs, each with its state and the one action that can change
// it, and a note while the accessibility grant is outdated. The rows follow the permission state,
// which is read again every 1.5 s.
class PermissionsTab : public QWidget {
    Q_OBJECT

public:
    PermissionsTab(PermissionsManager& permissions, AppRouter& router, QWidget* parent = nullptr);

    // A state dot of `color` beside a state word.
    static QWidget* statusLabel(const QColor& color, const QString& text);

    // "Allow": asks for the microphone off the main thread, then reads the state again.
    void requestMicrophoneAccess();
    // "Open Settings": the desktop's microphone settings.
    static void openMicrophoneSettings();
    // "Fix": the onboarding's accessibility step.
    void fixAccessibility();

private:
    QList<QWidget*> microphoneAccessory();
    QList<QWidget*> accessibilityAccessory();
    void update();

    PermissionsManager& permissions_;
    AppRouter& router_;
    AccessoryBox* microphone_;
    AccessoryBox* accessibility_;
    QLabel* note_;
};
