#pragma once

#include "speech/Compute.h"
#include "speech/Model.h"

#include <vector>

namespace speech {

// The audio encoder: one 30 s log-mel window in, [1500][state] features out.
class Encoder {
public:
    Encoder(const Model& model, Compute& compute);

    // mel: [nMels][3000].
    std::vector<float> encode(const std::vector<float>& mel);

private:
    // A kernel-3 convolution (padding 1) as one matrix product over im2col columns.
    void convolve(const Convolution& conv, const float* input, std::int64_t inChannels,
                  std::int64_t inFrames, bool channelMajor, int stride, std::int64_t outChannels,
                  float* output);
    void selfAttention(const EncoderLayer& layer, const float* normed, float* x);

    const Model& model_;
    Compute& compute_;
    std::int64_t frames_;
    std::int64_t state_;
    // Working buffers kept between windows.
    std::vector<float> columns_, normed_, q_, k_, v_, attended_, hidden_;
};

} // namespace speech
