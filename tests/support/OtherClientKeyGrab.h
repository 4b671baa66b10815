#pragma once

// Xlib stays out of this header: its macros (None, Status...) break headers included after it.
struct _XDisplay;

namespace testsupport {

// Another X client's grab of a key combination on the test's X server, held while this lives, as
// a desktop's own shortcut would be.
class OtherClientKeyGrab {
public:
    OtherClientKeyGrab(unsigned long keysym, unsigned modifiers);
    ~OtherClientKeyGrab();
    OtherClientKeyGrab(const OtherClientKeyGrab&) = delete;
    OtherClientKeyGrab& operator=(const OtherClientKeyGrab&) = delete;

private:
    _XDisplay* display_;
};

} // namespace testsupport
