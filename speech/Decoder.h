#pragma once

#include "speech/CachedAttention.h"
#include "speech/Compute.h"
#include "speech/Model.h"

#include <cstdint>
#include <span>
#include <vector>

namespace speech {

// The text decoder with its key/value caches. Cross-attention keys and values are computed once
// per window (setAudio); self-attention keys and values accumulate as tokens are fed.
class Decoder {
public:
    Decoder(const Model& model, Compute& compute);

    // encoded: [1500][state], the encoder's output for the window being decoded.
    void setAudio(const std::vector<float>& encoded);
    // Frees the cross-attention keys and values, so that the next window's encoding does not
    // share memory with them.
    void releaseAudio();
    // Forgets the fed tokens (position 0 again), keeping the audio.
    void reset() { position_ = 0; }
    std::int64_t position() const { return position_; }
    std::int64_t capacity() const { return context_; }
    // Tokens fed since construction, over every attempt and window.
    std::int64_t fedTokens() const { return fedTokens_; }

    // Feeds tokens at the next positions and returns the raw logits [nVocab] after the last.
    // Throws std::invalid_argument for an unknown token id or a full context.
    const std::vector<float>& feed(std::span<const int> tokens);

private:
    void selfAttention(std::size_t layer, std::int64_t count);
    void crossAttention(std::size_t layer, std::int64_t count);
    // Converts rows of floats [count][state] into a cache of `capacity` rows per head, from
    // row `first` on.
    void storeHalves(const float* rows, std::int64_t count, std::vector<std::uint16_t>& cache,
                     std::int64_t capacity, std::int64_t first);

    const Model& model_;
    Compute& compute_;
    std::int64_t state_;
    std::int64_t heads_;
    std::int64_t context_;
    std::int64_t audioFrames_;
    std::int64_t position_ = 0;
    std::int64_t fedTokens_ = 0;
    // [layer][head][context][headSize] and [layer][head][1500][headSize], in half precision:
    // decoding reads all of them for every token, each head's rows in one run.
    std::vector<std::vector<std::uint16_t>> selfKeys_, selfValues_;
    std::vector<std::vector<std::uint16_t>> crossKeys_, crossValues_;
    std::vector<float> x_, normed_, q_, kv_, v_, attended_, projected_, hidden_, logits_;
    Linear logitProjection_;
    CachedAttention attention_;
};

} // namespace speech
