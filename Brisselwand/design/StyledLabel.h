#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// A plain text in one of the interface's text styles: a font and a colour, shown verbatim (never
// as rich text), on one line at its natural width unless word wrap is set. Screen readers read it
// as static text.
class StyledLabel : public QLabel {
    Q_OBJECT
public:
    StyledLabel(const QString& text, const QFont& font, const QColor& color,
                QWidget* parent = nullptr);

    void setColor(const QColor& color);
};
