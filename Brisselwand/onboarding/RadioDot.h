#pragma once

#include <QWidget>

// The round selection mark at the start of a model row: a thick light ring around a dark centre
// when the row is marked, a thin quiet ring otherwise. It takes a 32-wide slot so that the texts
// of every row start at the same place. Decoration only: the row reports its selection.
class RadioDot : public QWidget {
    Q_OBJECT
public:
    explicit RadioDot(bool selected, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return {32, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};
