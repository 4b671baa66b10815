/*
 * A fixed one-pixel-high strip that stretches horizontally and is filled entirely with the
 * hairline colour, hidden from screen readers.
 */
#include "design/Hairline.h"

#include "design/AccessibilityHidden.h"
#include "design/Palette.h"

#include <QPainter>

Hairline::Hairline(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
    hideFromAccessibility(*this); // a divider, nothing to read
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::hairline());
}
