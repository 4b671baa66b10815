/*
 * Builds one dark QPalette from the design palette's colours and installs it for the whole
 * application, together with Qt's Fusion style.
 */
#include "shell/DarkAppearance.h"

#include "design/Palette.h"

#include <QApplication>
#include <QStyleFactory>

QPalette darkPalette() {
    const QColor window = QColor::fromRgbF(0.043f, 0.043f, 0.051f);
    const QColor text = Palette::text();
    const QColor surface = Palette::surface();
    // The constructor's roles are, in order: window text, button, light, dark, mid, text, bright
    // text, base and window. Light and mid are made from surface at 160% and 125% brightness, and
    // dark is the window colour.
    QPalette palette(text, surface, surface.lighter(160), window, surface.lighter(125), text,
                     Qt::white, surface, window);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, Palette::textTertiary());
    palette.setColor(QPalette::Highlight, Palette::border());
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, text);
    // setColor without a group writes every colour group, so these Disabled overrides must come
    // after those calls or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Palette::textTertiary());
    palette.setColor(QPalette::Disabled, QPalette::Text, Palette::textTertiary());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::textTertiary());
    return palette;
}

void forceDarkAppearance(QApplication& app) {
    // If the Fusion style cannot be created, the current style stays in place and only the palette
    // is applied.
    if (QStyle* const fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    app.setPalette(darkPalette());
}
