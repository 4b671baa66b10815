#pragma once

#include <QList>
#include <QWidget>

// Rows stacked without spacing and closed by a hairline. Each row that draws a hairline along
// its top edge (a ListRow) is thus separated from the next, and the last one is closed.
class RowList : public QWidget {
    Q_OBJECT

public:
    explicit RowList(const QList<QWidget*>& rows, QWidget* parent = nullptr);
};
