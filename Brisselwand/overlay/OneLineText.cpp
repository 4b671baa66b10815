/*
 * Draws a single line of text in one colour, cut with a trailing ellipsis to fit the widget's
 * current width. Its size hint asks for the full advance of the text, while its minimum width is
 * zero, so a layout can squeeze it as narrow as it likes.
 */
#include "overlay/OneLineText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

OneLineText::OneLineText(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Mouse events pass through to whatever lies beneath the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
}

void OneLineText::setText(const QString& text) {
    // An unchanged text returns early and skips the relayout and repaint.
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString OneLineText::shownText() const {
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width());
}

QSize OneLineText::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize OneLineText::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void OneLineText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}
