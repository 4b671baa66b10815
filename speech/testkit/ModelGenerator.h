#pragma once

// Generates Whisper model files in the ggml format: any shape, any tensor type, deterministic
// random weights from a seed, the real mel filter bank. Optionally the decoder spells a chosen
// phrase whatever the audio, so that tests of the whole application can assert exact text.

#include "speech/testkit/ModelShape.h"
#include "speech/testkit/TensorType.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace speech::testkit {

struct GeneratorOptions {
    ModelShape shape = ModelShape::compact();
    // The type of every matrix (attention, MLP, token embedding). The convolution kernels are
    // f16 unless this is f32; vectors and positional embeddings are always f32.
    TensorType type = TensorType::F16;
    std::uint64_t seed = 1;
    // The text the decoder spells: with the standard task prompt (language given or detected,
    // which then comes out English) the greedy decoding yields exactly this, then eot.
    std::optional<std::string> phrase;
};

// Writes the model to `file` (created or replaced only once complete). Throws
// std::invalid_argument for options that make no valid model and std::system_error when the
// file cannot be written.
void generateModel(const GeneratorOptions& options, const std::filesystem::path& file);

// A small model (ModelShape::compact() unless told otherwise) that transcribes any audio as
// `phrase`.
void writePhraseModel(const std::filesystem::path& file, std::string_view phrase,
                      TensorType type = TensorType::F16,
                      const ModelShape& shape = ModelShape::compact());

} // namespace speech::testkit
