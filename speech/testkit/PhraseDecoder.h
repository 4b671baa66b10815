#pragma once

// Decoder weights that spell a chosen phrase whatever the audio.
//
// Every decoder block's output projections are zero, so the blocks leave the residual stream as
// it enters: the token embedding of the input plus the positional embedding. The positional
// embedding of each position points along the token embedding of the token due next, and the
// tokens in use get mutually orthogonal embeddings (rows of a Hadamard matrix, which also have
// zero mean, so the final LayerNorm only rescales them). The logits, the residual against the
// token embeddings, then put the next token far above every other one.
//
// The positions follow the task prompt: sot, language, transcribe, notimestamps for a
// multilingual model (English-only: sot, notimestamps), then the phrase, then eot. Position 0
// points at English, so language identification finds English.

#include "speech/testkit/ModelShape.h"
#include "speech/testkit/Vocabulary.h"

#include <map>
#include <span>
#include <vector>

namespace speech::testkit {

class PhraseDecoder {
public:
    // Throws std::invalid_argument when the phrase does not fit the model's shape.
    PhraseDecoder(const ModelShape& shape, const Vocabulary& vocabulary);

    void tokenEmbedding(int token, std::span<float> row) const;
    void positionalEmbedding(int position, std::span<float> row) const;

    // Sampled tokens per window the decoding rules allow, eot included.
    static constexpr int maxSampledTokens = 224;

private:
    void direction(int token, float gain, std::span<float> row) const;

    std::vector<int> targets_;           // the token each position should predict
    std::map<int, unsigned> directions_; // token -> Hadamard row
    unsigned hadamardSize_ = 1;
    float scale_ = 0.0f;
};

} // namespace speech::testkit
