/*
 * Drives and inspects the X screen for app tests through one Xlib connection, opened at
 * construction and closed at destruction. windowsOf walks the whole window tree from the root and
 * keeps the viewable windows whose _NET_WM_PID matches, with their screen rectangles. The other
 * methods read window-manager properties from a window or the root, send input through XTest or
 * client messages, and copy root-window pixels. Pointer, close and minimise calls end with XSync,
 * so a query made right after them sees the server's state after the change.
 */
#include "X11Desktop.h"

#include "platform/X11Property.h"
#include "support/XTestKeyboard.h"

#include <QtGlobal>
#include <optional>

// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace {

// Reads _NET_WM_PID as one 32-bit cardinal. A missing property or one of any other length gives
// nullopt, which compares unequal to every pid, so collect skips such a window but still searches
// its children.
std::optional<qint64> processOf(Display* display, ::Window window) {
    const std::vector<unsigned long> pid =
        platform::windowProperty32(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    if (pid.size() != 1) {
        return std::nullopt;
    }
    return static_cast<qint64>(pid.front());
}

// Depth-first walk. A window that isn't viewable, or whose attributes can't be read, ends the walk
// for its whole subtree. Each child is passed window != root, so only direct children of the root
// get embedded false and every deeper window is marked embedded.
void collect(Display* display, ::Window window, bool embedded, qint64 pid,
             QList<X11Desktop::Window>& found) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return;
    }
    if (processOf(display, window) == pid) {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        // Translating the window's own origin (0, 0) into root coordinates gives its screen
        // position; width and height come from the attributes.
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        found.append({window, QRect(x, y, attributes.width, attributes.height),
                      attributes.override_redirect != 0, embedded});
    }
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // Xlib allocates children, so it is freed after the loop. A failed query leaves the subtree
    // unsearched.
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            collect(display, children[i], window != root, pid, found);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
}

} // namespace

// With a null name, XOpenDisplay connects to the display named by the DISPLAY environment variable
// and returns null when it can't.
X11Desktop::X11Desktop() : display_(XOpenDisplay(nullptr)) {}

X11Desktop::~X11Desktop() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

QList<X11Desktop::Window> X11Desktop::windowsOf(qint64 pid) const {
    QList<Window> found;
    // Without a connection the result is an empty list.
    if (display_ != nullptr) {
        collect(display_, DefaultRootWindow(display_), false, pid, found);
    }
    return found;
}

void X11Desktop::movePointer(QPoint point) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), point.x(), point.y(), CurrentTime);
    // Waits until the server has handled the motion, so a following click or query sees the
    // pointer at point.
    XSync(display_, False);
}

void X11Desktop::click(QPoint point) {
    // Moving first makes the press and release of button 1 land at point.
    movePointer(point);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void X11Desktop::pressToggleShortcut() {
    testsupport::XTestKeyboard().chord({XK_Control_L, XK_Shift_L, XK_space});
}

void X11Desktop::requestClose(unsigned long window) {
    // The ICCCM close request is a WM_PROTOCOLS client message whose first data item is the
    // WM_DELETE_WINDOW atom. It is sent with an empty event mask, which delivers it to the client
    // that created the window.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void X11Desktop::minimise(unsigned long window) {
    XIconifyWindow(display_, window, DefaultScreen(display_));
    XSync(display_, False);
}

// Reads the first 32-bit item of WM_STATE. A missing property, and any value other than
// NormalState or IconicState, reads as withdrawn.
X11Desktop::State X11Desktop::state(unsigned long window) const {
    const std::vector<unsigned long> state = platform::windowProperty32(
        display_, window, "WM_STATE", XInternAtom(display_, "WM_STATE", False), 1);
    if (state.empty()) {
        return State::withdrawn;
    }
    switch (state.front()) {
    case NormalState:
        return State::normal;
    case IconicState:
        return State::iconic;
    default:
        return State::withdrawn;
    }
}

bool X11Desktop::hasWindowManager() const {
    // A window manager that follows EWMH sets _NET_SUPPORTING_WM_CHECK on the root, so a non-empty
    // read means one is running.
    return !platform::windowProperty32(display_, DefaultRootWindow(display_),
                                       "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1)
                .empty();
}

QList<unsigned long> X11Desktop::stacking() const {
    const std::vector<unsigned long> windows = platform::windowProperty32(
        display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 4096);
    return {windows.begin(), windows.end()};
}

QByteArray X11Desktop::textProperty(unsigned long window, const char* name) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    QByteArray text;
    // Asks for up to 1024 32-bit units (4096 bytes) of any type, without deleting the property,
    // and keeps the result only for format 8, where count is the byte count. Longer text is cut at
    // 4096 bytes, and 16- or 32-bit properties give an empty result.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr && format == 8) {
        text = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    }
    // Data can come back even when the format check fails, so it is freed on every path.
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

QImage X11Desktop::grab(const QRect& area) const {
    XImage* const image = XGetImage(display_, DefaultRootWindow(display_), area.x(), area.y(),
                                    static_cast<unsigned>(area.width()),
                                    static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    // A failed XGetImage gives a null QImage.
    if (image == nullptr) {
        return {};
    }
    QImage copy(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            // XGetPixel's value has no alpha, so 0xff000000 is ORed in to make each pixel opaque.
            copy.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
        }
    }
    XDestroyImage(image);
    return copy;
}
