#include "platform/X11EventThread.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// Xlib reports errors through one process-wide handler. Errors on our private connections are
// kept for the code that caused them; every other error goes to the handler that was there
// before (Qt's).
std::mutex errorsMutex;
std::unordered_map<Display*, int>& pendingErrors() {
    static std::unordered_map<Display*, int> errors;
    return errors;
}
XErrorHandler previousHandler = nullptr;

int recordError(Display* display, XErrorEvent* error) {
    {
        const std::lock_guard guard(errorsMutex);
        auto it = pendingErrors().find(display);
        if (it != pendingErrors().end()) {
            if (it->second == 0) {
                it->second = error->error_code;
            }
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

void watchErrors(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] { previousHandler = XSetErrorHandler(recordError); });
    const std::lock_guard guard(errorsMutex);
    pendingErrors().insert_or_assign(display, 0);
}

void forgetErrors(Display* display) {
    const std::lock_guard guard(errorsMutex);
    pendingErrors().erase(display);
}

} // namespace

X11EventThread::X11EventThread() : display_(XOpenDisplay(nullptr)) {
    if (display_) {
        watchErrors(display_);
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
}

X11EventThread::~X11EventThread() {
    if (thread_.joinable()) {
        stopping_ = true;
        wake();
        thread_.join();
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    if (display_) {
        forgetErrors(display_);
        XCloseDisplay(display_);
    }
}

void X11EventThread::run(Handler handler) {
    if (!display_ || wakeFd_ < 0) {
        return;
    }
    handler_ = std::move(handler);
    XFlush(display_);
    thread_ = std::thread([this] { loop(); });
}

int X11EventThread::request(const std::function<void(Display*)>& send) {
    int error = 0;
    {
        const std::lock_guard connection(connection_);
        send(display_);
        XSync(display_, False);
        const std::lock_guard guard(errorsMutex);
        error = std::exchange(pendingErrors()[display_], 0);
    }
    // The sync may have queued events that arrived meanwhile; the reading thread, waiting on the
    // socket, would not see them until more came.
    if (thread_.joinable()) {
        wake();
    }
    return error;
}

void X11EventThread::afterPendingEvents(std::function<void()> work) {
    {
        // The sync brings in what the server sent before it; queued in the same turn, the work
        // comes after those events whichever turn of the reading thread takes it.
        const std::lock_guard connection(connection_);
        XSync(display_, False);
        afterPending_.push_back(std::move(work));
    }
    wake();
}

void X11EventThread::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void X11EventThread::loop() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
        std::vector<std::function<void()>> due;
        {
            const std::lock_guard connection(connection_);
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handler_(event);
            }
            due.swap(afterPending_);
        }
        for (const std::function<void()>& work : due) {
            work();
        }
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t wakes = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &wakes, sizeof wakes);
            if (stopping_) {
                return;
            }
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            return;
        }
    }
}

} // namespace platform
