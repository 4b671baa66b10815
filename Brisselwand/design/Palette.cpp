/*
 * Defines each palette colour from 8-bit sRGB channels and an optional opacity, built lazily and
 * returned by reference.
 */
#include "design/Palette.h"

namespace {

// Opacity multiplies the opaque colour's alpha, so 0.62 gives an alpha of 0.62.
QColor srgb(int red, int green, int blue, qreal opacity = 1.0) {
    return withOpacity(QColor(red, green, blue), opacity);
}

} // namespace

// Function-local statics: each colour is built once, on first use, safely from any thread.
const QColor& Palette::background() {
    static const QColor color = srgb(11, 11, 13);
    return color;
}

const QColor& Palette::surface() {
    static const QColor color = srgb(20, 20, 22);
    return color;
}

const QColor& Palette::text() {
    static const QColor color = srgb(245, 245, 247);
    return color;
}

const QColor& Palette::textSecondary() {
    // Secondary and tertiary text reuse the text colour at 62% and 38% opacity, so they blend with
    // the surface beneath.
    static const QColor color = srgb(245, 245, 247, 0.62);
    return color;
}

const QColor& Palette::textTertiary() {
    static const QColor color = srgb(245, 245, 247, 0.38);
    return color;
}

const QColor& Palette::hairline() {
    // Hairline and border are white at 9% and 16%, lightening whatever they cover.
    static const QColor color = srgb(255, 255, 255, 0.09);
    return color;
}

const QColor& Palette::border() {
    static const QColor color = srgb(255, 255, 255, 0.16);
    return color;
}

const QColor& Palette::red() {
    static const QColor color = srgb(255, 59, 78);
    return color;
}

const QColor& Palette::green() {
    static const QColor color = srgb(48, 209, 88);
    return color;
}

const QColor& Palette::amber() {
    static const QColor color = srgb(255, 179, 64);
    return color;
}
