#pragma once

// The normalised log-mel spectrogram of a whole recording, cut into 30 s windows for the
// encoder. Normalisation uses the maximum over the whole recording, not per window.

#include "speech/ThreadPool.h"

#include <cstdint>
#include <span>
#include <vector>

namespace speech {

class LogMel {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int hop = 160;
    static constexpr int windowFrames = 3000; // 30 s

    // filters: [nMels][201] from the model file.
    LogMel(std::span<const float> samples, std::span<const float> filters, int nMels,
           ThreadPool& pool);

    int mels() const { return nMels_; }
    // Frames of the whole spectrogram (audio plus the 30 s of zeros appended to it).
    std::int64_t frames() const { return frames_; }
    // Frames that hold audio; windows start below this.
    std::int64_t audioFrames() const { return audioFrames_; }

    // The [nMels][3000] window starting at frame `seek`.
    std::vector<float> window(std::int64_t seek) const;

private:
    int nMels_;
    std::int64_t frames_ = 0;
    std::int64_t audioFrames_ = 0;
    float floor_ = 0.0f;        // the normalised value of silence beyond the end
    std::vector<float> values_; // [nMels][frames_]
};

} // namespace speech
