/*
 * Builds a complete Whisper model file from GeneratorOptions. validate rejects impossible options,
 * then a ModelBuilder writes the header, the mel filter bank, the vocabulary and every encoder and
 * decoder tensor in a fixed order through one ModelFileWriter, and commits the file last. Each
 * tensor's random weights come from a RandomNormal seeded with the options' seed and the tensor's
 * running index, so its values do not depend on how many values earlier tensors drew. With a
 * phrase, a PhraseDecoder supplies the decoder's token and positional embeddings, and the
 * decoder's residual projections are zero.
 */
#include "speech/testkit/ModelGenerator.h"

#include "speech/testkit/MelFilterBank.h"
#include "speech/testkit/ModelFileWriter.h"
#include "speech/testkit/PhraseDecoder.h"
#include "speech/testkit/Vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace speech::testkit {
namespace {

// Standard deviation of every random weight: each draw of next() is multiplied by it, so weights
// fall within about ±0.17.
constexpr float weightDeviation = 0.05f;
// Upper bound on the phrase in bytes, checked by validate before any file is opened.
constexpr std::size_t longestPhrase = 4096;

// xoshiro256** seeded through splitmix64: fast, and the same stream on every machine.
class RandomNormal {
public:
    // Each of the four state words takes the next splitmix64 output, so the same seed always gives
    // the same state and thus the same weights.
    explicit RandomNormal(std::uint64_t seed) {
        for (auto& word : state_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30u)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27u)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31u);
        }
    }

    // Close to a standard normal: the sum of four uniforms, centred and scaled to unit variance.
    float next() {
        // One 64-bit output is split into four 16-bit fields, each a uniform value in [0, 1) after
        // scaling by 1/65536.
        const std::uint64_t bits = step();
        float sum = 0.0f;
        for (unsigned shift = 0; shift < 64; shift += 16) {
            sum += static_cast<float>((bits >> shift) & 0xFFFFu);
        }
        constexpr float unit = 1.0f / 65536.0f;
        constexpr float toUnitVariance = 1.7320508f; // sqrt(12 / 4)
        // The sum has mean 2 and variance 4/12, so subtracting 2 and multiplying by sqrt(3) gives
        // mean 0 and variance 1; the result stays within about ±3.46, as all-zero bits give (0 -
        // 2) * 1.732.
        return (sum * unit - 2.0f) * toUnitVariance;
    }

private:
    // k must be 1..63, because k = 0 would shift by 64, which is undefined; the callers pass only
    // 7 and 45.
    static std::uint64_t rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t step() {
        // The output is taken from state_[1] before the state advances.
        const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17u;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotate(state_[3], 45);
        return result;
    }

    std::array<std::uint64_t, 4> state_{};
};

RowSource constant(float value) {
    return [value](std::size_t, std::span<float> row) { std::fill(row.begin(), row.end(), value); };
}

// Whisper's sinusoidal position code: sines of geometric timescales, then the cosines.
RowSource sinusoids() {
    // position is the row index, since the rows of a {state, nCtx} tensor are the positions; the
    // first half of the row holds sines and the second half cosines of the same angles.
    return [](std::size_t position, std::span<float> row) {
        const std::size_t half = row.size() / 2;
        // Timescales fall geometrically from 1 at i = 0 to 1/10000 at i = half - 1; for a state of
        // 64, half is 32 and each step divides by exp(ln(10000) / 31), about 1.35.
        const double increment = std::log(10000.0) / static_cast<double>(half - 1);
        for (std::size_t i = 0; i < half; ++i) {
            const double angle =
                static_cast<double>(position) * std::exp(-increment * static_cast<double>(i));
            row[i] = static_cast<float>(std::sin(angle));
            row[half + i] = static_cast<float>(std::cos(angle));
        }
    };
}

