#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// Draws the interface's symbols by name ("chevron.down", "checkmark", ...): the SVG file of that
// name among the application's icons, recoloured with a single colour. The symbol's square view
// box is scaled to the side of the square asked for.
class SymbolIcon {
public:
    SymbolIcon() = delete;

    // Whether the application ships an icon for symbol.
    static bool exists(const QString& symbol);

    // The symbol in color on a square canvas of side device-independent pixels, rendered for
    // devicePixelRatio; a null pixmap when there is no such symbol. Its lines are strokeWidth
    // pixels thick, or as thick as the icon file draws them when strokeWidth is 0.
    static QPixmap pixmap(const QString& symbol, qreal side, const QColor& color,
                          qreal devicePixelRatio = 1.0, qreal strokeWidth = 0);

    // Draws the symbol into the largest square centred in rect, with lines strokeWidth pixels
    // thick (0: as in the file); false when there is no such symbol (nothing is drawn then).
    static bool paint(QPainter& painter, const QRectF& rect, const QString& symbol,
                      const QColor& color, qreal strokeWidth = 0);
};
