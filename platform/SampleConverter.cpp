#include "platform/SampleConverter.h"

#include <samplerate.h>

namespace platform {

struct SampleConverter::State {
    SRC_STATE* resampler = nullptr;
    int channels = 1;
    double ratio = 1.0;
    std::vector<float> mono;

    ~State() { src_delete(resampler); }
};

std::unique_ptr<SampleConverter> SampleConverter::make(int inputRate, int channels) {
    if (inputRate <= 0 || channels <= 0) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    int error = 0;
    state->resampler = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error);
    if (!state->resampler) {
        return nullptr;
    }
    state->channels = channels;
    state->ratio = static_cast<double>(targetRate) / inputRate;
    if (!src_is_valid_ratio(state->ratio)) {
        return nullptr;
    }
    return std::unique_ptr<SampleConverter>(new SampleConverter(std::move(state)));
}

SampleConverter::SampleConverter(std::unique_ptr<State> state) : state_(std::move(state)) {}

SampleConverter::~SampleConverter() = default;

bool SampleConverter::convert(const float* frames, std::size_t frameCount,
                              std::vector<float>& output) {
    State& s = *state_;
    // Every channel counts the same in the mix down to one.
    s.mono.resize(frameCount);
    for (std::size_t frame = 0; frame < frameCount; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < s.channels; ++channel) {
            sum += frames[frame * s.channels + channel];
        }
        s.mono[frame] = sum / static_cast<float>(s.channels);
    }
    const std::size_t start = output.size();
    std::size_t consumed = 0;
    while (consumed < frameCount) {
        const auto capacity = static_cast<std::size_t>(s.ratio * (frameCount - consumed)) + 64;
        const std::size_t before = output.size();
        output.resize(before + capacity);
        SRC_DATA data{};
        data.data_in = s.mono.data() + consumed;
        data.input_frames = static_cast<long>(frameCount - consumed);
        data.data_out = output.data() + before;
        data.output_frames = static_cast<long>(capacity);
        data.src_ratio = s.ratio;
        data.end_of_input = 0;
        if (src_process(s.resampler, &data) != 0) {
            output.resize(start);
            return false;
        }
        output.resize(before + static_cast<std::size_t>(data.output_frames_gen));
        consumed += static_cast<std::size_t>(data.input_frames_used);
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
            break;
        }
    }
    return true;
}

} // namespace platform
