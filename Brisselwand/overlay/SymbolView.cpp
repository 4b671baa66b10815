#include "overlay/SymbolView.h"

#include "design/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// The icons draw inside a margin of 2 units on each side of their 24-unit view box: their
// drawing spans 20 units, which the point size is given to.
constexpr qreal canvasPerDrawing = 24.0 / 20.0;

} // namespace

SymbolView::SymbolView(const QString& symbol, qreal size, const QColor& color, qreal boxWidth,
                       Geist::Face weight, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
    , m_strokeWidth(stemWidth(Geist::font(weight, size))) {
    const qreal canvas = size * canvasPerDrawing;
    setFixedSize(static_cast<int>(std::ceil(std::max(boxWidth, size))),
                 static_cast<int>(std::ceil(canvas)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal SymbolView::stemWidth(const QFont& font) {
    QPainterPath letter;
    letter.addText(0, 0, font, QStringLiteral("I"));
    return letter.boundingRect().width();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal canvas = m_size * canvasPerDrawing;
    QRectF square(0, 0, canvas, canvas);
    square.moveCenter(QRectF(rect()).center());
    SymbolIcon::paint(painter, square, m_symbol, m_color, m_strokeWidth);
}
