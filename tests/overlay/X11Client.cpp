/*
 * Holds a second Xlib connection, opened on the display that DISPLAY names when constructed and
 * closed when destroyed. Calls that change server state end with XSync, so the server has handled
 * the request before the test looks at the result. The other methods use the connection without
 * checking it, so callers check connected() first.
 */
#include "X11Client.h"

#include <QByteArray>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

X11Client::X11Client() : m_display(XOpenDisplay(nullptr)) {}

X11Client::~X11Client() {
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

X11Client::WindowId X11Client::createWindow(const QRect& frame) {
    XSetWindowAttributes attributes{};
    // Override-redirect keeps a window manager from moving or reparenting the window, so it stays
    // at the given frame. The button-press mask is what lets takeButtonPresses find the presses.
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask;
    attributes.background_pixel = WhitePixel(m_display, DefaultScreen(m_display));
    const Window window =
        XCreateWindow(m_display, DefaultRootWindow(m_display), frame.x(), frame.y(),
                      static_cast<unsigned>(frame.width()), static_cast<unsigned>(frame.height()),
                      0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWEventMask | CWBackPixel, &attributes);
    XMapRaised(m_display, window);
    XSync(m_display, False);
    return window;
}

void X11Client::focus(WindowId window) {
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

X11Client::WindowId X11Client::focused() const {
    Window window = None;
    int revert = 0;
    XGetInputFocus(m_display, &window, &revert);
    return window;
}

void X11Client::click(const QPoint& point) {
    // Screen -1 means the screen the pointer is currently on. Button 1 is pressed and then
    // released at that point.
    XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
}

QRect X11Client::frameOf(WindowId window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = None;
    // The window attributes give a position relative to the parent, so the origin is translated to
    // root coordinates instead.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

int X11Client::takeButtonPresses(WindowId window) {
    // Brings every event the server has sent into the queue first.
    XSync(m_display, False);
    int presses = 0;
    XEvent event;
    // Each matching event is removed from the queue without blocking, so the next call counts only
    // later presses.
    while (XCheckTypedWindowEvent(m_display, window, ButtonPress, &event)) {
        ++presses;
    }
    return presses;
}

void X11Client::announceActive(WindowId window) {
    const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    const Window value = window;
    // Format 32 takes long-sized items, which is the size of a Window. One item is written,
    // replacing any earlier value.
    XChangeProperty(m_display, DefaultRootWindow(m_display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(m_display, False);
}

void X11Client::claimCompositing(WindowId window) {
    // One selection per screen; screen 0 gives "_NET_WM_CM_S0".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(m_display));
    XSetSelectionOwner(m_display, XInternAtom(m_display, name.constData(), False), window,
                       CurrentTime);
    XSync(m_display, False);
}
