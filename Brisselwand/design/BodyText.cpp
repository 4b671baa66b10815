/*
 * Paints a wrapped paragraph in the secondary text colour. heightForWidth and paintEvent share
 * layOut(), so the measured height and the drawn lines come from the same line breaking.
 * heightForWidth passes a draw that does nothing, while paintEvent draws at the widget's own
 * width. setText updates the geometry because the height depends on the text; setAlignment only
 * repaints.
 */
#include "design/BodyText.h"

#include "design/Geist.h"
#include "design/Palette.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace {

// The line gap scales with the font size: size 15 gives 4.5 pixels between lines.
constexpr qreal lineGapPerSize = 0.3;
constexpr int preferredWidth = 360;

} // namespace

BodyText::BodyText(const QString& text, qreal size, QWidget* parent)
    : WidthBoundText(parent)
    , m_text(text)
    , m_size(size) {
    setFont(Geist::font(Geist::Face::regular, size));
}

void BodyText::setText(const QString& text) {
    if (m_text != text) {
        m_text = text;
        updateGeometry();
        update();
    }
}

void BodyText::setAlignment(Qt::Alignment alignment) {
    if (m_alignment != alignment) {
        m_alignment = alignment;
        update();
    }
}

qreal BodyText::lineGap() const {
    return lineGapPerSize * m_size;
}

template <typename Draw> qreal BodyText::layOut(qreal width, Draw&& draw) const {
    QTextLayout layout(m_text, font());
    // visualAlignment resolves a leading alignment to left or right according to the layout
    // direction.
    QTextOption option(QStyle::visualAlignment(layoutDirection(), m_alignment));
    // A word longer than the width is broken anywhere instead of overflowing the widget.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The gap goes only between lines. Example: two lines of height 20 at size 15 give 20 +
        // 4.5 + 20 = 44.5, which heightForWidth rounds up to 45.
        if (!first) {
            y += lineGap();
        }
        first = false;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    draw(layout);
    return y;
}

int BodyText::preferredTextWidth() const {
    return preferredWidth;
}

int BodyText::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(layOut(width, [](const QTextLayout&) {})));
}

void BodyText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Palette::textSecondary());
    layOut(width(), [&painter](const QTextLayout& layout) { layout.draw(&painter, QPointF()); });
}
