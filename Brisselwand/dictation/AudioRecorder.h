#pragma once

#include "dictation/AudioRecorderError.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class AudioCapture;
}

// Records the microphone into one growing buffer of 16 kHz mono float samples. Capture and
// conversion run on the sound server's thread; levels and interruptions reach the callbacks on
// the main thread. All operations are called on the main thread.
class AudioRecorder : public QObject {
    Q_OBJECT

public:
    static AudioRecorder& shared();

    explicit AudioRecorder(QObject* parent = nullptr);
    ~AudioRecorder() override;

    // The input level 0…1, at most every 0.08 s while recording.
    void setOnLevel(std::function<void(float)> onLevel);
    // The recording device vanished, the default input changed or the sound server went away.
    // The recorder keeps its state; the caller decides whether to stop.
    void setOnInterrupted(std::function<void()> onInterrupted);

    // Starts a fresh recording on the device with this uid (empty, or a uid that matches no
    // device: the default input). A recording that runs is stopped and its samples dropped.
    // Throws AudioRecorderError.
    void start(const QString& deviceUID);
    // Stops (when running) and hands out every buffered sample, leaving the buffer empty.
    std::vector<float> stop();
    // Removes and returns the first min(n, buffered) samples; later audio keeps appending.
    std::vector<float> take(std::size_t n);
    // A copy of the whole buffer.
    std::vector<float> bufferedSamples() const;

    bool isRecording() const;

private:
    struct Pipeline;

    std::function<void(float)> onLevel_;
    std::function<void()> onInterrupted_;
    std::unique_ptr<platform::AudioCapture> capture_;
    std::shared_ptr<Pipeline> pipeline_;
};
