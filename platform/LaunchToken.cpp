#include "platform/LaunchToken.h"

#include "platform/X11Display.h"

#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Sends a startup-notification message to the root window, 20 bytes per client message with a
// terminating zero, as the startup-notification convention has it.
void sendStartupMessage(Display* display, const QByteArray& text) {
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    const Window root = DefaultRootWindow(display);
    const QByteArray message = text + '\0';
    for (qsizetype offset = 0; offset < message.size(); offset += 20) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = offset == 0 ? begin : more;
        event.xclient.format = 8;
        const qsizetype length = std::min<qsizetype>(20, message.size() - offset);
        std::memcpy(event.xclient.data.b, message.constData() + offset,
                    static_cast<std::size_t>(length));
        XSendEvent(display, root, False, PropertyChangeMask, &event);
    }
}

QByteArray quoted(QByteArray value) {
    return '"' + value.replace('\\', "\\\\").replace('"', "\\\"") + '"';
}

} // namespace

QByteArray launchToken() {
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    return startupId.isEmpty() ? qgetenv("XDG_ACTIVATION_TOKEN") : startupId;
}

void applyLaunchToken(unsigned long x11Window, const QByteArray& token) {
    // Only a window on the X server has an X11 id.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    Display* const display = sharedX11Display();
    if (display == nullptr || x11Window == 0 || token.isEmpty()) {
        return;
    }
    XChangeProperty(display, x11Window, XInternAtom(display, "_NET_STARTUP_ID", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(token.constData()),
                    static_cast<int>(token.size()));
    sendStartupMessage(display, "remove: ID=" + quoted(token));
    XFlush(display);
}

} // namespace platform
