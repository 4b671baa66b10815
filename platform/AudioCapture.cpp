/*
 * Records from a PulseAudio source through PulseConnection, whose lock guards every server call.
 * The constructor chooses the named source, or the server's default when there is none, and
 * reports its format through prepare. It then subscribes to source and server events and opens a
 * float32 record stream at the source's rate and channel count. Samples reach onData from the
 * stream's read callback. A removed source, a moved or failed stream, a changed default while
 * following it, or a broken context each go through reportChange, which runs onChange at most
 * once. Every wait made while starting shares one deadline.
 */
#include "platform/AudioCapture.h"

#include "platform/PulseConnection.h"

#include <atomic>
#include <optional>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <string>

namespace platform {

namespace {

// The frames a tap asks for at once.
constexpr std::size_t framesPerRead = 4096;

// The index stays PA_INVALID_INDEX until a lookup fills it. The spec and map later shape the
// stream.
struct SourceDetails {
    std::uint32_t index = PA_INVALID_INDEX;
    std::string name;
    pa_sample_spec spec{};
    pa_channel_map map{};
};

} // namespace

struct AudioCapture::State {
    // Starting the capture, every answer of the server is due by this moment.
    const PulseConnection::Deadline deadline;
    PulseConnection connection;
    DataHandler onData;
    ChangeHandler onChange;
    SourceDetails source;
    CaptureFormat format;
    bool followsDefault = false;
    std::string defaultSource;
    pa_stream* stream = nullptr;
    bool streaming = false; // the stream reached READY and we have not closed it
    // Atomic, and set with exchange, so that the first of several change callbacks wins and the
    // rest do nothing.
    std::atomic<bool> changed = false;

    // The deadline is taken once, so the lookups, the subscription and the stream's opening all
    // share one time budget.
    explicit State(PulseConnection::Deadline startDeadline)
        : deadline(startDeadline)
        , connection("Brisselwand", startDeadline) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Closes the stream and stops the loop before any member a callback could reach goes away.
    ~State();

    // Reports the first change of this capture; one device change reaches the server as several
    // events (the source goes, the default moves, the stream dies) and means one interruption.
    void reportChange() {
        if (!changed.exchange(true)) {
            onChange();
        }
    }

    std::optional<SourceDetails> sourceNamed(PulseConnection::Lock& lock, const std::string& name);
    std::string currentDefaultSource(PulseConnection::Lock& lock);
    void openStream(PulseConnection::Lock& lock);
    void readAvailable();
    void onServerEvent(pa_subscription_event_type_t type, std::uint32_t index);
};

AudioCapture::State::~State() {
    {
        PulseConnection::Lock lock(connection);
        // Cleared first, so that the TERMINATED state caused by the disconnect below is not
        // reported as a change.
        streaming = false;
        if (stream) {
            // The callbacks are detached before disconnecting so that none of them can reach a
            // State that is being destroyed.
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_moved_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    }
    connection.stopLoop();
}

std::optional<SourceDetails> AudioCapture::State::sourceNamed(PulseConnection::Lock& lock,
                                                              const std::string& name) {
    struct Query {
        State* state;
        std::optional<SourceDetails> found;
    } query{this, std::nullopt};
    // The callback runs once per matching source and then once more with eol set, or on error.
    // Only that last call signals, so await returns after the list ends, and found stays empty
    // when no source matched.
    const auto callback = [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
        auto* q = static_cast<Query*>(userdata);
        if (eol == 0 && info) {
            q->found = SourceDetails{info->index, info->name, info->sample_spec, info->channel_map};
        } else {
            q->state->connection.signal();
        }
    };
    connection.await(
        lock,
        pa_context_get_source_info_by_name(connection.context(), name.c_str(), callback, &query),
        deadline);
    return query.found;
}

std::string AudioCapture::State::currentDefaultSource(PulseConnection::Lock& lock) {
    struct Query {
        State* state;
        std::string name;
    } query{this, {}};
    // Called once. It always signals, and it leaves the name empty when the server reports no
    // default source.
    const auto callback = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* q = static_cast<Query*>(userdata);
        if (info && info->default_source_name) {
            q->name = info->default_source_name;
        }
        q->state->connection.signal();
    };
    connection.await(lock, pa_context_get_server_info(connection.context(), callback, &query),
                     deadline);
    return query.name;
}

void AudioCapture::State::openStream(PulseConnection::Lock& lock) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, source.spec.rate, source.spec.channels};
    stream = pa_stream_new(connection.context(), "Dictation", &spec, &source.map);
    if (!stream) {
        throw AudioCaptureError(pa_strerror(pa_context_errno(connection.context())));
    }
    pa_stream_set_state_callback(
        stream,
        [](pa_stream* s, void* self) {
            auto* state = static_cast<State*>(self);
            const pa_stream_state_t now = pa_stream_get_state(s);
            // Only a stream that already reached READY reports a change. A failure while
            // connecting is left to openStream, which throws; the signal wakes its wait either
            // way.
            if (state->streaming && (now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED)) {
                state->reportChange();
            }
            state->connection.signal();
        },
        this);
    pa_stream_set_read_callback(
        stream, [](pa_stream*, size_t, void* self) { static_cast<State*>(self)->readAvailable(); },
        this);
    pa_stream_set_moved_callback(
        stream, [](pa_stream*, void* self) { static_cast<State*>(self)->reportChange(); }, this);

    // For example, stereo float32 has 8-byte frames, so the fragment is 4096 × 8 = 32768 bytes.
    // The −1 fields leave the other buffer sizes to the server.
    const auto fragment = static_cast<std::uint32_t>(framesPerRead * pa_frame_size(&spec));
    const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                    static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                    fragment};
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, source.name.c_str(), &attributes, flags) < 0) {
        throw AudioCaptureError(pa_strerror(pa_context_errno(connection.context())));
    }
    // waitWhile returns false when the deadline passes while the stream is still CREATING.
    const bool answered = lock.waitWhile(
        [this] { return pa_stream_get_state(stream) == PA_STREAM_CREATING; }, deadline);
    if (!answered) {
        throw AudioCaptureError(PulseConnection::noAnswer);
    }
    // Leaving CREATING for anything but READY, such as FAILED, means the connection was refused.
    if (pa_stream_get_state(stream) != PA_STREAM_READY) {
        throw AudioCaptureError(pa_strerror(pa_context_errno(connection.context())));
    }
    streaming = true;
}

