#pragma once

#include <QRect>

struct _XDisplay;

// Another client of the X server, with its own connection: it makes windows, takes the focus,
// and presses the pointer through XTest as a user would.
class X11Client {
public:
    using WindowId = unsigned long;

    X11Client();
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool connected() const { return m_display != nullptr; }

    // A mapped window on top that reports pointer presses.
    WindowId createWindow(const QRect& frame);
    void focus(WindowId window);
    WindowId focused() const;
    // Moves the pointer to point and clicks the first button there.
    void click(const QPoint& point);
    // The frame of a window in root coordinates.
    QRect frameOf(WindowId window) const;
    // Pointer presses that reached window since the last call.
    int takeButtonPresses(WindowId window);
    // Announces window as the active one, as a window manager does on the root window.
    void announceActive(WindowId window);
    // Takes the selection a compositing manager owns while it runs, for as long as window lives.
    void claimCompositing(WindowId window);

private:
    _XDisplay* m_display;
};
