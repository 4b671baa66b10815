#include "design/ThinProgress.h"

#include "design/Palette.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr int barHeight = 2;

}

ThinProgress::ThinProgress(double fraction, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_color(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
}

void ThinProgress::setFraction(double fraction) {
    const bool same = m_fraction == fraction || (std::isnan(m_fraction) && std::isnan(fraction));
    if (!same) {
        m_fraction = fraction;
        update();
    }
}

qreal ThinProgress::filledFraction(double fraction) {
    if (!(fraction < 1)) { // also true for NaN, so no NaN reaches the painter
        return 1;
    }
    return fraction < 0 ? 0 : fraction;
}

void ThinProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track(rect());
    painter.fillRect(track, Palette::border());
    QRectF fill = track;
    fill.setWidth(track.width() * filledFraction(m_fraction));
    if (isRightToLeft()) {
        fill.moveRight(track.right());
    }
    painter.fillRect(fill, m_color);
}
