#pragma once

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>
#include <stdexcept>

namespace platform {

// A connection to the sound server on a threaded main loop of its own. Callbacks run on the
// loop's thread; code on other threads holds a Lock while it touches the server objects.
class PulseConnection {
public:
    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        // Sleeps until a callback signals the loop (the lock is released meanwhile).
        void wait();

    private:
        pa_threaded_mainloop* loop_;
    };

    // Connects without starting a server. Throws std::runtime_error with the server's reason.
    explicit PulseConnection(const char* clientName);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return context_; }
    // Wakes a thread waiting in Lock::wait; called from callbacks.
    void signal();
    // Stops the loop's thread; no callback runs after this returns.
    void stopLoop();

    // Runs an operation to its end while the caller holds the lock; false when it could not
    // start or the connection failed meanwhile.
    bool await(Lock& lock, pa_operation* operation);

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool running_ = false;
};

} // namespace platform
