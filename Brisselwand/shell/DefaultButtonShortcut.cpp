/*
 * Marks default buttons with a dynamic property. On Return or keypad Enter anywhere in the scope's
 * window, it clicks the first marked button under scope that is visible and enabled. The object is
 * a child of scope, as are its shortcuts, so all of them go away together with scope.
 */
#include "shell/DefaultButtonShortcut.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QWidget>

namespace {
constexpr auto defaultProperty = "brisselwandDefaultButton";
}

DefaultButtonShortcut::DefaultButtonShortcut(QWidget& scope) : QObject(&scope), m_scope(scope) {
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* const shortcut = new QShortcut(QKeySequence(key), &scope);
        // The window context makes the keys work wherever focus is inside the scope's window. With
        // auto-repeat off, holding Return down presses the button only once.
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, &DefaultButtonShortcut::press);
    }
}

void DefaultButtonShortcut::markDefault(QAbstractButton& button) {
    button.setProperty(defaultProperty, true);
}

QAbstractButton* DefaultButtonShortcut::current(const QWidget& scope) {
    // The search is recursive. A button on a hidden page reports itself as not visible, so only
    // the page on show can supply the default; if several buttons qualify, the first one
    // findChildren returns wins.
    const auto buttons = scope.findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->property(defaultProperty).toBool() && button->isVisible() &&
            button->isEnabled()) {
            return button;
        }
    }
    return nullptr;
}

void DefaultButtonShortcut::press() {
    if (QAbstractButton* const button = current(m_scope)) {
        button->click();
    }
}
