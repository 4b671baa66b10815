// Downloading, cancelling and deleting models through the model manager, against a loopback hub
// serving a generated model, with the real engine or a scripted one where timing matters.
#include "core/ModelManager.h"
#include "core/TranscriptionError.h"
#include "core/TranscriptionService.h"
#include "speech/WavFile.h"
#include "support/AwaitTask.h"
#include "support/LoopbackHub.h"
#include "support/ScriptedSpeechEngine.h"
#include "support/SpokenPhrase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Every test here downloads this one catalogue model.
const QString modelId = QStringLiteral("small");
const QString phrase = QStringLiteral("hello world");

class ModelDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        // The hub serves a generated model that transcribes to the phrase, under the exact file
        // name the manager asks for.
        hub.addFile(modelRepositoryId, ModelManager::modelFileName(model),
                    testsupport::phraseModel(phrase));
        // HF_ENDPOINT points the manager's downloads at the loopback hub; TearDown unsets it so no
        // later test talks to a hub that is gone.
        qputenv("HF_ENDPOINT", hub.endpoint().toEncoded());
    }
    void TearDown() override { qunsetenv("HF_ENDPOINT"); }

    ModelStatus status() const { return manager.status(modelId); }
    // Polls the status for up to a minute and returns false on timeout, so callers wrap it in
    // ASSERT_TRUE.
    bool waitFor(ModelStatus::Case c) const {
        return QTest::qWaitFor([&] { return status().is(c); }, 60'000);
    }
    QString folder() const { return manager.variantFolder(model); }
    QString modelFile() const {
        return QDir(folder()).filePath(ModelManager::modelFileName(model));
    }
    // True once bytes of the model have landed in the ".part" file, which proves the transfer has
    // started writing before a cancel or a restart.
    bool waitForPartialData() const {
        return QTest::qWaitFor([&] { return QFileInfo(modelFile() + ".part").size() > 0; });
    }
    // Swaps the shared service's engine opener for a scripted one, so opens can be held and
    // releases observed; the script is shared with the opener.
    std::shared_ptr<SpeechScript> scriptTheEngine() {
        auto script = std::make_shared<SpeechScript>();
        TranscriptionService::shared().setEngineOpener(scriptedOpener(script));
        return script;
    }

    const ModelDefinition model = *ModelDefinition::find(modelId);
    LoopbackHub hub;
    // Manager and service are process-wide singletons, so status and loaded model carry over
    // between tests in this file.
    ModelManager& manager = ModelManager::shared();
    TranscriptionService& service = TranscriptionService::shared();
};

TEST_F(ModelDownloadTest, ADownloadedModelIsPreparedMarkedCompleteAndTranscribes) {
    std::vector<ModelStatus::Case> seen;
    const QObject watcher;
    // Records each change of status kind once, collapsing repeated notifications of the same kind
    // such as progress updates.
    QObject::connect(&manager, &ModelManager::statusesChanged, &watcher, [&] {
        if (seen.empty() || seen.back() != status().kind()) {
            seen.push_back(status().kind());
        }
    });
    manager.download(modelId);
    // download() switches the status at once, before any byte arrives, to downloading with
    // fraction 0 and the catalogue size.
    EXPECT_EQ(status(), ModelStatus::downloading({0, model.sizeMB}));
    ASSERT_TRUE(waitFor(ModelStatus::Case::ready));

    EXPECT_THAT(seen, testing::ElementsAre(ModelStatus::Case::downloading,
                                           ModelStatus::Case::preparing, ModelStatus::Case::ready));
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(ModelManager::completenessMarker)));
    EXPECT_EQ(awaitTask(service.loadedModelId()), modelId);
    const std::vector<float> samples =
        speech::readWav16kMono(BRISSELWAND_FIXTURES_DIR "/whisper/audio/a-hello.wav");
    // The same samples are transcribed with a given language and with detection, and both must
    // yield the phrase.
    EXPECT_EQ(awaitTask(service.detectLanguage(samples)), "en");
    EXPECT_EQ(awaitTask(service.transcribe(samples, "en")), phrase);
    EXPECT_EQ(awaitTask(service.transcribe(samples, std::nullopt)), phrase);
}

TEST_F(ModelDownloadTest, ADroppedConnectionFailsWithTheLastFractionAndTheNextDownloadResumes) {
    // The hub cuts the connection after 40 % of the body, so the failure is a network one carrying
    // that fraction.
    hub.setFault(LoopbackHub::Fault::dropAt40Percent);
    manager.download(modelId);
    ASSERT_TRUE(waitFor(ModelStatus::Case::failed));
    const auto network = status().failure()->asNetwork();
    ASSERT_TRUE(network);
    EXPECT_NEAR(network->downloadedFraction, 0.4, 1e-6);

    hub.setFault(LoopbackHub::Fault::none);
    manager.download(modelId);
    ASSERT_TRUE(waitFor(ModelStatus::Case::ready));
    // The resumed request asks for an open-ended range starting exactly at the byte where the hub
    // dropped the connection.
    EXPECT_EQ(hub.requests().back().range,
              "bytes=" + QByteArray::number(hub.dropOffset(ModelManager::modelFileName(model))) +
                  "-");
}

TEST_F(ModelDownloadTest, RefusalsFailWithADescription) {
    const std::pair<LoopbackHub::Fault, QString> cases[] = {
        {LoopbackHub::Fault::notFound, "The model hub answered: 404 Not Found."},
        {LoopbackHub::Fault::serverError, "The model hub answered: 500 Internal Server Error."},
    };
    // Each case starts a new download after the previous case's failure; refusals by the hub are
    // reported as "other" failures with the hub's answer, not as network failures.
    for (const auto& [fault, description] : cases) {
        hub.setFault(fault);
        manager.download(modelId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !status().is(ModelStatus::Case::downloading); }));
        EXPECT_EQ(status(), ModelStatus::failed(DownloadFailure::other(description)));
    }
}

