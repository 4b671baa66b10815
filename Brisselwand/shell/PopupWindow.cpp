/*
 * A frameless popup window that wraps one PopupView and places itself near the tray icon each time
 * it opens.
 */
#include "shell/PopupWindow.h"

#include "shell/PopupPlacement.h"
#include "shell/PopupView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

PopupWindow::PopupWindow(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , view_(new PopupView(this)) {
    // The mouse press that closes the popup is not replayed to whatever lies under it.
    setAttribute(Qt::WA_NoMouseReplay);
    setWindowTitle(QStringLiteral("Brisselwand"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize makes the window take exactly the view's size hint, so it follows the view's
    // content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
}

void PopupWindow::open(const QRect& iconGeometry, const QPoint& pointer) {
    // The size must be settled first, because popupPosition uses it.
    adjustSize();
    // An invalid geometry means the tray gave none, and the pointer becomes the anchor.
    const QPoint anchor = iconGeometry.isValid() ? iconGeometry.center() : pointer;
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // With no screen at all, the window shows without being moved.
    if (screen != nullptr) {
        move(popupPosition(iconGeometry, pointer, size(), screen->availableGeometry()));
    }
    show();
    raise();
    activateWindow();
}
