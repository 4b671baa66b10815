#include "design/StyledLabel.h"

StyledLabel::StyledLabel(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // Its own colour role, whatever surface it lies on (a scroll area's would pick Text).
    setForegroundRole(QPalette::WindowText);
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
