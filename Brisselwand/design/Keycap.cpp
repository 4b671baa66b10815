/*
 * Sizes and paints a single key label in the monospaced face; the static paint is shared so other
 * widgets can draw a keycap with their own look.
 */
#include "design/Keycap.h"

#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal fontSize = 12;
constexpr qreal sideMargin = 6;
constexpr qreal minimumSide = 24;
constexpr qreal cornerRadius = 6;

} // namespace

Keycap::Keycap(const QString& label, QWidget* parent) : QWidget(parent), m_label(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

Keycap::Look Keycap::look() {
    return {Geist::font(Geist::Face::monoRegular, fontSize), Palette::text(), cornerRadius,
            Palette::border()};
}

QSize Keycap::sizeHint() const {
    const qreal textWidth = QFontMetricsF(look().font).horizontalAdvance(m_label);
    // Example: a 10-pixel label needs 10 + 12 = 22 and is widened to the 24 minimum; a 30-pixel
    // label gives 42.
    const qreal width = std::max(minimumSide, textWidth + 2 * sideMargin);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(minimumSide)};
}

QSize Keycap::minimumSizeHint() const {
    // Equal to sizeHint so a layout never squeezes the label.
    return sizeHint();
}

void Keycap::paint(QPainter& painter, const QRectF& box, const QString& label, const Look& look) {
    // Saved and restored so the caller's painter state survives the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(look.font);
    painter.setPen(look.text);
    painter.drawText(box, Qt::AlignCenter, label);
    painter.strokePath(ContinuousShape::outline(box, look.cornerRadius), QPen(look.outline, 1));
    painter.restore();
}

void Keycap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_label, look());
}
