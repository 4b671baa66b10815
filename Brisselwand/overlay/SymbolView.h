#pragma once

#include "design/Geist.h"

#include <QColor>
#include <QString>
#include <QWidget>

// One of the interface's symbols set like a glyph of text: its drawing spans the point size,
// its lines are as thick as the stems of the font face of the weight asked for at that size,
// and it is centred in a box that may be wider than the symbol.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString& symbol, qreal size, const QColor& color, qreal boxWidth,
               Geist::Face weight = Geist::Face::regular, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor color() const { return m_color; }
    // The thickness of the symbol's lines: the stem width of the face at the size.
    qreal strokeWidth() const { return m_strokeWidth; }
    // The stem width of a font: the width of the ink of its "I", a plain upright stem.
    static qreal stemWidth(const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_color;
    qreal m_strokeWidth;
};
