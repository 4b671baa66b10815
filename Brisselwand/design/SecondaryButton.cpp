/*
 * Sizes and paints the outlined secondary button: the label padded on both sides, a 1-pixel border
 * along the rounded outline, and a faint white fill while pressed.
 */
#include "design/SecondaryButton.h"

#include "design/ContinuousShape.h"
#include "design/Palette.h"

#include <QPainter>
#include <cmath>

namespace {

// The white fill's opacity while the button is held down; otherwise the inside stays unpainted.
constexpr qreal pressedFillOpacity = 0.06;

}

SecondaryButton::SecondaryButton(const QString& text, ButtonSize size, QWidget* parent)
    : BoxedButton(text, size, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Example: a 90-wide label with padding 16 gives ceil(90 + 32) = 122 pixels.
QSize SecondaryButton::sizeHint() const {
    const ButtonMetrics m = metrics();
    return {static_cast<int>(std::ceil(labelWidth() + 2 * m.horizontalPadding)),
            static_cast<int>(m.height)};
}

void SecondaryButton::paintEvent(QPaintEvent*) {
    const ButtonMetrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        painter.fillPath(shape(), withOpacity(Qt::white, pressedFillOpacity));
    }
    // The border is stroked after the pressed fill, so it stays visible on top of it.
    painter.strokePath(ContinuousShape::outline(QRectF(rect()), m.cornerRadius),
                       QPen(Palette::border(), 1));
    painter.setFont(labelFont());
    painter.setPen(Palette::text());
    painter.drawText(QRectF(rect()).adjusted(m.horizontalPadding, 0, -m.horizontalPadding, 0),
                     Qt::AlignCenter, text());
}
