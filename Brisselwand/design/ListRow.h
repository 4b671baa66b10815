#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

// One row of a list: a hairline on top, then an optional number column, the title with an
// optional detail line under it, and the caller's accessory widgets at the trailing edge. Texts
// are shown as given; titles wrap and the row grows rather than cut them.
class ListRow : public QWidget {
    Q_OBJECT
public:
    ListRow(std::optional<QString> number, const QString& title, std::optional<QString> detail,
            qreal minHeight, const QList<QWidget*>& accessories = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }

    // Keeps the title and the detail on one line each at their natural width. The room the row
    // has beside them then goes to the accessories, which place their content in it themselves.
    void keepTextsOnOneLine();

private:
    QWidget* m_texts = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};
