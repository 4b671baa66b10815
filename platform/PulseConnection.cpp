#include "platform/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <string>

namespace platform {

PulseConnection::Lock::Lock(PulseConnection& connection) : connection_(connection) {
    pa_threaded_mainloop_lock(connection_.loop_);
}

PulseConnection::Lock::~Lock() {
    pa_threaded_mainloop_unlock(connection_.loop_);
}

bool PulseConnection::Lock::wait(Deadline deadline) {
    using namespace std::chrono;
    const auto left = duration_cast<microseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    // A timer on the loop wakes us at the deadline, should no callback do so before.
    pa_time_event* alarm = pa_context_rttime_new(
        connection_.context_, pa_rtclock_now() + static_cast<pa_usec_t>(left.count()),
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        connection_.loop_);
    pa_threaded_mainloop_wait(connection_.loop_);
    if (alarm) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection_.loop_);
        api->time_free(alarm);
    }
    return steady_clock::now() < deadline;
}

PulseConnection::PulseConnection(const char* clientName, Deadline deadline) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        throw std::runtime_error("Could not create the sound server loop.");
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName);
    if (!context_) {
        pa_threaded_mainloop_free(loop_);
        throw std::runtime_error("Could not create the sound server context.");
    }
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->signal(); },
        this);
    std::string failure;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        failure = pa_strerror(pa_context_errno(context_));
    } else {
        running_ = true;
        Lock lock(*this);
        const bool answered = lock.waitWhile(
            [this] {
                const pa_context_state_t state = pa_context_get_state(context_);
                return state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state);
            },
            deadline);
        if (!answered) {
            failure = noAnswer;
        } else if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            failure = pa_strerror(pa_context_errno(context_));
        }
    }
    if (!failure.empty()) {
        stopLoop();
        pa_context_unref(context_);
        pa_threaded_mainloop_free(loop_);
        throw std::runtime_error(failure);
    }
}

PulseConnection::~PulseConnection() {
    stopLoop();
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
}

void PulseConnection::signal() {
    pa_threaded_mainloop_signal(loop_, 0);
}

void PulseConnection::stopLoop() {
    if (!running_) {
        return;
    }
    {
        Lock lock(*this);
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    pa_threaded_mainloop_stop(loop_);
    running_ = false;
}

bool PulseConnection::await(Lock& lock, pa_operation* operation, Deadline deadline) {
    if (!operation) {
        return false;
    }
    lock.waitWhile(
        [&] {
            return pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
                   PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
        },
        deadline);
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_operation_cancel(operation);
    }
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

} // namespace platform
