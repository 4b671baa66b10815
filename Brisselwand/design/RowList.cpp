/*
 * Stacks the given rows in a column with no margins or spacing, which reparents them here, and
 * adds a Hairline after the last row.
 */
#include "design/RowList.h"

#include "design/Hairline.h"

#include <QVBoxLayout>

RowList::RowList(const QList<QWidget*>& rows, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* row : rows) {
        column->addWidget(row);
    }
    column->addWidget(new Hairline(this));
}
