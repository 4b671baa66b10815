/*
 * Reads the tray's announced foreground colour over the shared X connection. It finds the tray
 * manager as the owner of the default screen's selection, reads that window's colour property, and
 * makes a QColor from the first three channels.
 */
#include "platform/TrayColors.h"

#include "platform/X11Display.h"
#include "platform/X11Property.h"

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
    // Twelve 16-bit channels, foreground first.
    const std::vector<unsigned long> channels =
        windowProperty32(display, tray, "_NET_SYSTEM_TRAY_COLORS", XA_CARDINAL, 12);
    // Three items make a colour; the other nine are not used here.
    if (channels.size() < 3) {
        return std::nullopt;
    }
    return QColor::fromRgba64(static_cast<quint16>(channels[0]), static_cast<quint16>(channels[1]),
                              static_cast<quint16>(channels[2]));
}

} // namespace platform
