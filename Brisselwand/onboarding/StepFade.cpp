/*
 * Runs the page cross-fade. start stores a picture of the outgoing page, lays this widget over the
 * whole parent on top, and animates the opacity from 1 to 0 over 250 ms. Each new value repaints,
 * and the finished signal calls stop, which drops the picture and hides the widget.
 */
#include "onboarding/StepFade.h"

#include "design/AccessibilityHidden.h"
#include "design/Easing.h"

#include <QPainter>

StepFade::StepFade(QWidget* parent) : QWidget(parent) {
    hideFromAccessibility(*this);
    // Clicks pass through to the new page beneath while the fade runs.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(1.0);
    m_animation.setEndValue(0.0);
    m_animation.setEasingCurve(Easing::easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_animation, &QVariantAnimation::finished, this, &StepFade::stop);
    hide();
}

void StepFade::start(const QPixmap& outgoing) {
    m_animation.stop();
    m_outgoing = outgoing;
    setGeometry(parentWidget()->rect());
    raise();
    show();
    m_animation.start();
}

void StepFade::stop() {
    m_animation.stop();
    m_outgoing = QPixmap();
    hide();
}

void StepFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_animation.currentValue().toReal());
    painter.drawPixmap(rect(), m_outgoing);
}
