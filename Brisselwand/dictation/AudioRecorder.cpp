/*
 * Feeds microphone capture through a platform AudioCapture and a format-specific SampleConverter
 * into a mutex-guarded buffer inside a shared Pipeline. start checks permission, stops any
 * previous recording, then builds the capture with three callbacks. prepare builds the converter
 * once the format is known and clears the buffer. onData converts each block on the capture thread
 * and now and then yields a level. onChange reports interruptions. Levels and interruptions reach
 * the main thread through queued calls guarded by a QPointer. stop, take and bufferedSamples read
 * the buffer under the same mutex.
 */
#include "dictation/AudioRecorder.h"

#include "dictation/InputDevice.h"
#include "platform/AudioCapture.h"
#include "platform/MicrophoneAccess.h"
#include "platform/SampleConverter.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

// The least number of seconds between two level reports.
constexpr double levelInterval = 0.08;

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float chunkLevel(const std::vector<float>& chunk) {
    if (chunk.empty()) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const float x : chunk) {
        sum += x * x;
    }
    // The level is the root mean square times 12, capped at 1: a block with RMS 0.05 reports 0.6,
    // and RMS 0.0834 or more reports 1.
    return std::min(1.0f, std::sqrt(sum / static_cast<float>(chunk.size())) * 12.0f);
}

} // namespace

// What the capture thread shares with the main thread. Only the buffer is touched by both, always
// under the mutex; the converter is set before a capture starts and cleared after it ended, and
// lastLevelTime belongs to the capture thread.
struct AudioRecorder::Pipeline {
    std::mutex mutex;
    std::vector<float> buffer;
    std::unique_ptr<platform::SampleConverter> converter;
    std::vector<float> chunk;
    double lastLevelTime = 0.0;

    // Converts one block from the capture thread; returns the level to report, if one is due.
    std::optional<float> process(const float* frames, std::size_t frameCount) {
        // Blocks that arrive before prepare has set a converter, or after stop cleared it, are
        // dropped.
        if (!converter) {
            return std::nullopt;
        }
        // The chunk is cleared rather than recreated, so its capacity is reused from block to
        // block.
        chunk.clear();
        if (!converter->convert(frames, frameCount, chunk)) {
            return std::nullopt;
        }
        {
            const std::lock_guard guard(mutex);
            buffer.insert(buffer.end(), chunk.begin(), chunk.end());
        }
        const double now = secondsNow();
        // A level is reported only when more than 0.08 s have passed since the last one.
        if (now - lastLevelTime <= levelInterval) {
            return std::nullopt;
        }
        lastLevelTime = now;
        // The level measures this block only, not the whole buffer.
        return chunkLevel(chunk);
    }
};

AudioRecorder& AudioRecorder::shared() {
    // The instance is never deleted.
    static AudioRecorder* const instance = new AudioRecorder;
    return *instance;
}

AudioRecorder::AudioRecorder(QObject* parent)
    : QObject(parent)
    , pipeline_(std::make_shared<Pipeline>()) {}

AudioRecorder::~AudioRecorder() {
    // Destroys the capture while the pipeline still exists; by declaration order, pipeline_ would
    // otherwise be destroyed before capture_.
    capture_.reset();
}

void AudioRecorder::setOnLevel(std::function<void(float)> onLevel) {
    onLevel_ = std::move(onLevel);
}

void AudioRecorder::setOnInterrupted(std::function<void()> onInterrupted) {
    onInterrupted_ = std::move(onInterrupted);
}

void AudioRecorder::start(const QString& deviceUID) {
    if (platform::microphoneAuthorization() != platform::MicrophoneAuthorization::granted) {
        throw AudioRecorderError::microphonePermissionDenied();
    }
    // Stopping first discards a running recording's samples and releases the old capture before a
    // new one is made.
    stop();

    QString sourceName;
    // Only a uid that InputDevice resolves is passed on; otherwise the empty name selects the
    // default input.
    if (!deviceUID.isEmpty() && InputDevice::deviceID(deviceUID)) {
        sourceName = deviceUID;
    }
    // The QPointer lets each queued call skip its work if the recorder has been destroyed
    // meanwhile.
    const QPointer<AudioRecorder> self(this);
    // The callbacks hold the pipeline by shared_ptr, so it stays alive for as long as they do.
    const std::shared_ptr<Pipeline> pipeline = pipeline_;
    // The converter is built for the format the capture reports; an unsupported format throws
    // formatConversionFailed. Only the buffer is cleared under the lock, as Pipeline describes.
    const auto prepare = [&pipeline](const platform::CaptureFormat& format) {
        auto converter = platform::SampleConverter::make(format.sampleRate, format.channels);
        if (!converter) {
            throw AudioRecorderError::formatConversionFailed();
        }
        pipeline->converter = std::move(converter);
        const std::lock_guard guard(pipeline->mutex);
        pipeline->buffer.clear();
    };
    // This runs on the capture thread; only the level crosses over to the main thread.
    const auto onData = [self, pipeline](const float* frames, std::size_t frameCount) {
        if (const std::optional<float> level = pipeline->process(frames, frameCount)) {
            QMetaObject::invokeMethod(
                self,
                [self, value = *level] {
                    if (self && self->onLevel_) {
                        self->onLevel_(value);
                    }
                },
                Qt::QueuedConnection);
        }
    };
    const auto onChange = [self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self && self->onInterrupted_) {
                    self->onInterrupted_();
                }
            },
            Qt::QueuedConnection);
    };
    try {
        // An AudioCaptureError becomes engineStartFailed, carrying the platform's message as its
        // reason.
        capture_ = std::make_unique<platform::AudioCapture>(sourceName, prepare, onData, onChange);
    } catch (const platform::AudioCaptureError& error) {
        throw AudioRecorderError::engineStartFailed(QString::fromUtf8(error.what()));
    }
}

std::vector<float> AudioRecorder::stop() {
    // The capture goes first, so the converter is cleared only after the capture has ended, as
    // Pipeline requires.
    capture_.reset();
    pipeline_->converter.reset();
    const std::lock_guard guard(pipeline_->mutex);
    // The buffer is handed out and left empty in one step under the lock, so no block lands
    // between the two.
    return std::exchange(pipeline_->buffer, {});
}

std::vector<float> AudioRecorder::take(std::size_t n) {
    const std::lock_guard guard(pipeline_->mutex);
    // Example: with 1000 samples buffered, take(1600) returns all 1000 and leaves the buffer
    // empty.
    const auto count = static_cast<std::ptrdiff_t>(std::min(n, pipeline_->buffer.size()));
    std::vector<float> front(pipeline_->buffer.begin(), pipeline_->buffer.begin() + count);
    pipeline_->buffer.erase(pipeline_->buffer.begin(), pipeline_->buffer.begin() + count);
    return front;
}

std::vector<float> AudioRecorder::bufferedSamples() const {
    const std::lock_guard guard(pipeline_->mutex);
    return pipeline_->buffer;
}

bool AudioRecorder::isRecording() const {
    // Recording means a capture object exists; an interruption alone does not clear it.
    return capture_ != nullptr;
}
