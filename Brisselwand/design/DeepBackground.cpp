/*
 * Paints the backdrop in layers on every paint: an opaque fill in the background colour, then two
 * white radial glows that fade to zero opacity at their radius. The upper glow follows m_topLight,
 * and setTopLight repaints only when that point changes. The lower glow is fixed.
 */
#include "design/DeepBackground.h"

#include "design/Palette.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

struct Glow {
    QPointF unitCenter;
    qreal radius;
    qreal opacity;
};

void paintGlow(QPainter& painter, const QRectF& area, const Glow& glow) {
    // Unit centres scale with the area; on an 800 by 600 widget, (0.5, 0) lands at (400, 0).
    const QPointF center(area.left() + glow.unitCenter.x() * area.width(),
                         area.top() + glow.unitCenter.y() * area.height());
    QRadialGradient gradient(center, glow.radius);
    gradient.setColorAt(0, withOpacity(Qt::white, glow.opacity));
    gradient.setColorAt(1, withOpacity(Qt::white, 0));
    painter.fillRect(area, gradient);
}

constexpr qreal upperGlowRadius = 420;
constexpr qreal upperGlowOpacity = 0.075;
// A y of 1.2 places the centre below the widget: at height 600 it sits 120 pixels under the bottom
// edge, so only the glow's upper part shows.
constexpr QPointF lowerGlowCenter(0.5, 1.2);
constexpr qreal lowerGlowRadius = 700;
constexpr qreal lowerGlowOpacity = 0.035;

} // namespace

DeepBackground::DeepBackground(QPointF topLight, QWidget* parent)
    : QWidget(parent)
    , m_topLight(topLight) {
    // paintEvent fills every pixel before drawing anything else, which is what WA_OpaquePaintEvent
    // promises.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DeepBackground::setTopLight(QPointF topLight) {
    if (m_topLight != topLight) {
        m_topLight = topLight;
        update();
    }
}

void DeepBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area(rect());
    painter.fillRect(area, Palette::background());
    paintGlow(painter, area, {m_topLight, upperGlowRadius, upperGlowOpacity});
    paintGlow(painter, area, {lowerGlowCenter, lowerGlowRadius, lowerGlowOpacity});
}
