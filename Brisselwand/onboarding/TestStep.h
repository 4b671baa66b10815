#pragma once

#include <QPointer>
#include <QWidget>

class StepNavigation;
class AppSettings;
class HelpChecklist;
class ModelManager;
class NotchModel;
class PermissionsManager;
class PracticeField;
class RecordingCoordinator;
class StepScaffold;

// The onboarding's last step, a practice run: the user dictates into the practice field through
// the real dictation road, the notch mirrors the coordinator, a line under the field reports the
// arrival and its latency, "Nothing appeared?" lists the three preconditions, and "Done" ends the
// onboarding. A dictation counts as arrived when the coordinator's counter has grown since the
// step was entered, whatever happened to the text.
class TestStep : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        RecordingCoordinator& coordinator;
        ModelManager& models;
        AppSettings& settings;
        PermissionsManager& permissions;
        NotchModel& notch;
    };

    TestStep(StepNavigation& navigation, Sources sources, QWidget* parent = nullptr);
    // With the shared services.
    explicit TestStep(StepNavigation& navigation, QWidget* parent = nullptr);

    int startTick() const { return m_startTick; }
    StepScaffold* page() const { return m_page; }
    PracticeField* practiceField() const { return m_field; }
    bool isHelpShown() const;

    // The paragraph with the shortcut and, when there is one, the hold key.
    QString bodyText() const;
    // Opens or closes the checklist.
    void toggleHelp();
    // Marks the onboarding completed and closes the main window; the only writer of that flag.
    void finishOnboarding();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStatusLine();

    StepNavigation& m_navigation;
    Sources m_sources;
    int m_startTick;
    StepScaffold* m_page = nullptr;
    PracticeField* m_field = nullptr;
    QWidget* m_statusSlot = nullptr;
    QString m_shownStatus;
    QPointer<HelpChecklist> m_help;
};
