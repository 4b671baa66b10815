#pragma once

#include <QColor>

// The fixed colours every window and the overlay draw with. The interface is dark throughout:
// light text on near-black surfaces, with three accents for recording, success and warnings.
// The translucent members take on the tint of whatever lies beneath them.
class Palette {
public:
    Palette() = delete;

    static const QColor& background();    // the deepest background; dark text on light fills
    static const QColor& surface();       // raised surfaces: popovers, banners, panels
    static const QColor& text();          // primary text and light fills
    static const QColor& textSecondary(); // captions, state words, muted tones
    static const QColor& textTertiary();  // second title lines, hints
    static const QColor& hairline();      // hairlines and dividers
    static const QColor& border();        // control outlines and quiet fills
    static const QColor& red();           // recording, destructive actions, errors
    static const QColor& green();         // success, ready and allowed states
    static const QColor& amber();         // warnings, paused states, issue banners
};

// color with its opacity multiplied by opacity (0 to 1).
inline QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}
