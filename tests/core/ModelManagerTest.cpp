/*
 * Tests the model manager over a temporary directory that holds the model store, a legacy model
 * folder and the preferences file. launch() writes stored preferences, then rebuilds the
 * preferences store, the settings and the manager in that order, like a fresh start of the
 * application. The tests cover how statuses follow from the files on disk, how refresh keeps
 * running work, how a selection is repaired, the one-time move of legacy models and the measure of
 * disk usage.
 */
#include "core/ModelManager.h"

#include "core/AppSettings.h"
#include "platform/SystemResources.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ModelManagerTest : public testing::Test {
protected:
    QString base() const { return dir.filePath(QStringLiteral("data/Brisselwand/Models")); }
    QString legacy() const { return dir.filePath(QStringLiteral("Documents/huggingface/models")); }
    QString preferencesPath() const { return dir.filePath(QStringLiteral("preferences.json")); }

    static ModelDefinition model(const char* id) {
        return *ModelDefinition::find(QLatin1String(id));
    }

    QString variantFolder(const char* id) const {
        // Variant folders are laid out as models/<repository>/<engine variant> below the store.
        return base() + "/models/" + modelRepositoryId + "/" + model(id).engineVariant;
    }

    static void touch(const QString& path, const QByteArray& contents = {}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    void installModelFile(const char* id) const {
        // A file with the manager's model file name is enough to count as complete, even without
        // the marker.
        touch(variantFolder(id) + "/" + ModelManager::modelFileName(model(id)), "ggml");
    }

    // A launch: settings over the stored preferences, then the manager.
    ModelManager& launch(const QList<QPair<QString, platform::PreferenceValue>>& stored = {}) {
        {
            // The writer lives only in this block, so it is gone before the new store opens the
            // same file.
            platform::PreferencesStore writer(preferencesPath());
            for (const auto& [key, value] : stored) {
                writer.set(key, value);
            }
        }
        // The old manager goes first because it was built over the settings and preferences
        // replaced below.
        manager.reset();
        preferences = std::make_unique<platform::PreferencesStore>(preferencesPath());
        settings = std::make_unique<AppSettings>(
            *preferences, platform::LoginItem(QString(), QString()), [](const QString&) {});
        manager = std::make_unique<ModelManager>(*settings, *preferences, base(), legacy());
        return *manager;
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::PreferencesStore> preferences;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ModelManager> manager;
};

TEST_F(ModelManagerTest, CompletenessComesFromTheMarkerOrTheModelFile) {
    // The small model has only the marker, large-v3 only its model file, one folder is empty and
    // one holds a file of the wrong name.
    touch(variantFolder("small") + "/" + ModelManager::completenessMarker);
    installModelFile("large-v3");
    QDir().mkpath(variantFolder("large-v3-turbo"));
    touch(variantFolder("turbo-compact") + "/ggml-other.bin");

    ModelManager& store = launch();
    EXPECT_TRUE(QDir(store.baseURL()).exists());
    EXPECT_EQ(store.status("small"), ModelStatus::ready());
    EXPECT_EQ(store.status("large-v3"), ModelStatus::ready());
    EXPECT_TRUE(QFile::exists(variantFolder("large-v3") + "/" + ModelManager::completenessMarker))
        << "a complete folder gains the marker";
    EXPECT_EQ(store.status("large-v3-turbo"), ModelStatus::notDownloaded());
    EXPECT_EQ(store.status("turbo-compact"), ModelStatus::notDownloaded());
    // The map holds one status per catalogue model, while an unknown id reads as not downloaded.
    EXPECT_EQ(store.statuses().size(), ModelDefinition::all().size());
    EXPECT_EQ(store.status("tiny"), ModelStatus::notDownloaded());
}

TEST_F(ModelManagerTest, RefreshKeepsRunningWorkAndFailuresUntilTheFilesAreComplete) {
    ModelManager& store = launch();
    ModelStatuses statuses = store.statuses();
    statuses["turbo-compact"] = ModelStatus::downloading({0.3, 574});
    statuses["large-v3-turbo"] = ModelStatus::preparing();
    statuses["large-v3"] = ModelStatus::failed(DownloadFailure::network(0.4));
    statuses["small"] = ModelStatus::failed(DownloadFailure::other(QStringLiteral("broken")));
    store.setStatuses(statuses);
    // Model files arrive for three models, but large-v3 gets none.
    installModelFile("turbo-compact");
    installModelFile("large-v3-turbo");
    installModelFile("small");

    QSignalSpy changed(&store, &ModelManager::statusesChanged);
    store.refreshStatuses();
    // Running downloads and preparations are left alone even when their file is there.
    EXPECT_EQ(store.status("turbo-compact"), ModelStatus::downloading({0.3, 574}));
    EXPECT_EQ(store.status("large-v3-turbo"), ModelStatus::preparing());
    // A failure stays while its model has no complete file, while the small model's failure gives
    // way to ready.
    EXPECT_EQ(store.status("large-v3"), ModelStatus::failed(DownloadFailure::network(0.4)));
    EXPECT_EQ(store.status("small"), ModelStatus::ready());
    EXPECT_GE(changed.count(), 1);

    // A ready model whose folder was removed by hand.
    ASSERT_TRUE(QDir(variantFolder("small")).removeRecursively());
    store.refreshStatuses();
    EXPECT_EQ(store.status("small"), ModelStatus::notDownloaded());

    // The manager's own updates notify even without a change; an equal map from outside does not.
    changed.clear();
    store.refreshStatuses();
    EXPECT_GE(changed.count(), 1);
    changed.clear();
    store.setStatuses(store.statuses());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ModelManagerTest, SelectionRepairPicksTheFirstReadyModel) {
    struct Case {
        const char* selected;
        QList<const char*> installed;
        QString expected;
    };
    // A selection that is not ready becomes the first ready model in catalogue order (large-v3
    // comes before small), stays when none is ready, and is kept when it is ready.
    const QList<Case> cases{
        {"turbo-compact", {"small", "large-v3"}, "large-v3"},
        {"turbo-compact", {}, "turbo-compact"},
        {"unknown", {"small"}, "small"},
        {"small", {"small", "large-v3"}, "small"},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty directory, without files or preferences from the
        // previous one.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (const char* id : c.installed) {
            installModelFile(id);
        }
        launch({{QStringLiteral("selectedModelId"), QString::fromLatin1(c.selected)}});
        EXPECT_EQ(settings->selectedModelId(), c.expected) << c.selected;
        EXPECT_EQ(platform::PreferencesStore(preferencesPath()).string("selectedModelId"),
                  c.expected)
            << "the repair writes the preference";
    }
}

