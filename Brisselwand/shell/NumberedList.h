#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

// Numbered instruction rows ("01", "02", …), each a list row with a title and a text under it,
// at least 64 tall. No rows show nothing.
class NumberedList : public QWidget {
    Q_OBJECT

public:
    using Row = QPair<QString, QString>; // title, text

    explicit NumberedList(const QList<Row>& rows, QWidget* parent = nullptr);

    // The number shown for the row at a position counted from 0.
    static QString number(int position);
};
