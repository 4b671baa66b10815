/*
 * A fixed-height label that shows its text in upper case, in a monospaced face and the given
 * colour, with a one-pixel rounded border drawn over the label's own painting. Because both size
 * policies are Fixed, the width comes from the text's size hint plus the side margins.
 */
#include "onboarding/Tag.h"

#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"

#include <QPainter>

namespace {

constexpr qreal fontSize = 11;
constexpr qreal letterSpacing = 0.6;
constexpr int sidePadding = 6;
constexpr int tagHeight = 18;
constexpr qreal cornerRadius = 4;

} // namespace

Tag::Tag(const QString& text, const QColor& color, QWidget* parent)
    : QLabel(text.toUpper(), parent) {
    setTextFormat(Qt::PlainText);
    setFont(Geist::font(Geist::Face::monoRegular, fontSize, letterSpacing));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
    setAlignment(Qt::AlignCenter);
    // The padding is set as content margins so the label's size hint, and therefore its fixed
    // width, includes 6 px on each side of the text.
    setContentsMargins(sidePadding, 0, sidePadding, 0);
    setFixedHeight(tagHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Tag::paintEvent(QPaintEvent* event) {
    // The label paints its text first, so the outline drawn afterwards lies on top of it.
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::border(), 1));
    painter.drawPath(ContinuousShape::outline(rect(), cornerRadius));
}
