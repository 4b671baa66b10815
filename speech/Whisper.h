#pragma once

// The public face of the Whisper engine: open a ggml model file, identify the spoken language,
// transcribe 16 kHz mono float samples. One Engine is used from one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

// A model file that is truncated, malformed or hostile. The message says what is wrong.
class ModelFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EngineOptions {
    int threads = 0; // 0: every core of the machine
};

// How one recognition decodes (the application passes fixed values; the defaults match them).
struct DecodeOptions {
    std::optional<std::string> language; // a language code such as "en"; none: detect once
    float temperature = 0.0f;
    float temperatureIncrement = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224; // tokens sampled per 30 s window at most
    int topK = 5;
    bool suppressBlank = false;
    float compressionRatioThreshold = 2.4f;
    float logProbThreshold = -1.0f;
    float firstTokenLogProbThreshold = -1.5f;
    float noSpeechThreshold = 0.6f;
    std::uint64_t seed = 0; // for sampling above temperature 0
};

// One recognised 30 s window: its text (plain words, never special tokens).
struct RecognitionResult {
    std::string text;
};

// The language codes every multilingual model has a token for, so DecodeOptions::language takes
// them whichever model is open; models with the larger vocabulary add "yue".
std::span<const std::string_view> sharedLanguageCodes();

struct LanguageProbability {
    std::string code;
    float probability = 0.0f;
};

class Engine {
public:
    // Reads the whole file into memory of its own and checks it; the engine does not depend on
    // the file afterwards. Throws ModelFormatError for a bad file and std::system_error when it
    // cannot be opened or read.
    static std::unique_ptr<Engine> open(const std::filesystem::path& modelFile,
                                        EngineOptions options = {});
    virtual ~Engine() = default;

    // Every language the model knows, most probable first (decided on the first 30 s window).
    virtual std::vector<LanguageProbability> detectLanguage(std::span<const float> samples) = 0;

    // One result per 30 s window that produced text.
    virtual std::vector<RecognitionResult> transcribe(std::span<const float> samples,
                                                      const DecodeOptions& options) = 0;
};

} // namespace speech
