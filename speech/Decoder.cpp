/*
 * Runs the text decoder. Token embeddings plus absolute position rows pass through each layer:
 * self-attention, cross-attention over the audio and an MLP, each applied to a layer-normed copy
 * and added back into x_. The last row is then normed and projected onto the token embedding to
 * give logits. Keys and values live as half-precision caches laid out head by head. setAudio fills
 * the cross caches once per window, and feed writes the self caches at position_ onward. Scratch
 * buffers are resized on every feed to the number of tokens fed.
 */
#include "speech/Decoder.h"

#include "speech/Kernels.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace speech {

Decoder::Decoder(const Model& model, Compute& compute)
    : model_(model)
    , compute_(compute)
    , state_(model.hyperParameters().nTextState)
    , heads_(model.hyperParameters().nTextHead)
    , context_(model.hyperParameters().nTextCtx)
    , audioFrames_(model.hyperParameters().nAudioCtx)
    , logitProjection_{model.tokenEmbedding, {}}
    , attention_(heads_, state_ / heads_) {
    const std::size_t layers = model.decoderLayers.size();
    // Each self cache holds context_ * state_ halves, which is heads_ rows of context_ * headSize.
    // The cross caches stay empty until setAudio runs.
    const auto cache = static_cast<std::size_t>(context_ * state_);
    selfKeys_.assign(layers, std::vector<std::uint16_t>(cache));
    selfValues_.assign(layers, std::vector<std::uint16_t>(cache));
    crossKeys_.resize(layers);
    crossValues_.resize(layers);
    logits_.resize(static_cast<std::size_t>(model.hyperParameters().nVocab));
}

// Projects the encoded frames through every layer's cross key and value and stores them as halves
// from row 0. capacity equals audioFrames_, so each head holds every frame. position_ is reset so
// decoding starts over.
void Decoder::setAudio(const std::vector<float>& encoded) {
    const auto size = static_cast<std::size_t>(audioFrames_ * state_);
    std::vector<float> projected(size);
    const auto store = [&](const Linear& projection, std::vector<std::uint16_t>& half) {
        compute_.linear(projection, encoded.data(), audioFrames_, projected.data());
        half.resize(size);
        storeHalves(projected.data(), audioFrames_, half, audioFrames_, 0);
    };
    for (std::size_t l = 0; l < model_.decoderLayers.size(); ++l) {
        store(model_.decoderLayers[l].cross.key, crossKeys_[l]);
        store(model_.decoderLayers[l].cross.value, crossValues_[l]);
    }
    position_ = 0;
}

void Decoder::releaseAudio() {
    // Assigning an empty vector releases each buffer, which clear() would keep allocated.
    for (auto* caches : {&crossKeys_, &crossValues_})
        for (std::vector<std::uint16_t>& cache : *caches)
            cache = {};
}

