#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

// The format the source delivers: interleaved 32-bit floats.
struct CaptureFormat {
    int sampleRate = 0;
    int channels = 0;
};

// A capture that could not start; the message is the sound server's.
class AudioCaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records one source of the sound server on the server connection's own thread.
class AudioCapture {
public:
    // Called on the capture thread with interleaved frames of the format given to onStarted.
    using DataHandler = std::function<void(const float* frames, std::size_t frameCount)>;
    // Called on the capture thread when the recording source vanished, the default source
    // changed while recording from it, the stream was moved or killed, or the server went away.
    using ChangeHandler = std::function<void()>;

    // Connects to the server and opens a record stream on the source with this name (empty, or a
    // name that is not a source: the default source). `prepare` runs once the source's format is
    // known and before the first data arrives. Throws AudioCaptureError.
    AudioCapture(const QString& sourceName,
                 const std::function<void(const CaptureFormat&)>& prepare, DataHandler onData,
                 ChangeHandler onChange);
    // Stops the stream; no handler runs after it returns.
    ~AudioCapture();

    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    CaptureFormat format() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
