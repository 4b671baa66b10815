/*
 * Supplies the label font and rounded shape that boxed buttons share, both taken from the
 * ButtonSize metrics. hitButton reuses shape(), so a press counts only inside the rounded outline.
 */
#include "design/BoxedButton.h"

#include "design/ContinuousShape.h"
#include "design/Geist.h"

#include <QFontMetricsF>

BoxedButton::BoxedButton(const QString& text, ButtonSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size) {
    setText(text);
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
}

QPainterPath BoxedButton::shape() const {
    return ContinuousShape::roundedRect(QRectF(rect()), metrics().cornerRadius);
}

QFont BoxedButton::labelFont() const {
    return Geist::font(Geist::Face::semiBold, metrics().fontSize);
}

qreal BoxedButton::labelWidth() const {
    return QFontMetricsF(labelFont()).horizontalAdvance(text());
}

bool BoxedButton::hitButton(const QPoint& pos) const {
    // The half-pixel offset tests the centre of the pixel under the cursor rather than its
    // top-left corner.
    return shape().contains(QPointF(pos) + QPointF(0.5, 0.5));
}
