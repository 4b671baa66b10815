/*
 * Keeps a status per catalogue model and drives its download, preparation and deletion.
 * Construction creates the store folder, moves models from the older location once, derives
 * statuses from the disk and repairs the selection, in that order. download runs a ModelFetcher
 * inside a coroutine; a per-model generation number, raised by each new download and each cancel,
 * lets a stale coroutine or a queued progress update see that it no longer owns the status. A
 * marker file written after a successful load lets isComplete treat a folder as ready later.
 */
#include "core/ModelManager.h"

#include "core/AppSettings.h"
#include "core/ModelFetcher.h"
#include "core/TranscriptionService.h"
#include "core/WhisperSpeechEngine.h"
#include "platform/PreferencesStore.h"
#include "platform/StandardFolders.h"
#include "platform/SystemResources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace {

// Decimal megabytes, matching ModelDefinition::sizeMB, so disk figures and catalogue sizes compare
// directly.
constexpr double bytesPerMB = 1'000'000.0;
// A download needs this many times the model's size free: room for the file and some to spare.
constexpr double downloadSpaceFactor = 1.4;

// Anything at the path counts, a file or a folder, also a symbolic link that leads nowhere.
bool existsAt(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, hence the isSymLink test.
    return info.exists() || info.isSymLink();
}

} // namespace

ModelManager::ModelManager(AppSettings& settings, platform::PreferencesStore& preferences,
                           QString baseFolder, QString legacyRoot)
    : m_settings(settings)
    , m_preferences(preferences)
    , m_baseURL(std::move(baseFolder))
    , m_legacyRoot(std::move(legacyRoot)) {
    QDir().mkpath(m_baseURL);
    migrateLegacyModels();
    refreshStatuses();
    repairSelection();
}

ModelManager& ModelManager::shared() {
    static ModelManager manager(
        AppSettings::shared(), platform::PreferencesStore::standard(),
        platform::applicationSupportFolder() + QStringLiteral("/Brisselwand/Models"),
        platform::documentsFolder() + QStringLiteral("/huggingface/models"));
    return manager;
}

void ModelManager::setStatuses(const ModelStatuses& statuses) {
    // Emits only on a real change, whereas setStatus emits on every call.
    if (m_statuses != statuses) {
        m_statuses = statuses;
        emit statusesChanged();
    }
}

void ModelManager::setStatus(const QString& id, const ModelStatus& status) {
    m_statuses.insert(id, status);
    emit statusesChanged();
}

ModelStatus ModelManager::status(const QString& id) const {
    return m_statuses.value(id);
}

QString ModelManager::variantFolder(const ModelDefinition& model) const {
    // For the small model this is <base>/models/ggerganov/whisper.cpp/small.
    return m_baseURL + QStringLiteral("/models/") + QLatin1String(modelRepositoryId) +
           QLatin1Char('/') + model.engineVariant;
}

QString ModelManager::modelFileName(const ModelDefinition& model) {
    return QStringLiteral("ggml-") + model.engineVariant + QStringLiteral(".bin");
}

bool ModelManager::isComplete(const ModelDefinition& model) const {
    const QDir folder(variantFolder(model));
    const QString marker = folder.filePath(QLatin1String(completenessMarker));
    if (existsAt(marker)) {
        return true;
    }
    // Without the marker, a present model file counts as complete and the marker is written so the
    // next call answers at once.
    if (!existsAt(folder.filePath(modelFileName(model)))) {
        return false;
    }
    // The open's result is ignored; if the marker cannot be made, the model file is just looked
    // for again next time.
    QFile(marker).open(QIODevice::WriteOnly);
    return true;
}

void ModelManager::refreshStatuses() {
    for (const ModelDefinition& model : ModelDefinition::all()) {
        const ModelStatus current = status(model.id);
        // A running download or preparation owns the status; only its task changes it.
        if (current.is(ModelStatus::Case::downloading) ||
            current.is(ModelStatus::Case::preparing)) {
            continue;
        }
        if (isComplete(model)) {
            setStatus(model.id, ModelStatus::ready());
        } else if (!current.is(ModelStatus::Case::failed)) {
            setStatus(model.id, ModelStatus::notDownloaded());
        }
    }
}

