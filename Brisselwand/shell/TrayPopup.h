#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

// The window a click on the tray icon opens. The tray knows only where to hang it; what it shows
// belongs to the screen above the shell that provides it.
class TrayPopup : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Opens hanging from the icon's geometry, or at the pointer when the tray gives none.
    virtual void open(const QRect& iconGeometry, const QPoint& pointer) = 0;
};
