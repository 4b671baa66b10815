/*
 * Paints the model row's selection ring. The pen width and colour are chosen from the selected
 * flag, and the 16-wide circle sits at the slot's left edge, centred vertically.
 */
#include "onboarding/RadioDot.h"

#include "design/AccessibilityHidden.h"
#include "design/ContinuousShape.h"
#include "design/Palette.h"

#include <QPainter>

namespace {

constexpr qreal diameter = 16;
constexpr qreal selectedLine = 5;
constexpr qreal plainLine = 1.5;

} // namespace

RadioDot::RadioDot(bool selected, QWidget* parent) : QWidget(parent), m_selected(selected) {
    hideFromAccessibility(*this);
    // Fixed at the 32 by 16 hint, so the circle fills half of the slot's width and the rest is
    // gap.
    setFixedSize(sizeHint());
}

void RadioDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = m_selected ? selectedLine : plainLine;
    painter.setPen(QPen(m_selected ? Palette::text() : Palette::border(), line));
    // Stroked inside the circle's edge.
    painter.drawEllipse(ContinuousShape::strokeRect(
        QRectF(0, (height() - diameter) / 2, diameter, diameter), line));
}
