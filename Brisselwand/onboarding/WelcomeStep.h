#pragma once

#include <QWidget>

class StepNavigation;
class QAbstractButton;

// The first onboarding page: a centred two-line title and one sentence on what the application
// does, three numbered points along the bottom beside "Get started", and a mock of the recording
// overlay (a pulsing red dot, a fixed "0:04" and moving level bars) hanging from the top edge.
class WelcomeStep : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeStep(StepNavigation& navigation, QWidget* parent = nullptr);

    QAbstractButton* getStartedButton() const { return m_getStarted; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* numberedPoints();
    QWidget* numberedPoint(const QString& number, const QString& title, const QString& text);
    QList<QWidget*> mockNotch();
    void getStarted();

    StepNavigation& m_navigation;
    QAbstractButton* m_getStarted;
    QWidget* m_notch;
};
