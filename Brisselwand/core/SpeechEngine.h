#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// What a load hands the engine: where the model lives and where tokenizer files may be kept.
struct SpeechEngineConfig {
    QString modelFolder;     // the model's variant folder
    QString tokenizerFolder; // the model store's base folder
};

// How one recognition decodes (the transcription service passes its fixed values).
struct DecodeSettings {
    std::optional<QString> language; // a language code; none: the engine detects it
    float temperature = 0.0f;
    float temperatureIncrement = 0.0f; // added per fallback
    int temperatureFallbackCount = 0;
    int sampleLength = 0; // tokens per window at most
    int topK = 0;
    bool suppressBlank = false;
    float compressionRatioThreshold = 0.0f;
    float logProbThreshold = 0.0f;
    float firstTokenLogProbThreshold = 0.0f;
    float noSpeechThreshold = 0.0f;

    bool operator==(const DecodeSettings&) const = default;
};

// One recognised stretch of audio: its words as plain text.
struct RecognitionResult {
    QString text;
};

// An opened speech-recognition model. Samples are 32-bit floats, one channel, 16 kHz.
// One instance is used from one thread at a time; destroying it frees the model's memory.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // The spoken language's code, usable as DecodeSettings::language.
    virtual QString identifyLanguage(std::span<const float> samples) = 0;

    virtual std::vector<RecognitionResult> recognize(std::span<const float> samples,
                                                     const DecodeSettings& settings) = 0;
};

// Opens the model a configuration names, loaded and ready to transcribe; throws when it cannot.
// Called off the main thread.
using SpeechEngineOpener =
    std::function<std::unique_ptr<SpeechEngine>(const SpeechEngineConfig& config)>;
