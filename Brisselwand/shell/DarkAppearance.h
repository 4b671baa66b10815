#pragma once

#include <QPalette>

class QApplication;

// The application looks dark whatever the desktop's theme: its own views draw from the design
// palette, and the standard parts Qt draws (scroll bars, text fields, tool tips, menus) take
// this palette.
QPalette darkPalette();

// Draws the standard parts with Qt's own style, which follows the palette, in the dark palette.
void forceDarkAppearance(QApplication& app);
