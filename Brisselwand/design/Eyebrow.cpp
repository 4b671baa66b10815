/*
 * Draws a one-line upper-cased heading, optionally followed by a localized separator and a
 * coloured flag, all in the small monospaced face. The size hints measure the same upper-cased
 * strings that paintEvent draws. A zero minimum width lets layouts squeeze the widget, and
 * paintEvent then elides the heading first and the flag after it.
 */
#include "design/Eyebrow.h"

#include "design/Geist.h"
#include "design/Palette.h"
#include "resources/StringTable.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal fontSize = 11;
constexpr qreal letterSpacing = 0.9;

QFont eyebrowFont() {
    return Geist::font(Geist::Face::monoRegular, fontSize, letterSpacing);
}

} // namespace

Eyebrow::Eyebrow(const QString& text, std::optional<QString> flag, const QColor& flagColor,
                 QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_flag(std::move(flag))
    , m_flagColor(flagColor) {
    setFont(eyebrowFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString Eyebrow::displayText() const {
    // QString::toUpper ignores the locale: a Turkish "i" still becomes "I".
    return m_text.toUpper();
}

QString Eyebrow::displayFlag() const {
    return m_flag ? m_flag->toUpper() : QString();
}

QString Eyebrow::separator() const {
    return StringTable::localized(" · ");
}

void Eyebrow::setFlag(std::optional<QString> flag, const QColor& flagColor) {
    // An unchanged flag and colour return early, so no relayout or repaint is triggered.
    if (m_flag == flag && m_flagColor == flagColor) {
        return;
    }
    m_flag = std::move(flag);
    m_flagColor = flagColor;
    // The flag changes the width sizeHint reports, so the layout must be told before the repaint.
    updateGeometry();
    update();
}

QSize Eyebrow::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(displayText());
    if (m_flag) {
        width += metrics.horizontalAdvance(separator() + displayFlag());
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
}

QSize Eyebrow::minimumSizeHint() const {
    // Width 0 lets a layout shrink the eyebrow to any width; paintEvent then elides instead of
    // overflowing.
    return {0, sizeHint().height()};
}

void Eyebrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    const qreal available = width();
    // The flag and separator keep their room first; the heading gives way, then the flag.
    const QString tail = m_flag ? separator() + displayFlag() : QString();
    // Example: 200 pixels available and a 50-pixel tail leave 150 for the heading; a tail wider
    // than the widget is capped at the width, so the heading gets 0.
    const qreal tailWidth = std::min(metrics.horizontalAdvance(tail), available);
    const QString heading =
        metrics.elidedText(displayText(), Qt::ElideRight, std::max(0.0, available - tailWidth));
    const qreal headingWidth = metrics.horizontalAdvance(heading);

    QRectF area(rect());
    painter.setPen(Palette::textSecondary());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, heading);
    if (!m_flag) {
        return;
    }
    area.setLeft(headingWidth);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, separator());
    area.setLeft(area.left() + metrics.horizontalAdvance(separator()));
    painter.setPen(m_flagColor);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(displayFlag(), Qt::ElideRight, area.width()));
}