void AudioCapture::State::readAvailable() {
    // This matches the FLOAT32NE spec of openStream. For example, 8192 bytes of stereo give 8192 /
    // 8 = 1024 frames.
    const std::size_t frameSize = sizeof(float) * source.spec.channels;
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        // A hole in the stream (data == nullptr) carries no samples.
        if (data) {
            onData(static_cast<const float*>(data), bytes / frameSize);
        }
        // Every successful peek, a hole included, has to be dropped before the next fragment can
        // be peeked.
        pa_stream_drop(stream);
    }
}

void AudioCapture::State::onServerEvent(pa_subscription_event_type_t type, std::uint32_t index) {
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // Only the removal of the very source being captured counts. Server events matter only while
    // the capture follows the default source.
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE &&
        index == source.index) {
        reportChange();
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER && followsDefault) {
        const auto callback = [](pa_context*, const pa_server_info* info, void* self) {
            auto* state = static_cast<State*>(self);
            if (info && info->default_source_name &&
                state->defaultSource != info->default_source_name) {
                state->defaultSource = info->default_source_name;
                state->reportChange();
            }
        };
        if (pa_operation* operation =
                pa_context_get_server_info(connection.context(), callback, this)) {
            // The operation is released at once. Its callback still runs later with this State.
            pa_operation_unref(operation);
        }
    }
}

AudioCapture::AudioCapture(const QString& sourceName,
                           const std::function<void(const CaptureFormat&)>& prepare,
                           DataHandler onData, ChangeHandler onChange) {
    try {
        state_ = std::make_unique<State>(PulseConnection::deadlineFromNow());
    } catch (const std::runtime_error& error) {
        // A failure to connect surfaces as the same error type as every other failure to start.
        throw AudioCaptureError(error.what());
    }
    State& s = *state_;
    // The handlers are in place before any callback that could call them is registered.
    s.onData = std::move(onData);
    s.onChange = std::move(onChange);
    {
        PulseConnection::Lock lock(s.connection);
        s.defaultSource = s.currentDefaultSource(lock);
        std::optional<SourceDetails> chosen;
        if (!sourceName.isEmpty()) {
            chosen = s.sourceNamed(lock, sourceName.toStdString());
        }
        // An empty or unknown name falls back to the default source, and only then does the
        // capture follow the default.
        if (!chosen) {
            s.followsDefault = true;
            chosen = s.sourceNamed(lock, s.defaultSource);
        }
        if (!chosen) {
            throw AudioCaptureError("There is no sound source to record from.");
        }
        s.source = *chosen;
        s.format = {static_cast<int>(s.source.spec.rate), s.source.spec.channels};
    }
    // Called outside the lock and before any stream exists, so the caller is ready for the format
    // before onData can run.
    prepare(s.format);
    PulseConnection::Lock lock(s.connection);
    pa_context_set_subscribe_callback(
        s.connection.context(),
        [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
            static_cast<State*>(self)->onServerEvent(type, index);
        },
        &s);
    // A context that leaves the good states ends the capture. The signal also wakes any waiter on
    // the connection.
    pa_context_set_state_callback(
        s.connection.context(),
        [](pa_context* context, void* self) {
            auto* state = static_cast<State*>(self);
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
                state->reportChange();
            }
            state->connection.signal();
        },
        &s);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE |
                                                          PA_SUBSCRIPTION_MASK_SERVER);
    // Waits for the server to acknowledge the subscription before the stream is opened.
    s.connection.await(
        lock,
        pa_context_subscribe(
            s.connection.context(), mask,
            [](pa_context*, int, void* self) { static_cast<State*>(self)->connection.signal(); },
            &s),
        s.deadline);
    // If this throws, state_ is already built, so its destructor closes the stream and stops the
    // loop.
    s.openStream(lock);
}

// Defined here, where State is complete, so that the unique_ptr can destroy it.
AudioCapture::~AudioCapture() = default;

CaptureFormat AudioCapture::format() const {
    return state_->format;
}

} // namespace platform
