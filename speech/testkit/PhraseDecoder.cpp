#include "speech/testkit/PhraseDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

namespace speech::testkit {
namespace {

// The logit the due token reaches; every unused token sits at 0, so its probability is about
// 1 - nVocab * exp(-targetLogit).
constexpr double targetLogit = 25.0;
// How much stronger the position's pointer is than the input token's own embedding (which
// lifts the input token's logit to about targetLogit / pointerGain).
constexpr double pointerGain = 4.0;

} // namespace

PhraseDecoder::PhraseDecoder(const ModelShape& shape, const Vocabulary& vocabulary) {
    const auto& special = vocabulary.special();
    if (shape.multilingual()) {
        targets_ = {special.language(0), special.transcribe, special.noTimestamps};
    } else {
        targets_ = {special.noTimestamps};
    }
    const auto& phrase = vocabulary.phraseTokens();
    if (static_cast<int>(phrase.size()) >= maxSampledTokens) {
        throw std::invalid_argument("the phrase has " + std::to_string(phrase.size()) +
                                    " tokens; at most " + std::to_string(maxSampledTokens - 1) +
                                    " fit in one window");
    }
    targets_.insert(targets_.end(), phrase.begin(), phrase.end());
    targets_.push_back(special.endOfText);
    if (static_cast<int>(targets_.size()) > shape.nTextCtx) {
        throw std::invalid_argument("the phrase does not fit the text context of " +
                                    std::to_string(shape.nTextCtx) + " positions");
    }

    hadamardSize_ = std::bit_floor(static_cast<unsigned>(shape.nTextState));
    for (const int token : targets_) {
        directions_.try_emplace(token, static_cast<unsigned>(directions_.size()) + 1);
    }
    // Row 0 of the Hadamard matrix is constant, so it is never used.
    if (directions_.size() >= hadamardSize_) {
        throw std::invalid_argument("the phrase needs " + std::to_string(directions_.size()) +
                                    " distinct tokens; a text state of " +
                                    std::to_string(shape.nTextState) + " holds at most " +
                                    std::to_string(hadamardSize_ - 1));
    }

    // With x = scale * (h_input + pointerGain * h_next), LayerNorm(x) . scale * h_next is
    // scale * pointerGain * sqrt(H * state) / sqrt(1 + pointerGain^2).
    const double spread = std::sqrt(static_cast<double>(hadamardSize_) * shape.nTextState);
    scale_ = static_cast<float>(targetLogit * std::sqrt(1.0 + pointerGain * pointerGain) /
                                (pointerGain * spread));
}

void PhraseDecoder::direction(int token, float gain, std::span<float> row) const {
    std::fill(row.begin(), row.end(), 0.0f);
    const auto found = directions_.find(token);
    if (found == directions_.end()) {
        return;
    }
    for (unsigned j = 0; j < hadamardSize_ && j < row.size(); ++j) {
        const bool negative = (std::popcount(found->second & j) & 1) != 0;
        row[j] = negative ? -gain : gain;
    }
}

void PhraseDecoder::tokenEmbedding(int token, std::span<float> row) const {
    direction(token, scale_, row);
}

void PhraseDecoder::positionalEmbedding(int position, std::span<float> row) const {
    // Past the phrase every position points at eot, so decoding stops there.
    const auto index = std::min(static_cast<std::size_t>(position), targets_.size() - 1);
    direction(targets_[index], scale_ * static_cast<float>(pointerGain), row);
}

} // namespace speech::testkit
