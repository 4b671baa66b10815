#pragma once

// Decodes the tokens of one 30 s window: greedy at temperature 0, top-k sampling above it,
// falling back to higher temperatures when the text looks repetitive or improbable.

#include "speech/Decoder.h"
#include "speech/Vocabulary.h"
#include "speech/Whisper.h"

#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace speech {

struct WindowDecoding {
    std::vector<int> tokens; // sampled text tokens, end-of-text excluded
    std::string text;
    float temperature = 0.0f;
    double averageLogProb = 0.0;
    double firstLogProb = 0.0;
    double compressionRatio = 0.0;
    double noSpeechProb = 0.0;
    bool endedByEot = false;
};

class WindowDecoder {
public:
    WindowDecoder(const Vocabulary& vocabulary, Decoder& decoder);

    // One attempt at the given temperature, from an empty cache.
    WindowDecoding decode(std::span<const int> prompt, float temperature,
                          const DecodeOptions& options, std::mt19937_64& random);

    // Attempts at rising temperatures until one passes the thresholds; none when the window
    // holds no speech.
    std::optional<WindowDecoding> decodeWithFallback(std::span<const int> prompt,
                                                     const DecodeOptions& options,
                                                     std::mt19937_64& random);

private:
    int choose(const std::vector<float>& logits, float temperature, int topK,
               std::mt19937_64& random) const;

    const Vocabulary& vocabulary_;
    Decoder& decoder_;
    std::optional<int> blank_; // the token spelling a single space
};

// Bytes of the text over bytes of its zlib compression: high for repetitive text.
double compressionRatio(const std::string& text);

} // namespace speech
