#pragma once

#include "core/SpeechEngine.h"

#include <QString>
#include <memory>

namespace speech {
class Engine;
}

// The speech engine served by our Whisper library: a variant folder holds "ggml-<variant>.bin".
class WhisperSpeechEngine final : public SpeechEngine {
public:
    // Opens and checks the model file of the configuration's variant folder. Throws
    // speech::ModelFormatError for a damaged file, std::system_error when it cannot be read.
    static std::unique_ptr<SpeechEngine> open(const SpeechEngineConfig& config);

    // Throws like open() when the file is not a model the engine can open.
    static void checkModelFile(const QString& file);

    // The model file inside a variant folder.
    static QString modelFile(const QString& variantFolder);

    // Whether every model of the catalogue transcribes in the language (DecodeSettings::language).
    static bool knowsLanguage(const QString& code);

    explicit WhisperSpeechEngine(std::unique_ptr<speech::Engine> engine);
    ~WhisperSpeechEngine() override;

    QString identifyLanguage(std::span<const float> samples) override;
    std::vector<RecognitionResult> recognize(std::span<const float> samples,
                                             const DecodeSettings& settings) override;

private:
    std::unique_ptr<speech::Engine> m_engine;
};
