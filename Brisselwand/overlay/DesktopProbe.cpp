#include "overlay/DesktopProbe.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>

namespace {

Display* x11Display() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Frees what Xlib allocated for a property reply.
struct XFreeDeleter {
    void operator()(unsigned char* data) const { XFree(data); }
};

std::optional<Window> activeWindow(Display* display) {
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property == None) {
        return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &remaining, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || type != XA_WINDOW || format != 32 || count != 1) {
        return std::nullopt;
    }
    const Window window = *reinterpret_cast<const Window*>(data.get());
    return window == None ? std::nullopt : std::optional<Window>(window);
}

} // namespace

namespace DesktopProbe {

bool hasCompositor() {
    Display* display = x11Display();
    if (!display) {
        return false;
    }
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.constData(), False);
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
    return QRect(QPoint(x, y) / ratio, QSize(attributes.width, attributes.height) / ratio);
}

} // namespace DesktopProbe