class ModelBuilder {
public:
    // Members are built in declaration order, so vocabulary_ exists before the PhraseDecoder reads
    // it, and the writer is already open when the body runs; a throw from the PhraseDecoder leaves
    // the file uncommitted.
    ModelBuilder(const GeneratorOptions& options, const std::filesystem::path& file)
        : options_(options)
        , vocabulary_(options.shape.nVocab, options.phrase.value_or(""))
        , writer_(file) {
        if (options_.phrase) {
            phrase_.emplace(options_.shape, vocabulary_);
        }
    }

    void write() {
        const auto& shape = options_.shape;
        // The order of these calls is the file's layout: header, mel filters, vocabulary, encoder
        // tensors, decoder tensors. commit comes last, so an exception from any step leaves no
        // finished file.
        writer_.header(shape, fileTypeCode(options_.type));
        writer_.melFilters(shape.nMels, slaneyMelFilterBank(shape.nMels));
        writer_.vocabulary(vocabulary_.entries());
        writeEncoder();
        writeDecoder();
        writer_.commit();
    }

private:
    using Shape = std::vector<std::int64_t>;

    // Seeds a fresh generator from the options' seed and the index of the tensor about to be
    // written, so each tensor draws its own stream. The mutable lambda advances that stream across
    // rows, so row values depend on the order in which the writer requests them.
    RowSource gaussian() {
        return [random = RandomNormal(options_.seed * 0x100000001B3ull + tensorIndex_)](
                   std::size_t, std::span<float> row) mutable {
            for (auto& value : row) {
                value = weightDeviation * random.next();
            }
        };
    }

    void tensor(const std::string& name, const Shape& shape, TensorType type,
                const RowSource& rows) {
        writer_.tensor(name, shape, type, rows);
        // The index counts every tensor, constant ones included, so later tensors keep their seeds
        // whether or not a phrase replaces some random tensors.
        ++tensorIndex_;
    }

    void vector(const std::string& name, std::int64_t size, float value) {
        tensor(name, {size}, TensorType::F32, constant(value));
    }

    // An empty RowSource, from the default or from an unset std::function, falls back to random
    // weights.
    void matrix(const std::string& name, std::int64_t in, std::int64_t out,
                RowSource rows = nullptr) {
        tensor(name, {in, out}, options_.type, rows ? rows : gaussian());
    }

    void layerNorm(const std::string& name, std::int64_t size) {
        vector(name + ".weight", size, 1.0f);
        vector(name + ".bias", size, 0.0f);
    }

    // A projection whose output is added to the residual stream: zero in a phrase decoder.
    void residualProjection(const std::string& name, std::int64_t in, std::int64_t out,
                            bool decoder) {
        // Zero weights and a zero bias make the projection add nothing, so a phrase decoder's
        // residual stream carries only its embeddings; encoder projections stay random.
        const bool silent = decoder && phrase_.has_value();
        matrix(name + ".weight", in, out, silent ? constant(0.0f) : nullptr);
        vector(name + ".bias", out, 0.0f);
    }

    void attention(const std::string& name, std::int64_t state, bool decoder) {
        // Query and value carry a bias and key does not, so each attention writes three weights,
        // two biases, then the output projection.
        for (const char* projection : {"query", "key", "value"}) {
            matrix(name + "." + projection + ".weight", state, state);
            if (std::string_view(projection) != "key") {
                vector(name + "." + projection + ".bias", state, 0.0f);
            }
        }
        residualProjection(name + ".out", state, state, decoder);
    }

    void block(const std::string& name, std::int64_t state, bool decoder) {
        layerNorm(name + ".attn_ln", state);
        attention(name + ".attn", state, decoder);
        if (decoder) {
            layerNorm(name + ".cross_attn_ln", state);
            attention(name + ".cross_attn", state, decoder);
        }
        layerNorm(name + ".mlp_ln", state);
        // The MLP widens the state fourfold, 64 to 256 for the compact shape, and
        // residualProjection brings it back.
        matrix(name + ".mlp.0.weight", state, 4 * state);
        vector(name + ".mlp.0.bias", 4 * state, 0.0f);
        residualProjection(name + ".mlp.2", 4 * state, state, decoder);
    }

