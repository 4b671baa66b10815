/*
 * Makes plain-text labels in a given colour, with a font when one is given; stateWord is the
 * colour-only form.
 */
#include "onboarding/StepText.h"

#include <QLabel>

namespace {

QLabel* colouredText(const QString& text, const QColor& color) {
    auto* const label = new QLabel(text);
    // Plain text, so markup in a title or state word is shown as typed.
    label->setTextFormat(Qt::PlainText);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    return label;
}

} // namespace

QLabel* styledText(const QString& text, const QFont& font, const QColor& color) {
    QLabel* const label = colouredText(text, color);
    label->setFont(font);
    return label;
}

QLabel* stateWord(const QString& text, const QColor& color) {
    return colouredText(text, color);
}
