#pragma once

#include "core/SpeechEngine.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Owns the one speech engine of the process and the id of the model loaded into it. Every use of
// the engine goes through here: its operations are awaited on the main thread and run their
// steps on a serial executor of its own, off the main thread, which alone touches the engine.
//
// While a load waits for the engine to open, the executor serves other operations: a
// transcription then fails with TranscriptionError::Kind::modelNotReady, and of two loads the one
// that finishes last decides which model is loaded. Every load releases the loaded engine first.
class TranscriptionService {
public:
    static TranscriptionService& shared();

    explicit TranscriptionService(SpeechEngineOpener opener);
    ~TranscriptionService();
    TranscriptionService(const TranscriptionService&) = delete;
    TranscriptionService& operator=(const TranscriptionService&) = delete;

    // Which engine the following loads open (the Whisper engine for the shared service).
    void setEngineOpener(SpeechEngineOpener opener);

    // Loads a ready catalogue model unless it is the one loaded. Throws
    // TranscriptionError (modelNotReady) for an unknown or not ready model, or the engine's error.
    QCoro::Task<> ensureLoaded(QString modelId);

    // Releases the loaded model, then opens the one in the folder. On failure nothing is loaded.
    QCoro::Task<> load(QString modelId, QString modelFolder, QString tokenizerFolder);

    // The text of 16 kHz mono samples. Throws TranscriptionError (modelNotReady, emptyResult)
    // or the engine's error.
    QCoro::Task<QString> transcribe(std::vector<float> samples, std::optional<QString> language);

    // The spoken language's code. Throws TranscriptionError (modelNotReady) or the engine's error.
    QCoro::Task<QString> detectLanguage(std::vector<float> samples);

    // Releases the loaded model, if any. Never fails.
    QCoro::Task<> unload();

    QCoro::Task<std::optional<QString>> loadedModelId();

    // The fixed decoding settings of every transcription.
    static DecodeSettings decodeSettings(std::optional<QString> language);

private:
    class Executor;

    SpeechEngineOpener m_opener;
    std::unique_ptr<Executor> m_executor;
};
