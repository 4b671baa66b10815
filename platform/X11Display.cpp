/*
 * Keeps one lazily opened X connection for the process, and asks the X-Resource extension through
 * it which process owns a window.
 */
#include "platform/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace platform {

Display* sharedX11Display() {
    // The static opens the display once; a failed open stays null and is not retried.
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

long x11ProcessOf(unsigned long window) {
    Display* display = sharedX11Display();
    if (!display || window == None) {
        return 0;
    }
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &ids) != Success) {
        return 0;
    }
    long process = 0;
    for (long i = 0; i < count; ++i) {
        // Only PID-type entries count; with several, the last wins.
        if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
            process = XResGetClientPid(&ids[i]);
        }
    }
    XResClientIdsDestroy(count, ids);
    return process > 0 ? process : 0;
}

} // namespace platform
