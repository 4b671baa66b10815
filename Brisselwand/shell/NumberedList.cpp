/*
 * Builds a column of ListRow widgets, one per (title, text) pair, with no margins or gaps between
 * rows, each labelled through the static number.
 */
#include "shell/NumberedList.h"

#include "design/ListRow.h"

#include <QVBoxLayout>

namespace {
constexpr qreal rowMinHeight = 64;
}

NumberedList::NumberedList(const QList<Row>& rows, QWidget* parent) : QWidget(parent) {
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int position = 0; position < rows.size(); ++position) {
        const auto& [title, text] = rows[position];
        column->addWidget(new ListRow(number(position), title, text, rowMinHeight, {}, this));
    }
    // The Maximum vertical policy keeps the list from stretching taller than its rows ask.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QString NumberedList::number(int position) {
    // One-based and zero-padded to two digits: position 0 gives "01", position 9 gives "10"; from
    // position 99 on, the number has three digits.
    return QString::asprintf("%02d", position + 1);
}
