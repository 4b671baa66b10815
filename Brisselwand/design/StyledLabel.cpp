#include "design/StyledLabel.h"

StyledLabel::StyledLabel(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setColor(color);
}

void StyledLabel::setColor(const QColor& color) {
    QPalette palette = this->palette();
    if (palette.color(QPalette::WindowText) != color) {
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
    }
}