TEST_F(ModelDownloadTest, CancellingAStalledDownloadTakesEffectAtOnceAndKeepsWhatArrived) {
    // A stalled transfer keeps the connection open without finishing, so the download would never
    // end by itself.
    hub.setFault(LoopbackHub::Fault::stall);
    manager.download(modelId);
    ASSERT_TRUE(waitForPartialData());

    manager.cancelDownload(modelId);
    // Cancelling resets the status synchronously, without waiting for the stalled transfer to wind
    // down.
    EXPECT_EQ(status(), ModelStatus::notDownloaded());

    hub.setFault(LoopbackHub::Fault::none);
    manager.download(modelId);
    ASSERT_TRUE(waitFor(ModelStatus::Case::ready));
    // The partial data kept by the cancel makes the next download send a range.
    EXPECT_TRUE(hub.requests().back().range.has_value());
}

// A second download() while the first stalls replaces it; the replaced transfer's end must report
// nothing, in particular no failure.
TEST_F(ModelDownloadTest, AReplacedDownloadChangesNothingAnyMore) {
    hub.setFault(LoopbackHub::Fault::stall);
    manager.download(modelId);
    ASSERT_TRUE(waitForPartialData());

    hub.setFault(LoopbackHub::Fault::none);
    bool failedOnTheWay = false;
    const QObject watcher;
    QObject::connect(&manager, &ModelManager::statusesChanged, &watcher,
                     [&] { failedOnTheWay |= status().is(ModelStatus::Case::failed); });
    manager.download(modelId);
    // The replacement restarts the visible progress at fraction 0.
    EXPECT_EQ(status(), ModelStatus::downloading({0, model.sizeMB}));
    ASSERT_TRUE(waitFor(ModelStatus::Case::ready));
    EXPECT_FALSE(failedOnTheWay);
}

TEST_F(ModelDownloadTest, CancellingWhilePreparingLeavesACompleteModelReady) {
    const auto script = scriptTheEngine();
    // Held opens keep the manager in the preparing case after the file has arrived.
    script->holdOpens();
    manager.download(modelId);
    ASSERT_TRUE(waitFor(ModelStatus::Case::preparing));

    manager.cancelDownload(modelId);
    // The file is complete, so cancelling during preparation leaves the model ready rather than
    // not downloaded.
    EXPECT_EQ(status(), ModelStatus::ready());
    script->releaseOpens();
    // The load still completes, and changes no status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return awaitTask(service.loadedModelId()) == modelId; }));
    EXPECT_EQ(status(), ModelStatus::ready());
}

TEST_F(ModelDownloadTest, DeletingTheLoadedModelReleasesItBeforeItsFolderGoes) {
    const auto script = scriptTheEngine();
    std::optional<bool> folderAtRelease;
    // Records whether the model folder still existed at the moment the engine released it.
    script->onRelease = [&](const QString& released) {
        folderAtRelease = QFileInfo::exists(released);
    };
    manager.download(modelId);
    ASSERT_TRUE(waitFor(ModelStatus::Case::ready));

    // Another model's deletion leaves the loaded one alone.
    const ModelDefinition other = *ModelDefinition::find("large-v3");
    // An empty folder for another model gives its deletion something to remove.
    QDir().mkpath(manager.variantFolder(other));
    manager.deleteModel(other.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(manager.variantFolder(other)); }));
    EXPECT_EQ(awaitTask(service.loadedModelId()), modelId);

    // Deleting the loaded model resets the status at once; the folder disappears afterwards, and
    // only after the engine has released it, as folderAtRelease shows.
    manager.deleteModel(modelId);
    EXPECT_EQ(status(), ModelStatus::notDownloaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(folder()); }));
    EXPECT_EQ(folderAtRelease, true);
    EXPECT_EQ(awaitTask(service.loadedModelId()), std::nullopt);
}

TEST_F(ModelDownloadTest, EnsureLoadedOpensOnlyReadyCatalogueModelsAndOnlyOnce) {
    const auto script = scriptTheEngine();
    // Maps a rejected ensureLoaded to its error kind, or nullopt when the load succeeds.
    const auto failure = [&](const QString& id) -> std::optional<TranscriptionError::Kind> {
        try {
            awaitTask(service.ensureLoaded(id));
        } catch (const TranscriptionError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    const ModelStatus notReady[] = {
        ModelStatus::notDownloaded(), ModelStatus::downloading({0.5, model.sizeMB}),
        ModelStatus::preparing(), ModelStatus::failed(DownloadFailure::network(0.5))};
    for (const ModelStatus& s : notReady) {
        // The whole map is copied and one entry replaced, so the other models' statuses stay as
        // they are.
        ModelStatuses statuses = manager.statuses();
        statuses.insert(modelId, s);
        manager.setStatuses(statuses);
        EXPECT_EQ(failure(modelId), TranscriptionError::Kind::modelNotReady);
    }
    EXPECT_EQ(failure("no-such-model"), TranscriptionError::Kind::modelNotReady);
    // No rejected case may have reached the engine.
    EXPECT_TRUE(script->events().isEmpty());

    ModelStatuses statuses = manager.statuses();
    statuses.insert(modelId, ModelStatus::ready());
    manager.setStatuses(statuses);
    EXPECT_EQ(failure(modelId), std::nullopt);
    EXPECT_EQ(failure(modelId), std::nullopt);
    // Two successful calls open the folder only once.
    EXPECT_THAT(script->events(), testing::ElementsAre("open " + folder()));
}

} // namespace
