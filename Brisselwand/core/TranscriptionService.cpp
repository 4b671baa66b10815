/*
 * Implements the service as coroutines that post each step to a worker thread and await its future
 * on the calling thread. Only steps on the steps thread read or write the engine and the loaded
 * id, so they need no lock. A load is three steps: clear on steps, open on opening, then store on
 * steps. Between them the steps thread serves other queued work.
 */
#include "core/TranscriptionService.h"

#include "core/ModelManager.h"
#include "core/TranscriptionError.h"
#include "core/WhisperSpeechEngine.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QThread>
#include <exception>
#include <type_traits>

namespace {

// A thread that runs posted work one piece at a time, in order.
class WorkerThread {
public:
    // The context object is moved to the thread before it starts, so queued calls on it run in
    // that thread's event loop.
    explicit WorkerThread(const QString& name) {
        m_thread.setObjectName(name);
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }

    ~WorkerThread() {
        m_thread.quit();
        m_thread.wait();
    }

    // The future's type is what the work returns; void work gives QFuture<void>.
    template <typename Work> auto run(Work work) -> QFuture<std::invoke_result_t<Work&>> {
        using Result = std::invoke_result_t<Work&>;
        // The promise is shared so that the posted lambda can hold it while the caller keeps only
        // the future.
        auto promise = std::make_shared<QPromise<Result>>();
        auto future = promise->future();
        promise->start();
        // A queued call runs on m_context's thread in posting order, even when posted from that
        // thread.
        QMetaObject::invokeMethod(
            &m_context,
            [promise, work = std::move(work)]() mutable {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        work();
                    } else {
                        promise->addResult(work());
                    }
                } catch (...) {
                    // The exception is stored in the future and rethrown where its result is
                    // awaited.
                    promise->setException(std::current_exception());
                }
                // Runs after success and after an exception alike, so an awaiting coroutine is
                // always resumed.
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }

private:
    QThread m_thread;
    QObject m_context;
};

} // namespace

// The service's state and the two threads around it: every step that reads or writes the state
// runs on `steps`; opening a model runs on `opening`, so the steps stay free meanwhile.
class TranscriptionService::Executor {
public:
    std::shared_ptr<SpeechEngine> engine;
    std::optional<QString> loadedModelId;

    // Declared last: the threads stop before the state they touch goes.
    WorkerThread opening{QStringLiteral("Model opening")};
    WorkerThread steps{QStringLiteral("Transcription")};

    void clear() {
        engine.reset();
        loadedModelId.reset();
    }

    // Every engine step calls this. A step that lands while a load has cleared the engine
    // therefore fails with modelNotReady.
    void requireEngine() const {
        if (!engine) {
            throw TranscriptionError(TranscriptionError::Kind::modelNotReady);
        }
    }
};

TranscriptionService& TranscriptionService::shared() {
    static TranscriptionService service(&WhisperSpeechEngine::open);
    return service;
}

TranscriptionService::TranscriptionService(SpeechEngineOpener opener)
    : m_opener(std::move(opener))
    , m_executor(std::make_unique<Executor>()) {}

TranscriptionService::~TranscriptionService() = default;

// Each load copies the opener when it posts the open, so a change affects only later loads.
void TranscriptionService::setEngineOpener(SpeechEngineOpener opener) {
    m_opener = std::move(opener);
}

QCoro::Task<> TranscriptionService::ensureLoaded(QString modelId) {
    Executor& executor = *m_executor;
    const QFuture<bool> loaded = executor.steps.run(
        [&executor, modelId] { return executor.engine && executor.loadedModelId == modelId; });
    if (co_await loaded) {
        co_return;
    }
    const ModelManager& manager = ModelManager::shared();
    const std::optional<ModelDefinition> model = ModelDefinition::find(modelId);
    // The status comes from the model manager on the calling thread, not from the steps thread.
    if (!model || !manager.status(modelId).is(ModelStatus::Case::ready)) {
        throw TranscriptionError(TranscriptionError::Kind::modelNotReady);
    }
    auto loading = load(modelId, manager.variantFolder(*model), manager.baseURL());
    co_await loading;
}

