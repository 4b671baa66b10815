#pragma once

#include <initializer_list>

// Xlib stays out of this header: its macros (None, Status...) break headers included after it.
struct _XDisplay;

namespace testsupport {

// Presses and releases keys through XTest on the test's X server, as a user at the keyboard.
class XTestKeyboard {
public:
    XTestKeyboard();
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    void press(unsigned long keysym);
    void release(unsigned long keysym);
    void pressCode(unsigned keycode);
    // Presses the keys in order and releases them in the same order, as a chord.
    void chord(std::initializer_list<unsigned long> keysyms);
    void releaseCode(unsigned keycode);

private:
    void send(unsigned keycode, bool down);
    _XDisplay* display_;
};

} // namespace testsupport
