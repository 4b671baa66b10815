#pragma once

#include "core/ModelDefinition.h"
#include "core/ModelStatus.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class AppSettings;
class ModelFetcher;

namespace platform {
class PreferencesStore;
}

// Knows, for every catalogue model, whether it is in the local model store and usable. Lives on
// the main thread. Making it does the store's housekeeping: the one-time move of an earlier
// version's models, the completeness check of every model and the repair of the selection.
//
// Store layout below `baseURL`: models/<modelRepositoryId>/<engineVariant>/ggml-<variant>.bin,
// plus an empty completeness marker in each complete variant folder.
class ModelManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(ModelStatuses statuses READ statuses WRITE setStatuses NOTIFY statusesChanged)

public:
    static constexpr const char completenessMarker[] = ".brisselwand-complete";

    // `baseFolder` is the store; `legacyRoot` the earlier version's download folder. Creates the
    // store folder, then migrates, refreshes the statuses and repairs the selection.
    ModelManager(AppSettings& settings, platform::PreferencesStore& preferences, QString baseFolder,
                 QString legacyRoot);

    // The application's model store, $XDG_DATA_HOME/Brisselwand/Models, made on first use.
    static ModelManager& shared();

    ModelStatuses statuses() const { return m_statuses; }
    // Notifies only when the map differs from the current one.
    void setStatuses(const ModelStatuses& statuses);
    // The model's status; `notDownloaded` for an id without an entry.
    ModelStatus status(const QString& id) const;

    QString baseURL() const { return m_baseURL; }
    // Where the model's files live.
    QString variantFolder(const ModelDefinition& model) const;
    // The model file's name inside its variant folder.
    static QString modelFileName(const ModelDefinition& model);

    // True when the variant folder holds the marker, or else the model file (the marker is then
    // written, so the answer stays true).
    bool isComplete(const ModelDefinition& model) const;
    // Recomputes every catalogue model's status from the disk; running downloads and
    // preparations are left alone, and a failure stays until the files are complete.
    void refreshStatuses();
    // When the selected model is neither usable nor on its way, selects the first ready one.
    void repairSelection();
    // Moves the earlier version's model folders into the store, once per installation.
    void migrateLegacyModels();

    // Starts (or restarts) the download of a catalogue model, or marks it failed when the disk
    // has too little room; returns at once. Progress, the first load of the fresh model and the
    // outcome arrive as the model's status. A later download resumes what an earlier one left.
    void download(const QString& id);
    // Stops the model's download; a model complete on disk becomes ready again.
    void cancelDownload(const QString& id);
    // Marks the model not downloaded and removes its folder in the background, releasing it from
    // the transcription service first when it is the loaded model.
    void deleteModel(const QString& id);

    // Space the store takes on disk, in MB of 1,000,000 bytes; 0 when it cannot be read.
    double diskUsageMB() const;
    // Free space on the store's volume, in MB; 0 when the volume gives no figure.
    double freeSpaceMB() const;

signals:
    void statusesChanged();
    // The model's folder is gone from the disk (or could not be removed) after deleteModel.
    void modelDeleted(const QString& id);

private:
    // Every update the manager makes itself notifies, even when the status stays the same.
    void setStatus(const QString& id, const ModelStatus& status);

    // A download reports only while its generation is the model's current one: a cancelled or
    // replaced download can no longer change the status.
    bool isCurrent(const QString& id, qint64 generation) const;
    // `earlier` is the model's previous fetcher, which the new fetch waits for.
    QCoro::Task<> downloadTask(ModelDefinition model, qint64 generation,
                               std::shared_ptr<ModelFetcher> fetcher,
                               std::shared_ptr<ModelFetcher> earlier);
    // Takes the engine's progress from any thread and applies it on the main thread.
    void reportProgress(const ModelDefinition& model, qint64 generation, double fraction);
    void failDownload(const ModelDefinition& model, qint64 generation,
                      const DownloadFailure& failure);
    QCoro::Task<> deleteTask(QString id, QString folder);

    AppSettings& m_settings;
    platform::PreferencesStore& m_preferences;
    QString m_baseURL;
    QString m_legacyRoot;
    ModelStatuses m_statuses;
    QHash<QString, std::shared_ptr<ModelFetcher>> m_downloadTasks;
    // The model's most recent fetcher, also once cancelled, while its task still holds it.
    QHash<QString, std::weak_ptr<ModelFetcher>> m_latestFetchers;
    QHash<QString, qint64> m_generations;
    QHash<QString, double> m_lastFractions;
};
