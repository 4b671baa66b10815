#pragma once

#include "design/ButtonSize.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>

class SelectFieldList;

// The drop-down select field, by option index: a bordered field showing the label of the
// current choice and a downward chevron; a click opens the list of all choices below it. The
// caller owns the value (SelectField<Value> reads and writes it), so the label and the check
// marks are worked out again at every redraw; call showSelection() when the value changes
// elsewhere.
class SelectFieldBase : public QAbstractButton {
    Q_OBJECT
public:
    ~SelectFieldBase() override;

    ButtonSize size() const { return m_size; }
    qreal minimumFieldWidth() const { return m_minWidth; }

    int optionCount() const { return static_cast<int>(m_labels.size()); }
    const QString& optionLabel(int index) const { return m_labels.at(index); }
    // Whether the option at index holds the current value.
    virtual bool isSelected(int index) const = 0;
    // The label of the first option holding the current value; empty when none does.
    QString currentLabel() const;

    bool isOpen() const { return !m_list.isNull(); }
    // The open list, or nullptr while the field is closed.
    SelectFieldList* list() const { return m_list; }

    // Writes the option's value, then closes the list.
    void choose(int index);
    // Shows the current value again: its label, at the field's natural width for that label.
    void showSelection();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void openChanged(bool open);

protected:
    // A minimum width above the maximum is a programming error and stops the program.
    SelectFieldBase(QStringList labels, qreal minWidth, qreal maxWidth, ButtonSize size,
                    QWidget* parent);

    virtual void writeSelection(int index) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    void toggleOpen();
    void open();
    void close();

    QStringList m_labels;
    qreal m_minWidth;
    ButtonSize m_size;
    QPointer<SelectFieldList> m_list;
};
