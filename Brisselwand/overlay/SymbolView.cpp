#include "overlay/SymbolView.h"

#include "design/SymbolIcon.h"

#include <QPainter>
#include <cmath>

SymbolView::SymbolView(const QString& symbol, qreal size, const QColor& color, qreal boxWidth,
                       QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color) {
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(static_cast<int>(std::ceil(std::max(boxWidth, size))), side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QRectF square(box.center().x() - m_size / 2, box.center().y() - m_size / 2, m_size,
                        m_size);
    SymbolIcon::paint(painter, square, m_symbol, m_color);
}
