/*
 * A fixed-width panel painted in one dark colour, with a minimum height that holds while it has no
 * content.
 */
#include "shell/PopupView.h"

#include <QPainter>

namespace {
constexpr int popupWidth = 360;
constexpr int emptyHeight = 160;
const QColor popupBackground(15, 15, 17);
} // namespace

PopupView::PopupView(QWidget* parent) : QWidget(parent) {
    setFixedWidth(popupWidth);
    setMinimumHeight(emptyHeight);
}

void PopupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole rect is filled, since nothing else paints the background.
    painter.fillRect(rect(), popupBackground);
}
