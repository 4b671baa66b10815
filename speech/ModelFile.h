#pragma once

// The ggml Whisper file: header, mel filter bank, vocabulary and tensors, every part checked
// against the hyper-parameters and the file size before anything points into it.

#include "speech/FileContents.h"
#include "speech/TensorType.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

struct HyperParameters {
    std::int32_t nVocab = 0;
    std::int32_t nAudioCtx = 0;
    std::int32_t nAudioState = 0;
    std::int32_t nAudioHead = 0;
    std::int32_t nAudioLayer = 0;
    std::int32_t nTextCtx = 0;
    std::int32_t nTextState = 0;
    std::int32_t nTextHead = 0;
    std::int32_t nTextLayer = 0;
    std::int32_t nMels = 0;
    std::int32_t ftype = 0;
};

// A tensor inside the file's bytes. ne[0] varies fastest; a 2-D weight holds ne[1] rows of ne[0].
struct Tensor {
    TensorType type = TensorType::F32;
    int dims = 0;
    std::array<std::int64_t, 4> ne{1, 1, 1, 1};
    const std::byte* data = nullptr;
    std::size_t bytes = 0;

    std::int64_t columns() const { return ne[0]; }
    std::int64_t rows() const { return ne[1] * ne[2] * ne[3]; }
    const std::byte* row(std::int64_t index) const {
        return data + static_cast<std::size_t>(index) * rowBytes(type, ne[0]);
    }
};

class ModelFile {
public:
    static constexpr std::uint32_t magic = 0x67676d6c;
    static constexpr int fftBins = 201;

    // Throws ModelFormatError for a malformed file, std::system_error when it cannot be read.
    explicit ModelFile(const std::filesystem::path& path);

    const HyperParameters& hyperParameters() const { return hparams_; }
    std::size_t fileSize() const { return file_.bytes().size(); }
    // [nMels][201], row-major.
    const std::vector<float>& melFilters() const { return melFilters_; }
    // Token bytes of the stored vocabulary entries (views into the file's bytes).
    const std::vector<std::string_view>& tokens() const { return tokens_; }
    const std::map<std::string, Tensor, std::less<>>& tensors() const { return tensors_; }

private:
    void readHeader(class FileCursor& cursor);
    void readMelFilters(FileCursor& cursor);
    void readVocabulary(FileCursor& cursor);
    void readTensors(FileCursor& cursor);

    FileContents file_;
    HyperParameters hparams_;
    std::vector<float> melFilters_;
    std::vector<std::string_view> tokens_;
    std::map<std::string, Tensor, std::less<>> tensors_;
};

} // namespace speech
