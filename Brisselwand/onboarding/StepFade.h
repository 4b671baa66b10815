#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

// The cross-fade between two onboarding pages: a picture of the outgoing page laid over the new
// one and faded out, so the new page shows through as the old one goes. It takes no input and
// is invisible to screen readers; the new page works from the first moment.
class StepFade : public QWidget {
    Q_OBJECT

public:
    static constexpr int durationMs = 250;

    explicit StepFade(QWidget* parent);

    // Covers the parent with outgoing and fades it out; a fade already running is replaced.
    void start(const QPixmap& outgoing);
    void stop();
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_outgoing;
    QVariantAnimation m_animation;
};
