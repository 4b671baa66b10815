/*
 * Draws a circle of the given diameter in one colour at the current opacity, within a fixed square
 * of the diameter rounded up. A pulsing dot builds, on its first show, a looping animation of its
 * opacity property, which reaches the private setter through Qt's property system. The animation
 * group is parented to the dot, and m_pulse only marks that the group exists, so later shows do
 * not build another.
 */
#include "design/StatusDot.h"

#include "design/Easing.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <cmath>

namespace {

constexpr qreal dimOpacity = 0.4;
constexpr int halfCycleMilliseconds = 800;

} // namespace

StatusDot::StatusDot(const QColor& color, bool pulsing, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_pulsing(pulsing)
    , m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fixed size is the diameter rounded up: a 7.5 dot gets an 8×8 widget.
    setFixedSize(sizeHint());
}

QSize StatusDot::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void StatusDot::setColor(const QColor& color) {
    if (m_color != color) {
        m_color = color;
        update();
    }
}

// Called on every animation frame, so each call repaints.
void StatusDot::setOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

void StatusDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A non-pulsing dot, or one whose pulse already runs, needs nothing more.
    if (!m_pulsing || m_pulse) {
        return;
    }
    auto* pulse = new QSequentialAnimationGroup(this);
    // Two 800 ms halves, from 1 to 0.4 and back, make one 1.6 s cycle.
    for (const auto& [from, to] : {std::pair{1.0, dimOpacity}, std::pair{dimOpacity, 1.0}}) {
        auto* half = new QPropertyAnimation(this, "opacity", pulse);
        half->setStartValue(from);
        half->setEndValue(to);
        half->setDuration(halfCycleMilliseconds);
        half->setEasingCurve(Easing::easeInOut());
        pulse->addAnimation(half);
    }
    // A loop count of -1 repeats the cycle indefinitely.
    pulse->setLoopCount(-1);
    pulse->start();
    m_pulse = pulse;
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // The circle uses the exact diameter, not rect(), so a fractional size stays within the
    // rounded-up widget.
    painter.drawEllipse(QRectF(0, 0, m_size, m_size));
}
