#pragma once

#include "speech/Model.h"
#include "speech/Whisper.h"

#include <memory>

namespace speech {

class WhisperEngine final : public Engine {
public:
    WhisperEngine(const std::filesystem::path& modelFile, EngineOptions options);
    ~WhisperEngine() override;

    std::vector<LanguageProbability> detectLanguage(std::span<const float> samples) override;
    std::vector<RecognitionResult> transcribe(std::span<const float> samples,
                                              const DecodeOptions& options) override;

    const Model& model() const { return *model_; }

private:
    std::unique_ptr<Model> model_;
};

} // namespace speech