void ModelManager::repairSelection() {
    const ModelStatus selected = status(m_settings.selectedModelId());
    // A selection that is ready or under way stays; otherwise the first ready model in catalogue
    // order is chosen, and with none ready nothing changes.
    if (selected.is(ModelStatus::Case::downloading) || selected.is(ModelStatus::Case::preparing) ||
        selected.is(ModelStatus::Case::ready)) {
        return;
    }
    for (const ModelDefinition& model : ModelDefinition::all()) {
        if (status(model.id).is(ModelStatus::Case::ready)) {
            m_settings.setSelectedModelId(model.id);
            return;
        }
    }
}

void ModelManager::migrateLegacyModels() {
    const QString migratedKey = QStringLiteral("modelsMigrated");
    if (!m_settings.hasLegacyInstall() || m_preferences.boolean(migratedKey)) {
        return;
    }
    // Marked before anything moves: a migration that stops half-way is never retried.
    m_preferences.set(migratedKey, true);
    if (!existsAt(m_legacyRoot)) {
        return;
    }
    // Two repository folders move: the model repository's and one named openai.
    for (const QString& name : {QString::fromLatin1(modelRepositoryId), QStringLiteral("openai")}) {
        const QDir source(m_legacyRoot + QLatin1Char('/') + name);
        if (!source.exists() || !source.isReadable()) {
            continue;
        }
        const QDir target(m_baseURL + QStringLiteral("/models/") + name);
        QDir().mkpath(target.path());
        const QStringList entries = source.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& entry : entries) {
            // Hidden entries are skipped and existing targets never replaced, so what the new
            // store already has wins.
            if (entry.startsWith(QLatin1Char('.')) || existsAt(target.filePath(entry))) {
                continue;
            }
            // The result is ignored: an entry that cannot be renamed, as across volumes, stays in
            // the legacy folder.
            QDir().rename(source.filePath(entry), target.filePath(entry));
        }
    }
}

double ModelManager::diskUsageMB() const {
    if (!QFileInfo(m_baseURL).isDir()) {
        return 0;
    }
    std::int64_t total = 0;
    QDirIterator it(m_baseURL,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Files and links count, folders themselves do not, and each by allocated size; links are
        // counted, not followed.
        if (!it.fileInfo().isDir() || it.fileInfo().isSymLink()) {
            total += platform::allocatedBytes(path).value_or(0);
        }
    }
    return static_cast<double>(total) / bytesPerMB;
}

double ModelManager::freeSpaceMB() const {
    // An unknown free space gives 0, which download lets through.
    return static_cast<double>(platform::availableBytes(m_baseURL).value_or(0)) / bytesPerMB;
}

void ModelManager::download(const QString& id) {
    const std::optional<ModelDefinition> model = ModelDefinition::find(id);
    if (!model) {
        return;
    }
    const double free = freeSpaceMB();
    const double needed = model->sizeMB * downloadSpaceFactor;
    // For example Small needs 488 × 1.4 = 683.2 MB, so 500 MB free fails with noSpace; 0 free
    // means unknown and does not block.
    if (free > 0 && free < needed) {
        setStatus(id, ModelStatus::failed(DownloadFailure::noSpace(needed, free)));
        return;
    }
    // A running download of this id is cancelled before its generation is replaced.
    if (const auto running = m_downloadTasks.value(id)) {
        running->cancel();
    }
    // An id without a generation starts from 0, so its first download gets generation 1.
    const qint64 generation = m_generations.value(id) + 1;
    m_generations.insert(id, generation);
    setStatus(id, ModelStatus::downloading({0, model->sizeMB}));
    // Deleted later: the last owner may let go inside one of the fetcher's own signals.
    const std::shared_ptr<ModelFetcher> fetcher(
        new ModelFetcher(QLatin1String(modelRepositoryId), modelFileName(*model),
                         variantFolder(*model), &WhisperSpeechEngine::checkModelFile),
        [](ModelFetcher* stale) { stale->deleteLater(); });
    m_downloadTasks.insert(id, fetcher);
    // A replaced fetch may still be checking the finished file; the new one waits for it.
    std::shared_ptr<ModelFetcher> earlier = m_latestFetchers.value(id).lock();
    m_latestFetchers.insert(id, fetcher);
    downloadTask(*model, generation, fetcher, std::move(earlier));
}

