/*
 * Draws a fixed 22 by 14 pictogram in one colour and hides it from accessibility. Three filled
 * bars are centred as a group, then the capsule outline is stroked over them.
 */
#include "design/CapsuleGlyph.h"

#include "design/AccessibilityHidden.h"
#include "design/ContinuousShape.h"

#include <QPainter>
#include <array>

namespace {

constexpr int glyphWidth = 22;
constexpr int glyphHeight = 14;
constexpr qreal lineWidth = 1.5;
constexpr qreal barWidth = 1.5;
constexpr qreal barSpacing = 1.5;
constexpr std::array barHeights{3.0, 6.0, 4.0};

} // namespace

CapsuleGlyph::CapsuleGlyph(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedSize(glyphWidth, glyphHeight);
    hideFromAccessibility(*this);
}

QSize CapsuleGlyph::sizeHint() const {
    return {glyphWidth, glyphHeight};
}

void CapsuleGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, glyphWidth, glyphHeight);

    // Three bars of 1.5 plus two gaps of 1.5 make 7.5, so x starts at 11 - 3.75 = 7.25.
    const qreal barsWidth = barHeights.size() * barWidth + (barHeights.size() - 1) * barSpacing;
    qreal x = frame.center().x() - barsWidth / 2;
    for (const qreal barHeight : barHeights) {
        // Each bar is centred on y = 7; the 6-pixel bar spans 4 to 10.
        painter.fillRect(QRectF(x, frame.center().y() - barHeight / 2, barWidth, barHeight),
                         m_color);
        x += barWidth + barSpacing;
    }
    // strokeRect insets by half the line width, so the 1.5-pixel stroke stays entirely inside the
    // widget.
    painter.strokePath(ContinuousShape::capsule(ContinuousShape::strokeRect(frame, lineWidth)),
                       QPen(m_color, lineWidth));
}