TEST_F(ModelManagerTest, SelectionRepairLeavesADownloadingSelectionAlone) {
    installModelFile("small");
    ModelManager& store = launch({{QStringLiteral("selectedModelId"), QStringLiteral("small")}});
    settings->setSelectedModelId(QStringLiteral("large-v3"));
    ModelStatuses statuses = store.statuses();
    // The selected model is downloading, while small is ready.
    statuses["large-v3"] = ModelStatus::downloading({0.1, 3095});
    store.setStatuses(statuses);
    store.repairSelection();
    // Repair leaves a downloading selection in place rather than switching to the ready model.
    EXPECT_EQ(settings->selectedModelId(), "large-v3");
}

TEST_F(ModelManagerTest, LegacyMigrationRunsOnceForLegacyInstallsOnly) {
    const QList<QPair<QString, platform::PreferenceValue>> legacyInstall{
        {QStringLiteral("selectedModelName"), QStringLiteral("small")}};

    launch();
    // Without the legacy preference key, the migration flag is never written.
    EXPECT_FALSE(preferences->object(QStringLiteral("modelsMigrated")).has_value());

    // No legacy folder: the flag is still set, so the migration never runs again.
    launch(legacyInstall);
    EXPECT_EQ(preferences->object(QStringLiteral("modelsMigrated")),
              platform::PreferenceValue(true));

    // Removing the preferences clears the flag, so the next launch is a legacy install again.
    QFile::remove(preferencesPath());
    const QString repo = legacy() + "/" + modelRepositoryId;
    touch(repo + "/small/ggml-small.bin", "legacy small");
    touch(repo + "/large-v3/ggml-large-v3.bin", "legacy large");
    touch(repo + "/.cache/x");
    touch(legacy() + "/openai/whisper-base/config.json");
    touch(legacy() + "/other/keep.txt");
    // large-v3 already exists in the store, so its legacy copy must not replace it.
    installModelFile("large-v3");

    ModelManager& store = launch(legacyInstall);
    EXPECT_EQ(store.status("small"), ModelStatus::ready());
    // The legacy small model is moved out of the legacy folder rather than copied.
    EXPECT_FALSE(QDir(repo + "/small").exists()) << "moved, not copied";
    EXPECT_TRUE(QFile::exists(base() + "/models/openai/whisper-base/config.json"));
    // Hidden entries stay in the legacy folder and are not carried into the store.
    EXPECT_TRUE(QFile::exists(repo + "/.cache/x")) << "hidden entries stay";
    EXPECT_FALSE(QFile::exists(base() + "/models/" + modelRepositoryId + "/.cache"));
    // The legacy large-v3 file is kept where it was, and the store's own file keeps its "ggml"
    // contents.
    EXPECT_TRUE(QFile::exists(repo + "/large-v3/ggml-large-v3.bin")) << "existing targets win";
    QFile kept(variantFolder("large-v3") + "/ggml-large-v3.bin");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "ggml");
    EXPECT_TRUE(QFile::exists(legacy() + "/other/keep.txt"));

    // Once done, a second launch moves nothing more.
    touch(repo + "/large-v3-turbo/ggml-large-v3-turbo.bin");
    launch();
    EXPECT_TRUE(QFile::exists(repo + "/large-v3-turbo/ggml-large-v3-turbo.bin"));
}

TEST_F(ModelManagerTest, DiskUsageSumsAllocatedSizesBelowTheStore) {
    ModelManager& store = launch();
    EXPECT_EQ(store.diskUsageMB(), 0.0);
    const QByteArray megabyte(1'000'000, 'x');
    touch(variantFolder("small") + "/ggml-small.bin", megabyte);
    touch(base() + "/models/.hidden/tokenizer.json", megabyte);
    // Usage counts allocated disk bytes, including hidden entries, divided by 10⁶, so two
    // one-megabyte files give at least 2.0.
    const double expected =
        static_cast<double>(*platform::allocatedBytes(variantFolder("small") + "/ggml-small.bin") +
                            *platform::allocatedBytes(base() + "/models/.hidden/tokenizer.json")) /
        1e6;
    EXPECT_GE(expected, 2.0);
    EXPECT_DOUBLE_EQ(store.diskUsageMB(), expected);
    EXPECT_GT(store.freeSpaceMB(), 0.0);

    // A plain file at the store's path leaves nothing to measure, and the usage is 0.
    touch(dir.filePath("blocked"));
    const ModelManager blocked(*settings, *preferences, dir.filePath("blocked"), legacy());
    EXPECT_EQ(blocked.diskUsageMB(), 0.0);
}

} // namespace
