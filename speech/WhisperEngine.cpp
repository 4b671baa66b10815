/*
 * Implements Engine on a model file: computes the log-mel spectrogram, encodes each 30 s window,
 * and decodes it with temperature fallback. The encoded audio is handed to the decoder before any
 * logits are asked for. detectLanguage keeps the samples whose first window it encoded. A
 * following transcribe of identical samples then skips re-encoding that window. Each stage adds
 * its wall time and token counts to timings_.
 */
#include "speech/WhisperEngine.h"

#include "speech/Kernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace speech {

namespace {

// Windows shorter than this many frames (0.1 s) hold nothing worth decoding.
constexpr std::int64_t minimumWindowFrames = 10;

// Zero or negative means automatic. Since hardware_concurrency may report 0, at least one thread
// is used.
int threadCount(const EngineOptions& options) {
    if (options.threads > 0)
        return options.threads;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Adds the time from construction to destruction to a stage's total.
class StageClock {
public:
    // The total grows on scope exit even when the stage throws.
    explicit StageClock(double& total) : total_(total) {}
    ~StageClock() {
        total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    StageClock(const StageClock&) = delete;
    StageClock& operator=(const StageClock&) = delete;

private:
    double& total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

std::unique_ptr<Engine> Engine::open(const std::filesystem::path& modelFile,
                                     EngineOptions options) {
    return std::make_unique<WhisperEngine>(modelFile, options);
}

// The encoder, decoder and window decoder receive model_ and compute_, so they rely on those being
// constructed first.
WhisperEngine::WhisperEngine(const std::filesystem::path& modelFile, EngineOptions options)
    : model_(modelFile)
    , compute_(threadCount(options))
    , encoder_(model_, compute_)
    , decoder_(model_, compute_)
    , windowDecoder_(model_.vocabulary(), decoder_) {}

LogMel WhisperEngine::logMel(std::span<const float> samples) {
    const StageClock clock(timings_.mel);
    return LogMel(samples, model_.melFilters(), model_.hyperParameters().nMels, compute_.pool());
}

std::vector<float> WhisperEngine::encodeWindow(const LogMel& mel, std::int64_t seek) {
    const StageClock clock(timings_.encode);
    // The old audio is released and the cache flag cleared before encoding. If encode throws, the
    // decoder never keeps a previous window, and the cached detection is never reused against it.
    decoder_.releaseAudio();
    holdsDetectedWindow_ = false;
    ++timings_.encodedWindows;
    std::vector<float> encoded = encoder_.encode(mel.window(seek));
    decoder_.setAudio(encoded);
    return encoded;
}

// Resets the decoder and feeds the tokens one at a time. It copies the logits of positions from
// firstReported on: four tokens with firstReported 2 return two vectors.
std::vector<std::vector<float>> WhisperEngine::forcedLogits(std::span<const int> tokens,
                                                            std::size_t firstReported) {
    const StageClock clock(timings_.decode);
    decoder_.reset();
    std::vector<std::vector<float>> reported;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::vector<float>& logits = decoder_.feed(tokens.subspan(i, 1));
        ++timings_.decodedTokens;
        if (i >= firstReported)
            reported.push_back(logits);
    }
    return reported;
}

// Feeds start-of-transcript alone, then keeps only the logits of the language tokens. For a
// 99-language model that is 99 values starting at sot + 1.
std::vector<float> WhisperEngine::languageLogits() {
    const Vocabulary& vocabulary = model_.vocabulary();
    const int sot = vocabulary.startOfTranscript();
    const std::vector<float> logits = forcedLogits(std::span<const int>(&sot, 1), 0).front();
    const auto first = logits.begin() + vocabulary.languageToken(0);
    return {first, first + vocabulary.languageCount()};
}

std::vector<LanguageProbability> WhisperEngine::languageProbabilities() {
    const Vocabulary& vocabulary = model_.vocabulary();
    // English-only models answer without running the decoder.
    if (!vocabulary.multilingual())
        return {{"en", 1.0f}};
    std::vector<float> probabilities = languageLogits();
    kernels::softmax(probabilities.data(), static_cast<std::int64_t>(probabilities.size()));
    std::vector<LanguageProbability> languages;
    for (std::size_t i = 0; i < probabilities.size(); ++i)
        languages.push_back(
            {std::string(vocabulary.languageCode(static_cast<int>(i))), probabilities[i]});
    // A stable sort keeps ties in the order of the code table.
    std::stable_sort(languages.begin(), languages.end(),
                     [](const auto& a, const auto& b) { return a.probability > b.probability; });
    return languages;
}

std::vector<LanguageProbability> WhisperEngine::detectLanguage(std::span<const float> samples) {
    encodeWindow(logMel(samples), 0);
    // A copy is kept so that transcribe can recognise the same samples.
    detectedSamples_.assign(samples.begin(), samples.end());
    holdsDetectedWindow_ = true;
    return languageProbabilities();
}

std::vector<std::optional<WindowDecoding>>
WhisperEngine::decodeWindows(std::span<const float> samples, const DecodeOptions& options) {
    const Vocabulary& vocabulary = model_.vocabulary();
    std::optional<int> language;
    // An unknown code throws before any audio work is done.
    if (options.language) {
        language = vocabulary.languageIndex(*options.language);
        if (!language)
            throw std::invalid_argument("unknown language code \"" + *options.language + "\"");
    }
    std::mt19937_64 random(options.seed);
    const LogMel mel = logMel(samples);
    std::vector<std::optional<WindowDecoding>> windows;
    // A window starts every windowFrames frames while more than 10 frames remain past seek. With
    // 15 audio frames, the window at 0 is decoded; with 10 or fewer, none is.
    for (std::int64_t seek = 0; seek + minimumWindowFrames < mel.audioFrames();
         seek += LogMel::windowFrames) {
        // Only the first window can be reused, and only when the samples match those passed to
        // detectLanguage exactly.
        const bool encoded =
            seek == 0 && holdsDetectedWindow_ && std::ranges::equal(samples, detectedSamples_);
        if (!encoded)
            encodeWindow(mel, seek);
        // Without a requested language, detection runs once on the first window. The result then
        // holds for every later window.
        if (!language)
            language = vocabulary.languageIndex(languageProbabilities().front().code);
        const std::vector<int> prompt = vocabulary.taskPrompt(language);
        const StageClock clock(timings_.decode);
        // Every attempt's tokens: the time covers the rejected attempts too.
        const std::int64_t fed = decoder_.fedTokens();
        // The random generator is shared across windows, so each window's sampling continues the
        // seeded sequence.
        windows.push_back(windowDecoder_.decodeWithFallback(prompt, options, random));
        // This counts the tokens of every attempt, rejected fallbacks included.
        timings_.decodedTokens += decoder_.fedTokens() - fed;
    }
    return windows;
}

std::vector<RecognitionResult> WhisperEngine::transcribe(std::span<const float> samples,
                                                         const DecodeOptions& options) {
    std::vector<RecognitionResult> results;
    // Windows that yielded no decoding, or only empty text, are dropped, so results can be fewer
    // than windows.
    for (const auto& window : decodeWindows(samples, options))
        if (window && !window->text.empty())
            results.push_back({window->text});
    return results;
}

} // namespace speech
