/*
 * Encodes one log-mel window. Two three-tap convolutions with GELU come first, the second with
 * stride 2 halving the frames, then audio position rows are added. Each layer applies
 * self-attention and an MLP to a layer-normed copy and adds the result back into x, and a final
 * norm runs in place. Each convolution builds a column matrix of input taps and multiplies it by
 * the weights with multiplyTransposed.
 */
#include "speech/Encoder.h"

#include "speech/Kernels.h"
#include "speech/LogMel.h"

#include <cblas.h>
#include <cmath>

namespace speech {

Encoder::Encoder(const Model& model, Compute& compute)
    : model_(model)
    , compute_(compute)
    , frames_(model.hyperParameters().nAudioCtx)
    , state_(model.hyperParameters().nAudioState) {}

// Row t of columns holds input channel c at frame t * stride + k - 1 in position c * 3 + k, with
// zeros outside the input. At stride 2, t = 0 reads frames -1, 0 and 1, so the first tap is zero.
// channelMajor reads the input as [channel][frame], otherwise as [frame][channel]. The output is
// [outFrames][outChannels].
void Encoder::convolve(const Convolution& conv, const float* input, std::int64_t inChannels,
                       std::int64_t inFrames, bool channelMajor, int stride,
                       std::int64_t outChannels, float* output) {
    // Integer division, so stride 1 keeps the frame count.
    const std::int64_t outFrames = inFrames / stride;
    const std::int64_t width = inChannels * 3;
    std::vector<float> columns(static_cast<std::size_t>(outFrames * width));
    compute_.pool().parallelFor(outFrames, 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t t = begin; t < end; ++t) {
            float* row = columns.data() + t * width;
            for (std::int64_t c = 0; c < inChannels; ++c)
                for (int k = 0; k < 3; ++k) {
                    const std::int64_t source = t * stride + k - 1;
                    const bool inside = source >= 0 && source < inFrames;
                    row[c * 3 + k] = !inside        ? 0.0f
                                     : channelMajor ? input[c * inFrames + source]
                                                    : input[source * inChannels + c];
                }
        }
    });
    // The weights are read as outChannels rows of inChannels * 3 floats, matching the column
    // layout.
    compute_.multiplyTransposed(columns.data(), outFrames, width,
                                compute_.floatWeights(*conv.weight), outChannels, output);
    compute_.pool().parallelFor(outFrames, 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t t = begin; t < end; ++t)
            for (std::int64_t c = 0; c < outChannels; ++c)
                output[t * outChannels + c] += conv.bias[static_cast<std::size_t>(c)];
    });
    compute_.gelu(output, outFrames * outChannels);
}

std::vector<float> Encoder::encode(const std::vector<float>& mel) {
    const HyperParameters& h = model_.hyperParameters();
    const std::int64_t size = frames_ * state_;
    std::vector<float> x(static_cast<std::size_t>(size));
    {
        std::vector<float> first(static_cast<std::size_t>(LogMel::windowFrames * state_));
        convolve(model_.conv1, mel.data(), h.nMels, LogMel::windowFrames, true, 1, state_,
                 first.data());
        convolve(model_.conv2, first.data(), state_, LogMel::windowFrames, false, 2, state_,
                 x.data());
    }
    for (std::int64_t i = 0; i < size; ++i)
        x[static_cast<std::size_t>(i)] += model_.audioPositions[static_cast<std::size_t>(i)];

    std::vector<float> normed(static_cast<std::size_t>(size));
    // Attention's queries, keys, values and output, or the MLP's hidden layer: never both.
    std::vector<float> work(static_cast<std::size_t>(4 * size));
    for (const EncoderLayer& layer : model_.encoderLayers) {
        compute_.layerNorm(layer.attentionNorm, x.data(), frames_, state_, normed.data());
        selfAttention(layer, normed.data(), work.data(), x.data());

        compute_.layerNorm(layer.mlpNorm, x.data(), frames_, state_, normed.data());
        compute_.linear(layer.mlpUp, normed.data(), frames_, work.data());
        compute_.gelu(work.data(), 4 * size);
        // normed doubles as the MLP output buffer before being added into x.
        compute_.linear(layer.mlpDown, work.data(), frames_, normed.data());
        for (std::int64_t i = 0; i < size; ++i)
            x[static_cast<std::size_t>(i)] += normed[static_cast<std::size_t>(i)];
    }
    // layerNorm allows y to be x, so the final norm runs in place.
    compute_.layerNorm(model_.encoderNorm, x.data(), frames_, state_, x.data());
    return x;
}

// q, k, v and attended are the four quarters of work. The output projection is written into q,
// which is no longer needed by then, and then added to x.
void Encoder::selfAttention(const EncoderLayer& layer, const float* normed, float* work, float* x) {
    const std::int64_t size = frames_ * state_;
    float* q = work;
    float* k = work + size;
    float* v = work + 2 * size;
    float* attended = work + 3 * size;
    compute_.linear(layer.attention.query, normed, frames_, q);
    compute_.linear(layer.attention.key, normed, frames_, k);
    compute_.linear(layer.attention.value, normed, frames_, v);
    // Each task covers one head and a block of query rows, so the score matrix never exists
    // whole and all threads share the work whatever the head count.
    const std::int64_t heads = model_.hyperParameters().nAudioHead;
    const std::int64_t headSize = state_ / heads;
    const auto scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(headSize)));
    constexpr std::int64_t blockRows = 64;
    const std::int64_t blocks = (frames_ + blockRows - 1) / blockRows;
    const int n = static_cast<int>(frames_);
    const int ld = static_cast<int>(state_);
    compute_.pool().parallelFor(heads * blocks, 1, [&](std::int64_t begin, std::int64_t end) {
        thread_local std::vector<float> scores;
        // The buffer is sized for a full block even when the last block is shorter.
        scores.resize(static_cast<std::size_t>(blockRows * frames_));
        for (std::int64_t task = begin; task < end; ++task) {
            // Task numbers split into head task / blocks and block task % blocks. With 1500 frames
            // there are 24 blocks, and the last holds 1500 - 23 * 64 = 28 rows.
            const std::int64_t offset = (task / blocks) * headSize;
            const std::int64_t first = (task % blocks) * blockRows;
            const auto rows = static_cast<int>(std::min(blockRows, frames_ - first));
            // Computes scale times Q_h K_h^T for the block. The row stride state_ lets offset
            // select the head's columns without copying.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, n,
                        static_cast<int>(headSize), scale, q + first * state_ + offset, ld,
                        k + offset, ld, 0.0f, scores.data(), n);
            for (int r = 0; r < rows; ++r)
                kernels::softmax(scores.data() + r * frames_, frames_);
            // Multiplies the softmaxed scores by V_h and writes the result into the same head
            // columns of attended.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, static_cast<int>(headSize),
                        n, 1.0f, scores.data(), n, v + offset, ld, 0.0f,
                        attended + first * state_ + offset, ld);
        }
    });
    compute_.linear(layer.attention.out, attended, frames_, q);
    for (std::int64_t i = 0; i < size; ++i)
        x[i] += q[i];
}

} // namespace speech
