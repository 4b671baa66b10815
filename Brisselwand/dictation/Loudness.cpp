/*
 * Measures 16 kHz buffers by root-mean-square over 0.1 s windows: loudness keeps the loudest
 * window, and quietSplit takes the quietest recent one as a cut point.
 */
#include "dictation/Loudness.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::size_t windowLength = 1600;
constexpr double sampleRate = 16000.0;

float rms(std::span<const float> window) {
    float sum = 0.0f;
    for (const float x : window) {
        sum += x * x;
    }
    return std::sqrt(sum / static_cast<float>(window.size()));
}

} // namespace

float loudness(std::span<const float> samples) {
    if (samples.empty()) {
        return 0.0f;
    }
    if (samples.size() < windowLength) {
        return rms(samples);
    }
    float loudest = 0.0f;
    // A tail shorter than a window is skipped: 4,000 samples give windows at 0 and 1,600, and the
    // last 800 go unmeasured.
    for (std::size_t start = 0; start + windowLength <= samples.size(); start += windowLength) {
        loudest = std::max(loudest, rms(samples.subspan(start, windowLength)));
    }
    return loudest;
}

std::size_t quietSplit(std::span<const float> samples, double lookbackSeconds) {
    const std::size_t n = samples.size();
    const auto lookback = static_cast<std::size_t>(lookbackSeconds * sampleRate);
    if (n <= 2 * windowLength) {
        return n;
    }
    std::size_t start = n > lookback ? n - lookback : 0;
    std::size_t result = n;
    float best = std::numeric_limits<float>::max();
    // Steps by half a window, and the strict < keeps the earliest of equal windows. With 48,000
    // samples and a 1 s lookback, the first window starts at 32,000 and would cut at 32,800.
    for (; start + windowLength <= n; start += windowLength / 2) {
        const float value = rms(samples.subspan(start, windowLength));
        if (value < best) {
            best = value;
            result = start + windowLength / 2;
        }
    }
    return result;
}
