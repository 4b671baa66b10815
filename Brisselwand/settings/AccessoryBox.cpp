/*
 * Holds a horizontal row of controls that setWidgets replaces all at once. It takes out every old
 * layout item before adding the new widgets in their given order.
 */
#include "settings/AccessoryBox.h"

#include <QHBoxLayout>

AccessoryBox::AccessoryBox(int spacing, QWidget* parent)
    : QWidget(parent)
    , layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    layout_->setAlignment(Qt::AlignTrailing);
}

void AccessoryBox::setWidgets(const QList<QWidget*>& widgets) {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (QWidget* widget : widgets) {
        // Reparenting makes the box the owner of each new widget, so a later setWidgets or the
        // box's own destruction deletes it.
        widget->setParent(this);
        layout_->addWidget(widget, 0, Qt::AlignVCenter);
        widget->show();
    }
}
