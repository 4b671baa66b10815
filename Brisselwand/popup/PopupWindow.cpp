#include "popup/PopupWindow.h"

#include "popup/PopupPlacement.h"
#include "popup/PopupView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <mutex>

namespace {

// Screen readers meet the popup as a window named after the application.
QAccessibleInterface* popupWindowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PopupWindow") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

PopupWindow::PopupWindow(QWidget* parent)
    : TrayPopup(parent, Qt::Popup | Qt::FramelessWindowHint)
    , view_(new PopupView(this)) {
    static std::once_flag accessibility;
    std::call_once(accessibility, [] { QAccessible::installFactory(popupWindowFactory); });
    setAttribute(Qt::WA_NoMouseReplay);
    setWindowTitle(QStringLiteral("Brisselwand"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
}

void PopupWindow::open(const QRect& iconGeometry, const QPoint& pointer) {
    adjustSize();
    const QPoint anchor = iconGeometry.isValid() ? iconGeometry.center() : pointer;
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        move(popupPosition(iconGeometry, pointer, size(), screen->availableGeometry()));
    }
    // Shown, never activated: as a popup it has the keyboard through its grab while it is open,
    // and the input focus stays with the application the user was in. Activated, it would take
    // that focus, which on closing falls back to the screen's root rather than to that
    // application, and a dictation started or stopped here would type into nothing.
    show();
    raise();
}
