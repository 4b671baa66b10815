#include "platform/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <string>

namespace platform {

PulseConnection::Lock::Lock(PulseConnection& connection) : loop_(connection.loop_) {
    pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock() {
    pa_threaded_mainloop_unlock(loop_);
}

void PulseConnection::Lock::wait() {
    pa_threaded_mainloop_wait(loop_);
}

PulseConnection::PulseConnection(const char* clientName) {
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
        pa_context_state_t state;
        while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(state)) {
            lock.wait();
        }
        if (state != PA_CONTEXT_READY) {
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

bool PulseConnection::await(Lock& lock, pa_operation* operation) {
    if (!operation) {
        return false;
    }
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        lock.wait();
    }
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

} // namespace platform
