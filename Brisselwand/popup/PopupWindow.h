#pragma once

#include "shell/TrayPopup.h"

class PopupView;

// The frameless window that drops from the tray icon and hosts the popup's content. As a popup
// it closes on a click anywhere outside it, and that click goes no further: a click on the tray
// icon closes it without opening it again. While open, screen readers find it among the
// application's windows.
class PopupWindow : public TrayPopup {
    Q_OBJECT

public:
    explicit PopupWindow(QWidget* parent = nullptr);

    PopupView* view() const { return view_; }

    void open(const QRect& iconGeometry, const QPoint& pointer) override;

private:
    PopupView* view_;
};