QCoro::Task<> TranscriptionService::load(QString modelId, QString modelFolder,
                                         QString tokenizerFolder) {
    Executor& executor = *m_executor;
    // (Each future is a named local: g++ 12 destroys temporaries inside co_await twice.)
    const QFuture<void> cleared = executor.steps.run([&executor] { executor.clear(); });
    co_await cleared;
    const QFuture<std::shared_ptr<SpeechEngine>> opening = executor.opening.run(
        [opener = m_opener, config = SpeechEngineConfig{modelFolder, tokenizerFolder}] {
            // An exception from the opener reaches the co_await below, and the store step is then
            // never posted.
            return std::shared_ptr<SpeechEngine>(opener(config));
        });
    std::shared_ptr<SpeechEngine> opened = co_await opening;
    // With two loads in flight, the store step that runs last decides the loaded model.
    const QFuture<void> stored = executor.steps.run(
        [&executor, opened = std::move(opened), modelId = std::move(modelId)]() mutable {
            executor.engine = std::move(opened);
            executor.loadedModelId = std::move(modelId);
        });
    co_await stored;
}

QCoro::Task<QString> TranscriptionService::transcribe(std::vector<float> samples,
                                                      std::optional<QString> language) {
    Executor& executor = *m_executor;
    const QFuture<QString> transcription = executor.steps.run(
        [&executor, samples = std::move(samples), settings = decodeSettings(std::move(language))] {
            executor.requireEngine();
            QStringList texts;
            for (const auto& result : executor.engine->recognize(samples, settings)) {
                texts.append(result.text);
            }
            // Results are joined with single spaces and trimmed: " Hello" and "world " give "Hello
            // world". A result that is only whitespace counts as empty below.
            QString text = texts.join(QLatin1Char(' ')).trimmed();
            if (text.isEmpty()) {
                throw TranscriptionError(TranscriptionError::Kind::emptyResult);
            }
            return text;
        });
    co_return co_await transcription;
}

QCoro::Task<QString> TranscriptionService::detectLanguage(std::vector<float> samples) {
    Executor& executor = *m_executor;
    const QFuture<QString> language = executor.steps.run([&executor, samples = std::move(samples)] {
        executor.requireEngine();
        return executor.engine->identifyLanguage(samples);
    });
    co_return co_await language;
}

QCoro::Task<> TranscriptionService::unload() {
    Executor& executor = *m_executor;
    // Clearing with nothing loaded is harmless, so this step cannot throw.
    const QFuture<void> cleared = executor.steps.run([&executor] { executor.clear(); });
    co_await cleared;
}

QCoro::Task<std::optional<QString>> TranscriptionService::loadedModelId() {
    Executor& executor = *m_executor;
    // The id is copied on the steps thread, so the caller never reads the live field.
    const QFuture<std::optional<QString>> id =
        executor.steps.run([&executor] { return executor.loadedModelId; });
    co_return co_await id;
}

DecodeSettings TranscriptionService::decodeSettings(std::optional<QString> language) {
    DecodeSettings settings;
    settings.language = std::move(language);
    settings.temperature = 0.0f;
    // As the fields describe it, five fallbacks of 0.2 each raise the temperature from 0.0 to at
    // most 1.0.
    settings.temperatureIncrement = 0.2f;
    settings.temperatureFallbackCount = 5;
    settings.sampleLength = 224;
    settings.topK = 5;
    settings.suppressBlank = false;
    settings.compressionRatioThreshold = 2.4f;
    settings.logProbThreshold = -1.0f;
    settings.firstTokenLogProbThreshold = -1.5f;
    settings.noSpeechThreshold = 0.6f;
    return settings;
}
