#pragma once

#include <QByteArray>

namespace platform {

// The token the desktop gave this launch so that its window may take the focus: the X11
// startup-notification id (DESKTOP_STARTUP_ID) or the Wayland activation token
// (XDG_ACTIVATION_TOKEN); empty when it gave none. Read it before the application object
// exists, which takes it for its own first window.
QByteArray launchToken();

// Gives another launch's token to a window that comes forward for it: on X11 the window takes
// it as its startup id, so that the window manager lets it take the focus, and the launch's
// busy feedback ends.
void applyLaunchToken(unsigned long x11Window, const QByteArray& token);

} // namespace platform
