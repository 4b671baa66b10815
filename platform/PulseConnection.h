#pragma once

#include <chrono>
#include <pulse/context.h>
#include <pulse/thread-mainloop.h>
#include <stdexcept>

namespace platform {

// A connection to the sound server on a threaded main loop of its own. Callbacks run on the
// loop's thread; code on other threads holds a Lock while it touches the server objects.
//
// Every wait for the server ends at a deadline: a server that takes the connection and then
// never answers must not hold up the caller (often the main thread) for ever.
class PulseConnection {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // How long a caller waits for the server to answer everything one task needs (connecting,
    // queries, opening a stream) before it gives the server up as hung.
    static constexpr std::chrono::milliseconds answerTimeout{2000};
    static Deadline deadlineFromNow() { return std::chrono::steady_clock::now() + answerTimeout; }
    // The failure of a server that let the deadline pass.
    static constexpr char noAnswer[] = "The sound server does not answer.";

    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        // Sleeps until a callback signals the loop or the deadline comes (the lock is released
        // meanwhile); false once the deadline has passed.
        bool wait(Deadline deadline);
        // Sleeps while `pending` holds, at most until the deadline; false when it still holds
        // then.
        template <typename Pending> bool waitWhile(const Pending& pending, Deadline deadline) {
            while (pending()) {
                if (!wait(deadline)) {
                    return !pending();
                }
            }
            return true;
        }

    private:
        PulseConnection& connection_;
    };

    // Connects without starting a server. Throws std::runtime_error with the server's reason,
    // or when the server has not let us in by the deadline.
    PulseConnection(const char* clientName, Deadline deadline);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return context_; }
    // Wakes a thread waiting in Lock::wait; called from callbacks.
    void signal();
    // Stops the loop's thread; no callback runs after this returns.
    void stopLoop();

    // Runs an operation to its end while the caller holds the lock; false when it could not
    // start, the connection failed meanwhile, or the server had not finished it by the deadline
    // (it is then cancelled: its callback no longer runs).
    bool await(Lock& lock, pa_operation* operation, Deadline deadline);

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool running_ = false;
};

} // namespace platform
