#pragma once

#include "overlay/NotchContent.h"

#include <QWidget>

// The row the overlay view shows for one case of its content. A row lives while the case stays
// the same and takes later values of that case in place, so its parts keep their state.
class NotchRow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // A later content of the same case.
    virtual void apply(const NotchContent& content) = 0;
};
