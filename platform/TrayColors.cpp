#include "platform/TrayColors.h"

#include "platform/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <string>

namespace platform {

std::optional<QColor> trayForegroundColor() {
    Display* const display = sharedX11Display();
    if (display == nullptr) {
        return std::nullopt;
    }
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Window tray = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (tray == None) {
        return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom colors = XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False);
    const bool read = XGetWindowProperty(display, tray, colors, 0, 12, False, XA_CARDINAL, &type,
                                         &format, &count, &remaining, &data) == Success;
    std::optional<QColor> foreground;
    // Twelve 16-bit channels, foreground first, each in a long as format 32 delivers it.
    if (read && data != nullptr && type == XA_CARDINAL && format == 32 && count >= 3) {
        const auto* const channels = reinterpret_cast<const unsigned long*>(data);
        foreground =
            QColor::fromRgba64(static_cast<quint16>(channels[0]), static_cast<quint16>(channels[1]),
                               static_cast<quint16>(channels[2]));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return foreground;
}

} // namespace platform
