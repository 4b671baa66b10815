#include "design/TextButton.h"

#include "design/Geist.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal labelFontSize = 13;
constexpr qreal sideMargin = 4;
// A disabled button keeps its colour, faded, so a red one no longer looks ready to act.
constexpr qreal disabledOpacity = 0.4;

} // namespace

TextButton::TextButton(const QString& text, TextButtonStyle style, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style) {
    setText(text);
    setFont(Geist::font(Geist::Face::medium, labelFontSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QColor TextButton::labelColor() const {
    if (m_style.destructive) {
        return Palette::red();
    }
    return m_hovering || isDown() ? Palette::text() : Palette::textSecondary();
}

QSize TextButton::sizeHint() const {
    const qreal width = QFontMetricsF(font()).horizontalAdvance(text()) + 2 * sideMargin;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::round(m_style.height))};
}

QSize TextButton::minimumSizeHint() const {
    return sizeHint();
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    painter.setPen(labelColor());
    painter.drawText(QRectF(rect()).adjusted(sideMargin, 0, -sideMargin, 0), Qt::AlignCenter,
                     text());
}

void TextButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void TextButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void TextButton::setHovering(bool hovering) {
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}