const std::vector<float>& Decoder::feed(std::span<const int> tokens) {
    const auto count = static_cast<std::int64_t>(tokens.size());
    const int nVocab = model_.hyperParameters().nVocab;
    if (count == 0)
        throw std::invalid_argument("no tokens to decode");
    // This check comes before any cache write, so a full context throws with the state unchanged.
    // With context_ 100, position_ 95 and 6 tokens, 101 > 100 throws.
    if (position_ + count > context_)
        throw std::invalid_argument("the decoder context holds only " + std::to_string(context_) +
                                    " tokens");
    const auto size = static_cast<std::size_t>(count * state_);
    x_.resize(size);
    normed_.resize(size);
    q_.resize(size);
    kv_.resize(size);
    v_.resize(size);
    attended_.resize(size);
    projected_.resize(size);
    hidden_.resize(4 * size);
    for (std::int64_t i = 0; i < count; ++i) {
        const int token = tokens[static_cast<std::size_t>(i)];
        // A bad id throws before any layer runs, so position_ and the caches keep their old
        // contents.
        if (token < 0 || token >= nVocab)
            throw std::invalid_argument("token id " + std::to_string(token) + " is out of range");
        float* row = x_.data() + i * state_;
        kernels::dequantizeRow(model_.tokenEmbedding->type, model_.tokenEmbedding->row(token), row,
                               state_);
        // Position rows are indexed by absolute position, so continuing a sequence keeps adding
        // the right rows.
        const float* position = model_.textPositions.data() + (position_ + i) * state_;
        for (std::int64_t c = 0; c < state_; ++c)
            row[c] += position[c];
    }

    const auto addTo = [&](const std::vector<float>& delta) {
        for (std::size_t i = 0; i < size; ++i)
            x_[i] += delta[i];
    };
    for (std::size_t l = 0; l < model_.decoderLayers.size(); ++l) {
        const DecoderLayer& layer = model_.decoderLayers[l];
        compute_.layerNorm(layer.attentionNorm, x_.data(), count, state_, normed_.data());
        selfAttention(l, count);
        addTo(projected_);

        compute_.layerNorm(layer.crossNorm, x_.data(), count, state_, normed_.data());
        crossAttention(l, count);
        addTo(projected_);

        compute_.layerNorm(layer.mlpNorm, x_.data(), count, state_, normed_.data());
        // A single row fuses mlpUp with GELU in one parallel loop. Several rows use a separate
        // linear followed by GELU over the 4 * state_ hidden width.
        if (count == 1) {
            const Compute::Product up{&layer.mlpUp, hidden_.data(), true};
            compute_.linearsOfRow(std::span(&up, 1), normed_.data());
        } else {
            compute_.linear(layer.mlpUp, normed_.data(), count, hidden_.data());
            compute_.gelu(hidden_.data(), 4 * count * state_);
        }
        compute_.linear(layer.mlpDown, hidden_.data(), count, projected_.data());
        addTo(projected_);
    }
    // position_ moves forward only after every layer has written its cache rows at the old
    // positions.
    position_ += count;
    fedTokens_ += count;

    // Logits come only from the last row. The earlier rows still shaped it through the self
    // caches.
    const float* last = x_.data() + (count - 1) * state_;
    compute_.layerNorm(model_.decoderNorm, last, 1, state_, normed_.data());
    compute_.linear(logitProjection_, normed_.data(), 1, logits_.data());
    return logits_;
}

void Decoder::selfAttention(std::size_t l, std::int64_t count) {
    const Attention& attention = model_.decoderLayers[l].attention;
    // A single row computes its three projections in one parallel loop instead of three.
    if (count == 1) {
        const Compute::Product products[] = {{&attention.query, q_.data()},
                                             {&attention.key, kv_.data()},
                                             {&attention.value, v_.data()}};
        compute_.linearsOfRow(products, normed_.data());
    } else {
        compute_.linear(attention.query, normed_.data(), count, q_.data());
        compute_.linear(attention.key, normed_.data(), count, kv_.data());
        compute_.linear(attention.value, normed_.data(), count, v_.data());
    }
    // The new rows position_ to position_ + count - 1 are cached before attention so each query
    // also sees its own key. With first = position_ + 1 and causal set, query i sees rows [0,
    // position_ + 1 + i). With position_ 5 and 3 tokens, query 0 sees rows 0 to 5 and query 2 sees
    // rows 0 to 7.
    storeHalves(kv_.data(), count, selfKeys_[l], context_, position_);
    storeHalves(v_.data(), count, selfValues_[l], context_, position_);
    attention_(compute_.pool(), {selfKeys_[l].data(), selfValues_[l].data(), context_}, q_.data(),
               count, {position_ + 1, true}, attended_.data());
    compute_.linear(attention.out, attended_.data(), count, projected_.data());
}

void Decoder::storeHalves(const float* rows, std::int64_t count, std::vector<std::uint16_t>& cache,
                          std::int64_t capacity, std::int64_t first) {
    const std::int64_t headSize = state_ / heads_;
    // Tasks take rows, and each row is cut into heads. Head h of row r lands at (h * capacity +
    // first + r) * headSize, so with capacity 100, head 2, first 10 and r 1 it starts at 211 *
    // headSize.
    compute_.pool().parallelFor(count, 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t head = 0; head < heads_; ++head)
            for (std::int64_t r = begin; r < end; ++r)
                kernels::bestKernels().toHalf(
                    rows + r * state_ + head * headSize,
                    cache.data() + (head * capacity + first + r) * headSize, headSize);
    });
}

void Decoder::crossAttention(std::size_t l, std::int64_t count) {
    const Attention& cross = model_.decoderLayers[l].cross;
    // Cross keys and values are already cached, so only the query is computed. Attention is
    // non-causal, and every query sees all audioFrames_ rows.
    compute_.linear(cross.query, normed_.data(), count, q_.data());
    attention_(compute_.pool(), {crossKeys_[l].data(), crossValues_[l].data(), audioFrames_},
               q_.data(), count, {audioFrames_, false}, attended_.data());
    compute_.linear(cross.out, attended_.data(), count, projected_.data());
}

} // namespace speech
