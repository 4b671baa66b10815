#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

// Converts interleaved float frames of any rate and channel count to 16 kHz mono float, keeping
// the resampling state open from one block to the next, so a recording converts as one stream.
class SampleConverter {
public:
    static constexpr int targetRate = 16000;

    // Nothing when the rate or channel count is unusable or no converter can be made.
    static std::unique_ptr<SampleConverter> make(int inputRate, int channels);
    ~SampleConverter();
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    // Appends the converted samples of `frameCount` frames to `output`; false on a conversion
    // error (then nothing is appended).
    bool convert(const float* frames, std::size_t frameCount, std::vector<float>& output);

private:
    struct State;
    explicit SampleConverter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