bool ModelManager::isCurrent(const QString& id, qint64 generation) const {
    const auto current = m_generations.constFind(id);
    return current != m_generations.constEnd() && *current == generation;
}

QCoro::Task<> ModelManager::downloadTask(ModelDefinition model, qint64 generation,
                                         std::shared_ptr<ModelFetcher> fetcher,
                                         std::shared_ptr<ModelFetcher> earlier) {
    // The manager may be gone when the coroutine resumes; each resume tests self before touching
    // members.
    const QPointer<ModelManager> self(this);
    m_lastFractions.insert(model.id, 0);
    try {
        auto fetching = fetcher->fetch(
            [self, model, generation](double fraction) {
                if (self) {
                    self->reportProgress(model, generation, fraction);
                }
            },
            std::move(earlier));
        co_await fetching;
        // A cancelled or superseded fetch ends quietly: the canceller or the newer download owns
        // the status.
        if (!self || fetcher->isCancelled() || !isCurrent(model.id, generation)) {
            co_return;
        }
        setStatus(model.id, ModelStatus::preparing());
        const QString folder = variantFolder(model);
        auto loading = TranscriptionService::shared().load(model.id, folder, m_baseURL);
        co_await loading;
        if (!self || !isCurrent(model.id, generation)) {
            co_return;
        }
        // Written only after the load succeeds, so isComplete treats the folder as ready from then
        // on.
        QFile(QDir(folder).filePath(QLatin1String(completenessMarker))).open(QIODevice::WriteOnly);
        setStatus(model.id, ModelStatus::ready());
        m_downloadTasks.remove(model.id);
    } catch (const ModelFetchCancelled&) {
        // Whoever cancelled has set the status.
    } catch (const ModelFetchError& error) {
        if (self) {
            failDownload(model, generation,
                         error.kind() == ModelFetchError::Kind::network
                             ? DownloadFailure::network(m_lastFractions.value(model.id))
                             : DownloadFailure::other(error.description()));
        }
    } catch (const std::exception& error) {
        if (self) {
            failDownload(model, generation,
                         DownloadFailure::other(QString::fromUtf8(error.what())));
        }
    }
}

void ModelManager::reportProgress(const ModelDefinition& model, qint64 generation,
                                  double fraction) {
    const double clamped = std::max(std::min(fraction, 1.0), 0.0);
    // Queued, so the status changes from the event loop; the generation test there drops updates
    // that arrive after a cancel or a newer download.
    QMetaObject::invokeMethod(
        this,
        [this, model, generation, clamped] {
            if (!isCurrent(model.id, generation)) {
                return;
            }
            m_lastFractions.insert(model.id, clamped);
            setStatus(model.id, ModelStatus::downloading({clamped, model.sizeMB}));
        },
        Qt::QueuedConnection);
}

void ModelManager::failDownload(const ModelDefinition& model, qint64 generation,
                                const DownloadFailure& failure) {
    // A superseded download's error is dropped, so it cannot overwrite the newer attempt's status.
    if (!isCurrent(model.id, generation)) {
        return;
    }
    setStatus(model.id, ModelStatus::failed(failure));
    m_downloadTasks.remove(model.id);
}

void ModelManager::cancelDownload(const QString& id) {
    if (const auto running = m_downloadTasks.take(id)) {
        running->cancel();
    }
    // Raising the generation turns the old coroutine and any queued progress for it stale.
    m_generations.insert(id, m_generations.value(id) + 1);
    setStatus(id, ModelStatus::notDownloaded());
    // A model whose files are complete then shows as ready again instead of notDownloaded.
    refreshStatuses();
}

void ModelManager::deleteModel(const QString& id) {
    const std::optional<ModelDefinition> model = ModelDefinition::find(id);
    if (!model) {
        return;
    }
    // The status changes at once; the files go only after the engine has released the model.
    setStatus(id, ModelStatus::notDownloaded());
    deleteTask(id, variantFolder(*model));
}

QCoro::Task<> ModelManager::deleteTask(QString id, QString folder) {
    TranscriptionService& service = TranscriptionService::shared();
    auto reading = service.loadedModelId();
    const std::optional<QString> loaded = co_await reading;
    if (loaded == id) {
        auto unloading = service.unload();
        co_await unloading;
    }
    QDir(folder).removeRecursively();
    // Emitted whatever removeRecursively returned.
    emit modelDeleted(id);
}
