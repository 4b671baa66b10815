/*
 * Draws a borderless text button whose label colour follows hover, press and the destructive
 * style, with an optional monospaced hint on the right. Enter and leave events track hovering and
 * trigger repaints. setHint also invalidates the geometry, because the fixed size is measured from
 * the label, the hint and the margins. The minimum size is that same measure.
 */
#include "design/TextButton.h"

#include "design/Geist.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal labelFontSize = 13;
// The margin is applied on both sides, in sizeHint and in paintEvent alike.
constexpr qreal sideMargin = 4;
// A disabled button keeps its colour, faded, so a red one no longer looks ready to act.
constexpr qreal disabledOpacity = 0.4;
constexpr qreal hintSpacing = 8;
constexpr qreal hintFontSize = 11;

QFont hintFont() {
    return Geist::font(Geist::Face::monoRegular, hintFontSize);
}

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
    // Destructive buttons have already returned; the others brighten while hovered or held down.
    return m_hovering || isDown() ? Palette::text() : Palette::textSecondary();
}

void TextButton::setHint(const QString& hint) {
    if (m_hint != hint) {
        m_hint = hint;
        // The hint is also exposed as the accessible description. updateGeometry is needed because
        // the width hint changes with it.
        setAccessibleDescription(hint);
        updateGeometry();
        update();
    }
}

QSize TextButton::sizeHint() const {
    // Example: a label 40 wide with a hint 30 wide gives 40 + 8 + 8 + 30 = 86.
    qreal width = QFontMetricsF(font()).horizontalAdvance(text()) + 2 * sideMargin;
    if (!m_hint.isEmpty()) {
        width += hintSpacing + QFontMetricsF(hintFont()).horizontalAdvance(m_hint);
    }
    // The width is rounded up so the last glyph is not clipped; the height is the style's,
    // rounded.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::round(m_style.height))};
}

QSize TextButton::minimumSizeHint() const {
    // Matching sizeHint keeps layouts from squeezing the button below its text.
    return sizeHint();
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The opacity fades the hint as well as the label.
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    const QRectF content = QRectF(rect()).adjusted(sideMargin, 0, -sideMargin, 0);
    painter.setPen(labelColor());
    // Without a hint the label is centred; with one, the label sits left and the hint right,
    // filling the width that sizeHint measured.
    if (m_hint.isEmpty()) {
        painter.drawText(content, Qt::AlignCenter, text());
        return;
    }
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(hintFont());
    painter.setPen(Palette::textTertiary());
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, m_hint);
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
