#pragma once

// A loaded Whisper model: the file's tensors resolved by name, each shape checked against the
// hyper-parameters. Large weights are used where the file was read to; small vectors are copied
// to floats.

#include "speech/ModelFile.h"
#include "speech/Vocabulary.h"

#include <filesystem>
#include <vector>

namespace speech {

struct LayerNorm {
    std::vector<float> weight;
    std::vector<float> bias;
};

// y = W x + b with W stored as `outputs` rows of `inputs` values; bias empty when there is none.
struct Linear {
    const Tensor* weight = nullptr;
    std::vector<float> bias;

    std::int64_t inputs() const { return weight->columns(); }
    std::int64_t outputs() const { return weight->rows(); }
};

struct Attention {
    Linear query;
    Linear key; // no bias
    Linear value;
    Linear out;
};

struct EncoderLayer {
    LayerNorm attentionNorm;
    Attention attention;
    LayerNorm mlpNorm;
    Linear mlpUp;
    Linear mlpDown;
};

struct DecoderLayer {
    LayerNorm attentionNorm;
    Attention attention;
    LayerNorm crossNorm;
    Attention cross;
    LayerNorm mlpNorm;
    Linear mlpUp;
    Linear mlpDown;
};

// A convolution with kernel width 3: weight [outChannels][inChannels][3], bias.
struct Convolution {
    const Tensor* weight = nullptr;
    std::vector<float> bias;
};

class Model {
public:
    // Throws ModelFormatError for a malformed file, std::system_error when it cannot be read.
    explicit Model(const std::filesystem::path& path);

    const HyperParameters& hyperParameters() const { return file_.hyperParameters(); }
    const Vocabulary& vocabulary() const { return vocabulary_; }
    const std::vector<float>& melFilters() const { return file_.melFilters(); }
    std::size_t fileSize() const { return file_.fileSize(); }

    Convolution conv1;
    Convolution conv2;
    std::vector<float> audioPositions; // [nAudioCtx][state]
    std::vector<EncoderLayer> encoderLayers;
    LayerNorm encoderNorm;

    const Tensor* tokenEmbedding = nullptr; // [nVocab][state]
    std::vector<float> textPositions;       // [nTextCtx][state]
    std::vector<DecoderLayer> decoderLayers;
    LayerNorm decoderNorm;

private:
    ModelFile file_;
    Vocabulary vocabulary_;
};

} // namespace speech
