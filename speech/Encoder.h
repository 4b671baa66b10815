#pragma once

#include "speech/Compute.h"
#include "speech/Model.h"

#include <vector>

namespace speech {

// The audio encoder: one 30 s log-mel window in, [1500][state] features out. Its working
// memory lives only while a window is encoded.
class Encoder {
public:
    Encoder(const Model& model, Compute& compute);

    // mel: [nMels][3000].
    std::vector<float> encode(const std::vector<float>& mel);

private:
    // A kernel-3 convolution (padding 1) followed by GELU, as one matrix product over im2col
    // columns. The input is [inChannels][inFrames] when channelMajor, else [inFrames][inChannels].
    void convolve(const Convolution& conv, const float* input, std::int64_t inChannels,
                  std::int64_t inFrames, bool channelMajor, int stride, std::int64_t outChannels,
                  float* output);
    // x += attention(normed); work holds 4 x [frames][state] floats.
    void selfAttention(const EncoderLayer& layer, const float* normed, float* work, float* x);

    const Model& model_;
    Compute& compute_;
    std::int64_t frames_;
    std::int64_t state_;
};

} // namespace speech
