#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

// Xlib stays out of this header: its macros (None, Status...) break headers included after it.
struct _XDisplay;

// The test's view of the X screen as a user has it: which windows a process shows and where,
// what they look like, and the pointer, moved and clicked through XTest.
class X11Desktop {
public:
    struct Window {
        unsigned long id = 0;
        QRect frame;           // in screen coordinates
        bool popup = false;    // placed by the application itself (override-redirect)
        bool embedded = false; // inside another window, such as an icon docked in a tray
    };
    // A top-level window's state as its window manager records it (ICCCM WM_STATE).
    enum class State { withdrawn, normal, iconic };

    X11Desktop();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // Every window of the process that is mapped and viewable, embedded ones included.
    QList<Window> windowsOf(qint64 pid) const;

    void movePointer(QPoint point);
    void click(QPoint point);
    // Presses and releases the default dictation shortcut, Ctrl+Shift+Space.
    void pressToggleShortcut();
    // Asks the window to close, as a window manager's close button does.
    void requestClose(unsigned long window);
    // Asks the window manager to minimise the window, as its minimise button does.
    void minimise(unsigned long window);
    State state(unsigned long window) const;
    // Whether a window manager runs on the screen (it announces itself on the root window).
    bool hasWindowManager() const;
    // The windows the window manager manages, from the bottom of the stack to the top.
    QList<unsigned long> stacking() const;
    // A text property of the window (such as _NET_STARTUP_ID); empty when it has none.
    QByteArray textProperty(unsigned long window, const char* name) const;
    // The screen's pixels in the area.
    QImage grab(const QRect& area) const;

private:
    _XDisplay* display_;
};
