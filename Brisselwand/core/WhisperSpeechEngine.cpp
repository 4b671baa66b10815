#include "core/WhisperSpeechEngine.h"

#include "speech/Whisper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace {

speech::DecodeOptions decodeOptions(const DecodeSettings& settings) {
    speech::DecodeOptions options;
    if (settings.language) {
        options.language = settings.language->toStdString();
    }
    options.temperature = settings.temperature;
    options.temperatureIncrement = settings.temperatureIncrement;
    options.temperatureFallbackCount = settings.temperatureFallbackCount;
    options.sampleLength = settings.sampleLength;
    options.topK = settings.topK;
    options.suppressBlank = settings.suppressBlank;
    options.compressionRatioThreshold = settings.compressionRatioThreshold;
    options.logProbThreshold = settings.logProbThreshold;
    options.firstTokenLogProbThreshold = settings.firstTokenLogProbThreshold;
    options.noSpeechThreshold = settings.noSpeechThreshold;
    return options;
}

std::unique_ptr<speech::Engine> openFile(const QString& file) {
    return speech::Engine::open(std::filesystem::path(QFile::encodeName(file).toStdString()));
}

// Reads the mapped file once, so the first transcription finds the weights in memory instead of
// waiting for the disk.
void prewarm(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    constexpr qint64 chunkSize = 4 << 20;
    std::vector<char> chunk(chunkSize);
    while (file.read(chunk.data(), chunkSize) > 0) {
    }
}

} // namespace

std::unique_ptr<SpeechEngine> WhisperSpeechEngine::open(const SpeechEngineConfig& config) {
    const QString file = modelFile(config.modelFolder);
    auto engine = std::make_unique<WhisperSpeechEngine>(openFile(file));
    prewarm(file);
    return engine;
}

void WhisperSpeechEngine::checkModelFile(const QString& file) {
    openFile(file);
}

QString WhisperSpeechEngine::modelFile(const QString& variantFolder) {
    const QString folder = QDir::cleanPath(variantFolder);
    return folder + QStringLiteral("/ggml-") + QFileInfo(folder).fileName() +
           QStringLiteral(".bin");
}

bool WhisperSpeechEngine::knowsLanguage(const QString& code) {
    // Compared as they stand: a stored text may be a megabyte long.
    return std::ranges::any_of(speech::sharedLanguageCodes(), [&code](std::string_view known) {
        return code == QLatin1String(known.data(), static_cast<qsizetype>(known.size()));
    });
}

WhisperSpeechEngine::WhisperSpeechEngine(std::unique_ptr<speech::Engine> engine)
    : m_engine(std::move(engine)) {}

WhisperSpeechEngine::~WhisperSpeechEngine() = default;

QString WhisperSpeechEngine::identifyLanguage(std::span<const float> samples) {
    const auto languages = m_engine->detectLanguage(samples);
    if (languages.empty()) {
        throw std::runtime_error("The model cannot identify languages.");
    }
    return QString::fromStdString(languages.front().code);
}

std::vector<RecognitionResult> WhisperSpeechEngine::recognize(std::span<const float> samples,
                                                              const DecodeSettings& settings) {
    std::vector<RecognitionResult> results;
    for (const auto& result : m_engine->transcribe(samples, decodeOptions(settings))) {
        results.push_back({QString::fromStdString(result.text)});
    }
    return results;
}