    void writeEncoder() {
        const auto& shape = options_.shape;
        const std::int64_t state = shape.nAudioState;
        // Convolution kernels are never quantized: they are f32 only when the matrices are f32,
        // otherwise f16.
        const auto kernelType =
            options_.type == TensorType::F32 ? TensorType::F32 : TensorType::F16;
        // Rows are the nAudioCtx positions, each holding state values from sinusoids().
        tensor("encoder.positional_embedding", {state, shape.nAudioCtx}, TensorType::F32,
               sinusoids());
        // Kernel width 3 runs fastest, then input channels, then output channels.
        tensor("encoder.conv1.weight", {3, shape.nMels, state}, kernelType, gaussian());
        tensor("encoder.conv1.bias", {1, state}, TensorType::F32, constant(0.0f));
        tensor("encoder.conv2.weight", {3, state, state}, kernelType, gaussian());
        tensor("encoder.conv2.bias", {1, state}, TensorType::F32, constant(0.0f));
        for (int layer = 0; layer < shape.nAudioLayer; ++layer) {
            block("encoder.blocks." + std::to_string(layer), state, false);
        }
        layerNorm("encoder.ln_post", state);
    }

    void writeDecoder() {
        const auto& shape = options_.shape;
        const std::int64_t state = shape.nTextState;
        // Without a phrase both embeddings are random; tokens stays empty so that matrix() draws
        // it.
        RowSource positions = gaussian();
        RowSource tokens;
        if (phrase_) {
            // The lambdas capture this, and phrase_ lives as long as the builder, which outlives
            // the tensor calls that invoke them. Here the row index is the position; in the token
            // embedding, whose rows are the nVocab tokens, it is the token id.
            positions = [this](std::size_t row, std::span<float> values) {
                phrase_->positionalEmbedding(static_cast<int>(row), values);
            };
            tokens = [this](std::size_t row, std::span<float> values) {
                phrase_->tokenEmbedding(static_cast<int>(row), values);
            };
        }
        tensor("decoder.positional_embedding", {state, shape.nTextCtx}, TensorType::F32, positions);
        matrix("decoder.token_embedding.weight", state, shape.nVocab, tokens);
        for (int layer = 0; layer < shape.nTextLayer; ++layer) {
            block("decoder.blocks." + std::to_string(layer), state, true);
        }
        layerNorm("decoder.ln", state);
    }

    const GeneratorOptions& options_;
    Vocabulary vocabulary_;
    std::optional<PhraseDecoder> phrase_;
    ModelFileWriter writer_;
    std::uint64_t tensorIndex_ = 0;
};

void validate(const GeneratorOptions& options) {
    options.shape.validate();
    // Every matrix row is nAudioState or 4 * nAudioState long, and the text state equals it. A
    // state divisible by the block size therefore keeps each row whole: 64 passes q4_0's blocks of
    // 32, while 48 throws.
    const auto step = static_cast<int>(blockValues(options.type));
    if (options.shape.nAudioState % step != 0) {
        throw std::invalid_argument("a state of " + std::to_string(options.shape.nAudioState) +
                                    " does not divide into the " +
                                    std::string(tensorTypeName(options.type)) + " blocks of " +
                                    std::to_string(step));
    }
    if (options.phrase && options.phrase->size() > longestPhrase) {
        throw std::invalid_argument("the phrase is longer than " + std::to_string(longestPhrase) +
                                    " bytes");
    }
}

} // namespace

void generateModel(const GeneratorOptions& options, const std::filesystem::path& file) {
    validate(options);
    // The builder is a temporary, so its writer is destroyed right after write(), committed or
    // not.
    ModelBuilder(options, file).write();
}

void writePhraseModel(const std::filesystem::path& file, std::string_view phrase, TensorType type,
                      const ModelShape& shape) {
    // The seed is fixed at 1, so every call with the same arguments produces the same weights.
    generateModel({.shape = shape, .type = type, .seed = 1, .phrase = std::string(phrase)}, file);
}

} // namespace speech::testkit
