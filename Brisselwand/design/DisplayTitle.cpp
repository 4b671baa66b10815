/*
 * Draws a two-line title in a light face with tightened letter spacing, shrinking the font until
 * the title fits. fontSizeForWidth tries candidateScales in order and takes the first whose widest
 * line fits, falling back to the last scale. heightForWidth and paintEvent both go through it, so
 * the measured and painted sizes agree. The first line uses the main text colour and the second
 * the tertiary one.
 */
#include "design/DisplayTitle.h"

#include "design/Geist.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace {

// Letter spacing is -3% of the font size, for example -1.44 pixels at size 48.
constexpr qreal kerningPerSize = -0.03;

}

DisplayTitle::DisplayTitle(const QString& line1, const QString& line2, qreal size,
                           Qt::Alignment alignment, QWidget* parent)
    : WidthBoundText(parent)
    , m_line1(line1)
    , m_line2(line2)
    , m_size(size)
    , m_alignment(alignment) {}

QFont DisplayTitle::lineFont(qreal fontSize) {
    return Geist::font(Geist::Face::light, fontSize, kerningPerSize * fontSize);
}

qreal DisplayTitle::naturalWidth(qreal fontSize) const {
    const QFontMetricsF metrics(lineFont(fontSize));
    // The tighter letter spacing pulls the advance in behind the last letter, whose ink still
    // reaches further: a line needs whichever is wider.
    const auto lineWidth = [&metrics](const QString& line) {
        return std::max(metrics.horizontalAdvance(line), metrics.boundingRect(line).right());
    };
    return std::max(lineWidth(m_line1), lineWidth(m_line2));
}

qreal DisplayTitle::fontSizeForWidth(qreal width) const {
    // Earlier scales win whenever they fit. If none fits, the last scale is returned even though
    // the title then overflows.
    for (const qreal scale : candidateScales) {
        if (naturalWidth(m_size * scale) <= width) {
            return m_size * scale;
        }
    }
    return m_size * candidateScales.back();
}

int DisplayTitle::heightAt(qreal fontSize) const {
    // A title left without its second line leaves no blank line above what follows.
    const int lines = m_line2.isEmpty() ? 1 : 2;
    return static_cast<int>(std::ceil(lines * QFontMetricsF(lineFont(fontSize)).height()));
}

int DisplayTitle::preferredTextWidth() const {
    return static_cast<int>(std::ceil(naturalWidth(m_size)));
}

int DisplayTitle::heightForWidth(int width) const {
    return heightAt(fontSizeForWidth(width));
}

QSize DisplayTitle::minimumSizeHint() const {
    // The minimum width is the title's width at the last candidate scale, the size
    // fontSizeForWidth falls back to; the height comes from the base class.
    return {static_cast<int>(std::ceil(naturalWidth(m_size * candidateScales.back()))),
            WidthBoundText::minimumSizeHint().height()};
}

void DisplayTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal fontSize = fontSizeForWidth(width());
    painter.setFont(lineFont(fontSize));
    const qreal lineHeight = QFontMetricsF(painter.font()).height();
    // Only horizontal centring is honoured, and any other horizontal flag becomes leading.
    // Vertical alignment is always AlignTop.
    const Qt::Alignment horizontal =
        m_alignment & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignLeading;
    const auto flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), horizontal) |
                                        Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip);
    painter.setPen(Palette::text());
    painter.drawText(QRectF(0, 0, width(), lineHeight), flags, m_line1);
    painter.setPen(Palette::textTertiary());
    // The second line sits one font height below the first; when it is empty, nothing is drawn
    // there.
    painter.drawText(QRectF(0, lineHeight, width(), lineHeight), flags, m_line2);
}
