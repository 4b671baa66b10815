#include "speech/WhisperEngine.h"

#include <stdexcept>

namespace speech {

std::unique_ptr<Engine> Engine::open(const std::filesystem::path& modelFile,
                                     EngineOptions options) {
    return std::make_unique<WhisperEngine>(modelFile, options);
}

WhisperEngine::WhisperEngine(const std::filesystem::path& modelFile, EngineOptions)
    : model_(std::make_unique<Model>(modelFile)) {}

WhisperEngine::~WhisperEngine() = default;

std::vector<LanguageProbability> WhisperEngine::detectLanguage(std::span<const float>) {
    throw std::logic_error("language detection is not available yet");
}

std::vector<RecognitionResult> WhisperEngine::transcribe(std::span<const float>,
                                                         const DecodeOptions&) {
    throw std::logic_error("transcription is not available yet");
}

} // namespace speech
