#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

// The window's default button: Return (and the keypad's Enter) anywhere in the window presses the
// marked button shown inside `scope` at that moment. One of these serves a whole screen, so that
// the pages it swaps in and out need no key handling of their own.
class DefaultButtonShortcut : public QObject {
    Q_OBJECT

public:
    explicit DefaultButtonShortcut(QWidget& scope);

    // Marks button as its page's default button.
    static void markDefault(QAbstractButton& button);

    // The marked button inside scope that is visible and enabled now, or none.
    static QAbstractButton* current(const QWidget& scope);

private:
    void press();

    QWidget& m_scope;
};
