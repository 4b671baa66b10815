#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One of the interface's symbols, drawn at a given size in a colour, centred in a box that may
// be wider than the symbol.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString& symbol, qreal size, const QColor& color, qreal boxWidth,
               QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_color;
};
