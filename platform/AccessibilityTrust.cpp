#include "platform/AccessibilityTrust.h"

#include <X11/Xlib.h>
#include <memory>

namespace platform {

bool isAccessibilityTrusted() {
    // A fresh connection each time: the display may come and go while the application runs.
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr),
                                                                     &XCloseDisplay);
    if (!display) {
        return false;
    }
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    return XQueryExtension(display.get(), "XTEST", &opcode, &firstEvent, &firstError) != 0;
}

} // namespace platform
