/*
 * Builds a Model by looking up every tensor the hyper-parameters imply by name and checking its
 * shape. The large matrices are kept as pointers into the file's tensor map, and biases and norms
 * are dequantized into float vectors. TensorResolver records each name that is asked for. After
 * the encoder and decoder are built, rejectUnused fails on any tensor left over. The pointers stay
 * valid because the map belongs to the file_ member, which lives as long as the Model.
 */
#include "speech/Model.h"

#include "speech/Kernels.h"
#include "speech/Whisper.h"

#include <set>
#include <sstream>

namespace speech {

namespace {

std::string describe(const Tensor& tensor) {
    std::ostringstream text;
    for (int d = 0; d < tensor.dims; ++d)
        text << (d ? " x " : "") << tensor.ne[static_cast<std::size_t>(d)];
    return text.str();
}

// Dequantizes one row at a time into a buffer of rows × columns floats.
std::vector<float> toFloats(const Tensor& tensor) {
    std::vector<float> values(static_cast<std::size_t>(tensor.columns() * tensor.rows()));
    for (std::int64_t r = 0; r < tensor.rows(); ++r)
        kernels::dequantizeRow(tensor.type, tensor.row(r), values.data() + r * tensor.columns(),
                               tensor.columns());
    return values;
}

// Looks tensors up by name with the shape the hyper-parameters ask for, and remembers which
// were used so that unexpected ones can be reported.
class TensorResolver {
public:
    explicit TensorResolver(const ModelFile& file) : file_(file) {}

    // The shape is listed innermost extent first, compared with ne[0] onwards. Remaining
    // dimensions must be 1, so {384} matches 384 × 1 × 1 × 1. A missing name or a mismatch throws
    // ModelFormatError.
    const Tensor& get(const std::string& name, std::initializer_list<std::int64_t> shape) {
        const auto found = file_.tensors().find(name);
        if (found == file_.tensors().end())
            throw ModelFormatError("invalid Whisper model file: tensor " + name + " is missing");
        const Tensor& tensor = found->second;
        bool matches = true;
        std::size_t d = 0;
        for (const std::int64_t extent : shape)
            matches = matches && tensor.ne[d++] == extent;
        for (; d < tensor.ne.size(); ++d)
            matches = matches && tensor.ne[d] == 1;
        if (!matches) {
            // A throwaway tensor carries the expected shape, so that describe can format it in the
            // same way as the real one.
            Tensor expected;
            expected.dims = static_cast<int>(shape.size());
            std::copy(shape.begin(), shape.end(), expected.ne.begin());
            throw ModelFormatError("invalid Whisper model file: tensor " + name + " is " +
                                   describe(tensor) + ", expected " + describe(expected));
        }
        // A name is marked used only after its shape has matched.
        used_.insert(name);
        return tensor;
    }

    std::vector<float> floats(const std::string& name, std::initializer_list<std::int64_t> shape) {
        return toFloats(get(name, shape));
    }

    LayerNorm layerNorm(const std::string& prefix, std::int64_t state) {
        return {floats(prefix + ".weight", {state}), floats(prefix + ".bias", {state})};
    }

    // The shape {inputs, outputs} means each of the outputs rows holds inputs values.
    Linear linear(const std::string& prefix, std::int64_t inputs, std::int64_t outputs,
                  bool hasBias = true) {
        Linear linear{&get(prefix + ".weight", {inputs, outputs}), {}};
        if (hasBias)
            linear.bias = floats(prefix + ".bias", {outputs});
        return linear;
    }

    Attention attention(const std::string& prefix, std::int64_t state) {
        // The key projection is read without a bias, so asking for it would leave the key bias
        // unused and fail rejectUnused.
        return {linear(prefix + ".query", state, state),
                linear(prefix + ".key", state, state, false),
                linear(prefix + ".value", state, state), linear(prefix + ".out", state, state)};
    }

    Convolution convolution(const std::string& prefix, std::int64_t inputs, std::int64_t outputs) {
        // Kernel width is the innermost extent, and the bias is stored as a 1 × outputs tensor.
        return {&get(prefix + ".weight", {3, inputs, outputs}),
                floats(prefix + ".bias", {1, outputs})};
    }

    // Must run after every lookup, because any tensor not yet asked for counts as unexpected.
    void rejectUnused() const {
        for (const auto& [name, tensor] : file_.tensors())
            if (!used_.contains(name))
                throw ModelFormatError("invalid Whisper model file: unexpected tensor " + name);
    }

private:
    const ModelFile& file_;
    std::set<std::string, std::less<>> used_;
};

} // namespace

Model::Model(const std::filesystem::path& path)
    : file_(path)
    , vocabulary_(file_.hyperParameters().nVocab, file_.tokens()) {
    const HyperParameters& h = file_.hyperParameters();
    const std::int64_t state = h.nAudioState;
    TensorResolver tensors(file_);

    // conv1 maps nMels input channels to the state width, and conv2 maps state to state.
    conv1 = tensors.convolution("encoder.conv1", h.nMels, state);
    conv2 = tensors.convolution("encoder.conv2", state, state);
    audioPositions = tensors.floats("encoder.positional_embedding", {state, h.nAudioCtx});
    for (int i = 0; i < h.nAudioLayer; ++i) {
        const std::string prefix = "encoder.blocks." + std::to_string(i);
        // The feed-forward hidden width is four times the state.
        encoderLayers.push_back({tensors.layerNorm(prefix + ".attn_ln", state),
                                 tensors.attention(prefix + ".attn", state),
                                 tensors.layerNorm(prefix + ".mlp_ln", state),
                                 tensors.linear(prefix + ".mlp.0", state, 4 * state),
                                 tensors.linear(prefix + ".mlp.2", 4 * state, state)});
    }
    encoderNorm = tensors.layerNorm("encoder.ln_post", state);

    // The token embedding is kept as a tensor like the other matrices, not copied to floats.
    tokenEmbedding = &tensors.get("decoder.token_embedding.weight", {state, h.nVocab});
    textPositions = tensors.floats("decoder.positional_embedding", {state, h.nTextCtx});
    for (int i = 0; i < h.nTextLayer; ++i) {
        const std::string prefix = "decoder.blocks." + std::to_string(i);
        decoderLayers.push_back({tensors.layerNorm(prefix + ".attn_ln", state),
                                 tensors.attention(prefix + ".attn", state),
                                 tensors.layerNorm(prefix + ".cross_attn_ln", state),
                                 tensors.attention(prefix + ".cross_attn", state),
                                 tensors.layerNorm(prefix + ".mlp_ln", state),
                                 tensors.linear(prefix + ".mlp.0", state, 4 * state),
                                 tensors.linear(prefix + ".mlp.2", 4 * state, state)});
    }
    decoderNorm = tensors.layerNorm("decoder.ln", state);
    tensors.rejectUnused();
}

} // namespace speech
