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
    , logitProjection_{model.tokenEmbedding, {}} {
    const std::size_t layers = model.decoderLayers.size();
    const auto cache = static_cast<std::size_t>(context_ * state_);
    selfKeys_.assign(layers, std::vector<std::uint16_t>(cache));
    selfValues_.assign(layers, std::vector<std::uint16_t>(cache));
    crossKeys_.resize(layers);
    crossValues_.resize(layers);
    logits_.resize(static_cast<std::size_t>(model.hyperParameters().nVocab));
}

void Decoder::setAudio(const std::vector<float>& encoded) {
    const auto size = static_cast<std::size_t>(audioFrames_ * state_);
    std::vector<float> projected(size);
    const auto store = [&](const Linear& projection, std::vector<std::uint16_t>& half) {
        compute_.linear(projection, encoded.data(), audioFrames_, projected.data());
        half.resize(size);
        storeHalves(projected.data(), audioFrames_, half, 0);
    };
    for (std::size_t l = 0; l < model_.decoderLayers.size(); ++l) {
        store(model_.decoderLayers[l].cross.key, crossKeys_[l]);
        store(model_.decoderLayers[l].cross.value, crossValues_[l]);
    }
    position_ = 0;
}

void Decoder::releaseAudio() {
    for (auto* caches : {&crossKeys_, &crossValues_})
        for (std::vector<std::uint16_t>& cache : *caches)
            cache = {};
}

const std::vector<float>& Decoder::feed(std::span<const int> tokens) {
    const auto count = static_cast<std::int64_t>(tokens.size());
    const int nVocab = model_.hyperParameters().nVocab;
    if (count == 0)
        throw std::invalid_argument("no tokens to decode");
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
        if (token < 0 || token >= nVocab)
            throw std::invalid_argument("token id " + std::to_string(token) + " is out of range");
        float* row = x_.data() + i * state_;
        kernels::dequantizeRow(model_.tokenEmbedding->type, model_.tokenEmbedding->row(token), row,
                               state_);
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
        compute_.linear(layer.mlpUp, normed_.data(), count, hidden_.data());
        compute_.gelu(hidden_.data(), 4 * count * state_);
        compute_.linear(layer.mlpDown, hidden_.data(), count, projected_.data());
        addTo(projected_);
    }
    position_ += count;

    const float* last = x_.data() + (count - 1) * state_;
    compute_.layerNorm(model_.decoderNorm, last, 1, state_, normed_.data());
    compute_.linear(logitProjection_, normed_.data(), 1, logits_.data());
    return logits_;
}

void Decoder::selfAttention(std::size_t l, std::int64_t count) {
    const Attention& attention = model_.decoderLayers[l].attention;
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
    storeHalves(kv_.data(), count, selfKeys_[l], position_);
    storeHalves(v_.data(), count, selfValues_[l], position_);
    const std::int64_t first = position_;
    attend(selfKeys_[l].data(), selfValues_[l].data(), count,
           [first](std::int64_t i) { return first + i + 1; });
    compute_.linear(attention.out, attended_.data(), count, projected_.data());
}

void Decoder::storeHalves(const float* rows, std::int64_t count, std::vector<std::uint16_t>& cache,
                          std::int64_t first) {
    compute_.pool().parallelFor(count, 16, [&](std::int64_t begin, std::int64_t end) {
        kernels::bestKernels().toHalf(
            rows + begin * state_, cache.data() + (first + begin) * state_, (end - begin) * state_);
    });
}

void Decoder::crossAttention(std::size_t l, std::int64_t count) {
    const Attention& cross = model_.decoderLayers[l].cross;
    compute_.linear(cross.query, normed_.data(), count, q_.data());
    const std::int64_t frames = audioFrames_;
    attend(crossKeys_[l].data(), crossValues_[l].data(), count,
           [frames](std::int64_t) { return frames; });
    compute_.linear(cross.out, attended_.data(), count, projected_.data());
}

template <typename Visible>
void Decoder::attend(const std::uint16_t* keys, const std::uint16_t* values, std::int64_t count,
                     Visible visible) {
    const std::int64_t headSize = state_ / heads_;
    const auto scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(headSize)));
    const kernels::KernelSet& k = kernels::bestKernels();
    compute_.pool().parallelFor(count * heads_, 1, [&](std::int64_t begin, std::int64_t end) {
        thread_local std::vector<float> scores;
        thread_local std::vector<float> query;
        query.resize(static_cast<std::size_t>(headSize));
        for (std::int64_t item = begin; item < end; ++item) {
            const std::int64_t i = item / heads_;
            const std::int64_t offset = (item % heads_) * headSize;
            const std::int64_t n = visible(i);
            scores.resize(static_cast<std::size_t>(n));
            // The scale goes on the query so that the scores come out scaled.
            for (std::int64_t c = 0; c < headSize; ++c)
                query[static_cast<std::size_t>(c)] =
                    q_[static_cast<std::size_t>(i * state_ + offset + c)] * scale;
            k.dotRowsHalf(query.data(), keys + offset, state_, n, headSize, scores.data());
            k.softmax(scores.data(), n);
            float* out = attended_.data() + i * state_ + offset;
            std::fill(out, out + headSize, 0.0f);
            k.axpyRowsHalf(scores.data(), values + offset, state_, n, headSize, out);
        }
    });
}

} // namespace speech
