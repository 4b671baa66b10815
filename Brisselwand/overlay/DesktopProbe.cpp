/*
 * Reads X11 state through Qt's native X11 interface. The compositor check asks whether the
 * screen's _NET_WM_CM_S selection has an owner. The active-window query reads the root window's
 * _NET_ACTIVE_WINDOW property, then that window's size and root-relative position, and converts
 * them to device-independent pixels. Without a display it answers false or nullopt.
 */
#include "overlay/DesktopProbe.h"

#include "platform/X11Property.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Yields null when there is no application object or when the platform plugin is not X11.
Display* x11Display() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

std::optional<Window> activeWindow(Display* display) {
    const std::vector<unsigned long> window = platform::windowProperty32(
        display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    // Exactly one non-None 32-bit value is accepted; an empty or longer reply means no active
    // window is known.
    if (window.size() != 1 || window.front() == None) {
        return std::nullopt;
    }
    return window.front();
}

} // namespace

namespace DesktopProbe {

bool hasCompositor() {
    Display* display = x11Display();
    if (!display) {
        return false;
    }
    // On screen 0 the selection name is "_NET_WM_CM_S0".
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.constData(), False);
    // A compositing manager owns this selection while it runs, so an owner of None means none is
    // running.
    return XGetSelectionOwner(display, atom) != None;
}

std::optional<QRect> activeWindowFrame() {
    Display* display = x11Display();
    if (!display) {
        return std::nullopt;
    }
    const auto window = activeWindow(display);
    if (!window) {
        return std::nullopt;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, *window, &attributes)) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // Qt's desktop coordinates are device-independent pixels.
    const qreal ratio = qGuiApp->devicePixelRatio();
    // With a ratio of 2, a window at (200, 100) measuring 800×600 becomes (100, 50) measuring
    // 400×300.
    return QRect(QPoint(x, y) / ratio, QSize(attributes.width, attributes.height) / ratio);
}

} // namespace DesktopProbe
