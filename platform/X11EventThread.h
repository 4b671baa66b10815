#pragma once

#include <X11/Xlib.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A private X connection whose events are read on a thread of its own. Other threads send their
// requests through request(), during which the reading thread stands aside; handlers run on the
// reading thread.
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

    // Sends the requests `send` makes, with no event read meanwhile, and waits until the server
    // handled them; returns the code of the first X error they caused (0 for none). `send` may
    // also touch what the handler reads: the handler never runs at the same time.
    int request(const std::function<void(Display*)>& send);

    // Runs `work` on the reading thread once it has handled every event the server had sent this
    // connection by the time of the call.
    void afterPendingEvents(std::function<void()> work);

private:
    void loop();
    void wake();

    Display* display_ = nullptr;
    int wakeFd_ = -1;
    Handler handler_;
    // Held while events are read and handled, and while a request is sent and synced: an error
    // must reach the thread that caused it before it asks for it, which Xlib does not promise
    // when another thread reads the same connection meanwhile.
    std::mutex connection_;
    std::vector<std::function<void()>> afterPending_; // guarded by connection_
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

} // namespace platform
