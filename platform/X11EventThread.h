#pragma once

#include <X11/Xlib.h>
#include <functional>
#include <thread>

namespace platform {

// A private X connection whose events are read on a thread of its own. Requests may be sent
// from other threads (Xlib locks the connection); handlers run on the reading thread.
class X11EventThread {
public:
    using Handler = std::function<void(XEvent& event)>;

    X11EventThread();
    // Stops and joins the thread, then closes the connection.
    ~X11EventThread();
    X11EventThread(const X11EventThread&) = delete;
    X11EventThread& operator=(const X11EventThread&) = delete;

    // Null when there is no X display.
    Display* display() const { return display_; }
    Window root() const { return display_ ? DefaultRootWindow(display_) : None; }

    // Starts reading; call once, after the connection is set up.
    void run(Handler handler);

    // Sends every queued request and waits until the server handled them; returns the code of the
    // first X error they caused on this connection (0 for none).
    int syncAndTakeError();

private:
    void loop();

    Display* display_ = nullptr;
    int wakeFd_ = -1;
    Handler handler_;
    std::thread thread_;
};

} // namespace platform
