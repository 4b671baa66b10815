/*
 * Creates a QLabel that shows text literally, never as rich text, in the given font and
 * window-text colour.
 */
#include "design/PlainLabel.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}
