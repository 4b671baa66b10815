#include "platform/MicrophoneAccess.h"

#include <memory>
#include <pulse/context.h>
#include <pulse/mainloop.h>

namespace platform {

namespace {

struct MainloopDeleter {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};

struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

bool isFinal(pa_context_state_t state) {
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

} // namespace

MicrophoneAuthorization microphoneAuthorization(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pa_mainloop_new());
    if (!loop) {
        return MicrophoneAuthorization::denied;
    }
    const std::unique_ptr<pa_context, ContextDeleter> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Brisselwand"));
    if (!context ||
        pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return MicrophoneAuthorization::denied;
    }
    const auto deadline = Clock::now() + timeout;
    while (!isFinal(pa_context_get_state(context.get()))) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (pa_mainloop_prepare(loop.get(), static_cast<int>(left.count())) < 0 ||
            pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0) {
            break;
        }
    }
    return pa_context_get_state(context.get()) == PA_CONTEXT_READY
               ? MicrophoneAuthorization::granted
               : MicrophoneAuthorization::denied;
}

MicrophoneAuthorization requestMicrophoneAccess() {
    return microphoneAuthorization();
}

} // namespace platform
