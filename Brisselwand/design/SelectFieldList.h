#pragma once

#include <QList>
#include <QWidget>

class SelectFieldBase;

// The list of a select field's options: one row per option with a check mark at the rows that
// hold the current value, on a raised surface. The field shows it as a popup below itself; a
// click on a row chooses that option.
class SelectFieldList : public QWidget {
    Q_OBJECT
public:
    // A popup when parent is null; otherwise an ordinary child widget (the gallery shows it so).
    explicit SelectFieldList(SelectFieldBase& field, QWidget* parent = nullptr);

    SelectFieldBase& field() const { return m_field; }

    // The rectangle of the option's row.
    QRect rowRect(int index) const;

    QSize sizeHint() const override;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int rowAt(QPoint pos) const;

    SelectFieldBase& m_field;
    // One per option, laid over its row, for accessibility clients only.
    QList<QWidget*> m_rows;
};
