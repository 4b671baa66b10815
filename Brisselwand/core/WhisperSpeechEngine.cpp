/*
 * Adapts the speech library's engine to the application's SpeechEngine interface. open() builds
 * the model path from a variant folder with modelFile(), opens it through openFile() and wraps the
 * engine it gets back. checkModelFile() runs the same open only for its exceptions and throws the
 * engine away. recognize() copies DecodeSettings into library options one field at a time and
 * turns each transcribed result's text into a QString. identifyLanguage() keeps only the first
 * language the library reports.
 */
#include "core/WhisperSpeechEngine.h"

#include "speech/Whisper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace {

// Every setting is copied across unchanged; language is set only when the optional holds a value,
// otherwise options.language keeps its default-constructed state.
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

// QFile::encodeName converts the path to the local 8-bit file name encoding, so folder names with
// non-ASCII characters reach std::filesystem in the form the file system expects.
std::unique_ptr<speech::Engine> openFile(const QString& file) {
    return speech::Engine::open(std::filesystem::path(QFile::encodeName(file).toStdString()));
}

} // namespace

std::unique_ptr<SpeechEngine> WhisperSpeechEngine::open(const SpeechEngineConfig& config) {
    return std::make_unique<WhisperSpeechEngine>(openFile(modelFile(config.modelFolder)));
}

void WhisperSpeechEngine::checkModelFile(const QString& file) {
    openFile(file);
}

// Example: "models/base/" cleans to "models/base", whose last component gives
// "models/base/ggml-base.bin". Without cleanPath the trailing slash would make fileName() return
// an empty string.
QString WhisperSpeechEngine::modelFile(const QString& variantFolder) {
    const QString folder = QDir::cleanPath(variantFolder);
    return folder + QStringLiteral("/ggml-") + QFileInfo(folder).fileName() +
           QStringLiteral(".bin");
}

bool WhisperSpeechEngine::knowsLanguage(const QString& code) {
    // Compared as they stand: a stored text may be a megabyte long.
    return std::ranges::any_of(speech::sharedLanguageCodes(), [&code](std::string_view known) {
        // QLatin1String takes an explicit length, so the view need not be null-terminated; the
        // comparison is exact and case-sensitive.
        return code == QLatin1String(known.data(), static_cast<qsizetype>(known.size()));
    });
}

WhisperSpeechEngine::WhisperSpeechEngine(std::unique_ptr<speech::Engine> engine)
    : m_engine(std::move(engine)) {}

WhisperSpeechEngine::~WhisperSpeechEngine() = default;

QString WhisperSpeechEngine::identifyLanguage(std::span<const float> samples) {
    // An empty list is turned into an exception rather than an empty code, so callers never
    // receive a blank language.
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
        // Only each result's text is kept, in the order the library returns the results.
        results.push_back({QString::fromStdString(result.text)});
    }
    return results;
}
