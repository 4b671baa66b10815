#pragma once

#include <QPoint>

// Xlib stays out of this header: its macros (None, Status...) break headers included after it.
struct _XDisplay;

namespace testsupport {

// Moves the pointer and clicks through XTest on the test's X server, as a user with a mouse.
class XTestPointer {
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    // A left click at a point of the screen.
    void click(QPoint screenPoint);

private:
    _XDisplay* display_;
};

} // namespace testsupport
