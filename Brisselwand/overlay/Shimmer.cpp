/*
 * Paints a moving white gradient band across the widget while it is shown. Showing records a start
 * time and starts a 16 ms redraw timer. Each paint derives the phase from the clock. Hiding stops
 * the timer and clears the start, so the phase returns to rest.
 */
#include "overlay/Shimmer.h"

#include "overlay/ReferenceDate.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {

constexpr double restingPhase = -1;
constexpr double finalPhase = 1.2;
constexpr double sweepSeconds = 1.4;
constexpr int redrawMilliseconds = 16;

} // namespace

Shimmer::Shimmer(QWidget* parent, OverlayClock& clock) : QWidget(parent), m_clock(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_redraw.setInterval(redrawMilliseconds);
    connect(&m_redraw, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double Shimmer::phase() const {
    if (!m_sweepStart.isValid()) {
        return restingPhase;
    }
    // Elapsed time is clamped at zero and wraps every sweep; for example, 2.1 s gives progress 0.5
    // and a phase of -1 + 2.2 × 0.5 = 0.1.
    const double elapsed = std::max(secondsBetween(m_sweepStart, m_clock.now()), 0.0);
    const double progress = std::fmod(elapsed, sweepSeconds) / sweepSeconds;
    return restingPhase + (finalPhase - restingPhase) * progress;
}

void Shimmer::paint(QPainter& painter, const QRectF& rect, double phase) {
    const double width = rect.width();
    if (width <= 0 || rect.height() <= 0) {
        return;
    }
    // The band starts phase widths from the left edge, so at -1 it lies wholly left of rect and at
    // 1.2 wholly right of it.
    const QRectF band(rect.left() + phase * width, rect.top(), width / 2, rect.height());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.9f));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(band, gradient);
    painter.restore();
}

void Shimmer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), phase());
}

void Shimmer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_sweepStart = m_clock.now();
    m_redraw.start();
}

void Shimmer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_redraw.stop();
    m_sweepStart = {};
}
