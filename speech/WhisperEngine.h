#pragma once

// The engine behind speech::Engine, with the lower-level steps the command-line tool and the
// tests reach for: the log-mel, one window's encoding, teacher-forced logits.

#include "speech/Compute.h"
#include "speech/Decoder.h"
#include "speech/Encoder.h"
#include "speech/LogMel.h"
#include "speech/Model.h"
#include "speech/Whisper.h"
#include "speech/WindowDecoder.h"

#include <memory>

namespace speech {

// Wall-clock time spent in each stage since the engine was opened, in seconds.
struct StageTimings {
    double mel = 0.0;
    double encode = 0.0;
    double decode = 0.0;
    std::int64_t encodedWindows = 0;
    std::int64_t decodedTokens = 0; // fed to the decoder, prompts and rejected attempts included
};

class WhisperEngine final : public Engine {
public:
    WhisperEngine(const std::filesystem::path& modelFile, EngineOptions options);

    std::vector<LanguageProbability> detectLanguage(std::span<const float> samples) override;
    std::vector<RecognitionResult> transcribe(std::span<const float> samples,
                                              const DecodeOptions& options) override;

    // Every window's decoding, silent windows included (as std::nullopt).
    std::vector<std::optional<WindowDecoding>> decodeWindows(std::span<const float> samples,
                                                             const DecodeOptions& options);

    const Model& model() const { return model_; }
    // The decoder, for timing single steps after encodeWindow.
    Decoder& decoder() { return decoder_; }
    const StageTimings& timings() const { return timings_; }

    LogMel logMel(std::span<const float> samples);
    // Encodes the window starting at frame `seek` and gives it to the decoder; returns the
    // encoder output [1500][state].
    std::vector<float> encodeWindow(const LogMel& mel, std::int64_t seek);
    // After encodeWindow: feeds tokens one at a time from position 0 and returns the raw
    // logits after each of them, from the `firstReported`-th token on.
    std::vector<std::vector<float>> forcedLogits(std::span<const int> tokens,
                                                 std::size_t firstReported);
    // After encodeWindow: the raw logits of the language tokens after start-of-transcript.
    std::vector<float> languageLogits();

private:
    std::vector<LanguageProbability> languageProbabilities();

    Model model_;
    Compute compute_;
    Encoder encoder_;
    Decoder decoder_;
    WindowDecoder windowDecoder_;
    StageTimings timings_;
    // The recording whose first window the decoder holds after language detection: the
    // transcription that usually follows reuses that encoding.
    std::vector<float> detectedSamples_;
    bool holdsDetectedWindow_ = false;
};

} // namespace speech
