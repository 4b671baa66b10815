/*
 * Turns a subclass's height-for-width into sizeHint and minimumSizeHint at the current width, and
 * makes layouts ask again whenever the width changes.
 */
#include "design/WidthBoundText.h"

#include <QResizeEvent>

WidthBoundText::WidthBoundText(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize WidthBoundText::sizeHint() const {
    return {preferredTextWidth(), heightForWidth(width())};
}

QSize WidthBoundText::minimumSizeHint() const {
    return {0, heightForWidth(width())};
}

void WidthBoundText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) {
        updateGeometry();
    }
}
