// The model fetcher against a loopback hub serving a real (small) model file: redirects,
// resuming with ranges, servers that misbehave, a full disk and the check of the finished file.
#include "core/ModelFetcher.h"

#include "core/WhisperSpeechEngine.h"
#include "support/AwaitTask.h"
#include "support/LoopbackHub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The hub serves the fixture under this repository and file name, which need not match the
// fixture's own name.
const QString repository = QStringLiteral("owner/models");
const QString fileName = QStringLiteral("ggml-tiny.bin");

// Returns an empty array when the fixture cannot be read, which SetUp turns into a clear failure.
QByteArray fixtureModel() {
    QFile file(QStringLiteral(BRISSELWAND_FIXTURES_DIR "/whisper/models/m-v3-q4_0.bin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An absent file reads as empty, so comparing with QByteArray() checks that a file is gone.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ModelFetcherTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(model.isEmpty());
        hub.addFile(repository, fileName, model);
        qputenv("HF_ENDPOINT", hub.endpoint().toEncoded());
    }
    void TearDown() override { qunsetenv("HF_ENDPOINT"); }

    // Each call builds a new fetcher over the same folder, checking the finished file with the
    // Whisper engine's model check.
    std::unique_ptr<ModelFetcher> fetcher() const {
        return std::make_unique<ModelFetcher>(repository, fileName, folder(),
                                              &WhisperSpeechEngine::checkModelFile);
    }

    // Fetches and returns the failure's kind, or nullopt on success.
    std::optional<ModelFetchError::Kind> fetch(std::vector<double>* fractions = nullptr) {
        const auto f = fetcher();
        try {
            // Progress fractions are only collected when the caller passes a vector.
            awaitTask(f->fetch([fractions](double fraction) {
                if (fractions) {
                    fractions->push_back(fraction);
                }
            }));
        } catch (const ModelFetchError& error) {
            // The description is kept so tests can check the wording of the last failure.
            lastError = error.description();
            return error.kind();
        }
        return std::nullopt;
    }

    QString folder() const { return store.filePath("variant"); }
    QString modelFile() const { return store.filePath("variant/" + fileName); }
    QString partialFile() const { return modelFile() + ".part"; }

    const QByteArray model = fixtureModel();
    LoopbackHub hub;
    // A new temporary store per test, removed with the fixture.
    QTemporaryDir store;
    QString lastError;
};

// The hub answers the resolve path with a redirect to a content path, hence exactly two requests.
TEST_F(ModelFetcherTest, FollowsTheHubsRedirectAndNamesTheFileOnlyWhenComplete) {
    std::vector<double> fractions;
    EXPECT_EQ(fetch(&fractions), std::nullopt);

    EXPECT_EQ(contents(modelFile()), model);
    // The data is written to the ".part" file and only renamed to the model name once complete and
    // checked.
    EXPECT_FALSE(QFile::exists(partialFile()));
    ASSERT_FALSE(fractions.empty());
    // Progress never goes backwards and ends at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    ASSERT_EQ(hub.requests().size(), 2);
    EXPECT_EQ(hub.requests()[0].path, "/owner/models/resolve/main/ggml-tiny.bin");
    EXPECT_EQ(hub.requests()[1].path, "/content/ggml-tiny.bin");
}

TEST_F(ModelFetcherTest, ADroppedConnectionKeepsWhatArrivedAndTheNextFetchResumesThere) {
    hub.setFault(LoopbackHub::Fault::dropAt40Percent);
    std::vector<double> fractions;
    EXPECT_EQ(fetch(&fractions), ModelFetchError::Kind::network);
    const qint64 dropped = hub.dropOffset(fileName);
    // What arrived before the drop stays in the ".part" file, byte for byte up to the drop offset.
    EXPECT_EQ(QFileInfo(partialFile()).size(), dropped);
    EXPECT_FALSE(QFile::exists(modelFile()));
    ASSERT_FALSE(fractions.empty());
    EXPECT_NEAR(fractions.back(), 0.4, 1e-6);

    hub.setFault(LoopbackHub::Fault::none);
    EXPECT_EQ(fetch(), std::nullopt);
    EXPECT_EQ(contents(modelFile()), model);
    EXPECT_EQ(hub.requests().back().range, "bytes=" + QByteArray::number(dropped) + "-");
    EXPECT_EQ(hub.requests()[hub.requests().size() - 2].range,
              hub.requests().back().range); // the range survives the redirect
}

TEST_F(ModelFetcherTest, ResumedFetchesCopeWithServersThatGetRangesWrong) {
    struct Case {
        LoopbackHub::Fault fault;
        std::optional<ModelFetchError::Kind> result;
        bool modelKept;
    };
    const Case cases[] = {
        // The whole file again: it starts over and ends correct.
        {LoopbackHub::Fault::ignoreRanges, std::nullopt, true},
        // The answer ends cleanly before the announced size: never counts as complete.
        {LoopbackHub::Fault::shortBody, ModelFetchError::Kind::other, false},
    };
    for (const Case& c : cases) {
        // The fault's number labels failures of each case.
        SCOPED_TRACE(int(c.fault));
        // Each case first produces a partial file by a dropped fetch, then resumes against the
        // faulty server.
        QFile::remove(modelFile());
        hub.setFault(LoopbackHub::Fault::dropAt40Percent);
        ASSERT_EQ(fetch(), ModelFetchError::Kind::network);
        hub.setFault(c.fault);
        EXPECT_EQ(fetch(), c.result);
        EXPECT_EQ(QFile::exists(modelFile()), c.modelKept);
        EXPECT_EQ(contents(modelFile()), c.modelKept ? model : QByteArray());
        // In both cases the partial file is gone: it was either completed and renamed or
        // discarded.
        EXPECT_FALSE(QFile::exists(partialFile()));
    }
}

TEST_F(ModelFetcherTest, APartialFileAsLongAsTheModelStartsOver) {
    QDir().mkpath(store.filePath("variant"));
    QFile partial(partialFile());
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // A partial file already as long as the model leaves nothing to resume; filled with 'x', it
    // would fail the check if it were kept.
    partial.write(QByteArray(model.size(), 'x'));
    partial.close();

    EXPECT_EQ(fetch(), std::nullopt);
    EXPECT_EQ(contents(modelFile()), model);
}

TEST_F(ModelFetcherTest, AFileThatIsNoModelIsRemoved) {
    // The hub now serves only half the model, which the check of the finished file rejects.
    hub.addFile(repository, fileName, model.left(model.size() / 2));
    EXPECT_EQ(fetch(), ModelFetchError::Kind::other);
    EXPECT_TRUE(lastError.startsWith("The downloaded file is not a usable model: "))
        << lastError.toStdString();
    // A rejected file is removed under both names.
    EXPECT_FALSE(QFile::exists(modelFile()));
    EXPECT_FALSE(QFile::exists(partialFile()));
}

TEST_F(ModelFetcherTest, AFullDiskFailsWithTheSystemsDescription) {
    QDir().mkpath(store.filePath("variant"));
    // Writes to /dev/full fail with ENOSPC, so linking the partial file there simulates a full
    // disk.
    ASSERT_TRUE(QFile::link("/dev/full", partialFile()));
    EXPECT_EQ(fetch(), ModelFetchError::Kind::other);
    // The failure carries the operating system's text for the write error.
    EXPECT_EQ(lastError, "No space left on device");
    EXPECT_FALSE(QFile::exists(modelFile()));
}

TEST_F(ModelFetcherTest, RefusalsAndUnsafeAddressesAreNoNetworkFaults) {
    for (const auto fault : {LoopbackHub::Fault::notFound, LoopbackHub::Fault::serverError}) {
        hub.setFault(fault);
        // Refusals count as "other", not network, failures; only the last description is checked
        // below.
        EXPECT_EQ(fetch(), ModelFetchError::Kind::other);
    }
    EXPECT_EQ(lastError, "The model hub answered: 500 Internal Server Error.");

    // The hub redirects to an address the fetcher refuses to follow.
    hub.setFault(LoopbackHub::Fault::plainRedirect);
    EXPECT_EQ(fetch(), ModelFetchError::Kind::other);
    EXPECT_EQ(lastError, "The model hub sent the download to an unsafe address.");

    const qsizetype requests = hub.requests().size();
    // An endpoint that is not the loopback hub also fails as "other", and the hub sees no request.
    qputenv("HF_ENDPOINT", "http://example.com");
    EXPECT_EQ(fetch(), ModelFetchError::Kind::other);
    EXPECT_EQ(hub.requests().size(), requests);
}

TEST_F(ModelFetcherTest, CancellingAStalledTransferEndsItAtOnce) {
    hub.setFault(LoopbackHub::Fault::stall);
    const auto f = fetcher();
    // The task is kept and only awaited after the cancel.
    auto fetching = f->fetch([](double) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(partialFile()).size() > 0; }));

    f->cancel();
    EXPECT_THROW(awaitTask(std::move(fetching)), ModelFetchCancelled);
    // Cancelling keeps the partial data for a later resume.
    EXPECT_GT(QFileInfo(partialFile()).size(), 0);
}

// A download restarted while the replaced one still checks the finished file on its worker
// thread: the new fetch waits, so the file under check is neither cut nor rewritten, and the
// late verdict of the check removes nothing of the new download.
TEST_F(ModelFetcherTest, ARestartWaitsForTheReplacedFetchStillCheckingItsFile) {
    // Atomics, because the check runs on the fetcher's worker thread while the test thread polls
    // and releases it.
    std::atomic<bool> checking = false;
    std::atomic<bool> release = false;
    std::atomic<bool> changedUnderCheck = false;
    // The check must not wait for ever should the test stop early.
    const auto releaseOnExit = qScopeGuard([&] { release = true; });
    // Snapshots the file, signals that checking has begun, waits for release, notes whether the
    // file changed meanwhile, then rejects it so the first fetch fails late.
    const auto slowRejectingCheck = [&](const QString& file) {
        const QByteArray before = contents(file);
        checking = true;
        while (!release) {
            QThread::msleep(5);
        }
        changedUnderCheck = contents(file) != before;
        throw std::runtime_error("rejected late");
    };
    // Held in a shared pointer because the second fetch receives it as the fetch to wait for.
    const auto first =
        std::make_shared<ModelFetcher>(repository, fileName, folder(), slowRejectingCheck);
    auto firstFetch = first->fetch([](double) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return checking.load(); }));

    first->cancel();
    const std::shared_ptr<ModelFetcher> second = fetcher();
    // Passing the replaced fetcher makes the second fetch wait until that one has finished.
    auto secondFetch = second->fetch([](double) {}, first);
    // Room for a second fetch that did not wait to reach the hub and the file.
    const qsizetype requests = hub.requests().size();
    EXPECT_FALSE(QTest::qWaitFor([&] { return hub.requests().size() > requests; }, 1000));
    // The waiting fetch still counts as fetching.
    EXPECT_TRUE(second->isFetching());

    release = true;
    // The first fetch ends with an error, whether the check's rejection or the cancellation.
    EXPECT_ANY_THROW(awaitTask(std::move(firstFetch)));
    EXPECT_NO_THROW(awaitTask(std::move(secondFetch)));
    EXPECT_FALSE(changedUnderCheck);
    // The late rejection of the first check removed nothing of the second download.
    EXPECT_EQ(contents(modelFile()), model);
    EXPECT_FALSE(QFile::exists(partialFile()));
}

// A fetch that is cancelled while it waits for the one it replaces never reaches the hub.
TEST_F(ModelFetcherTest, AFetchCancelledWhileWaitingNeverStarts) {
    hub.setFault(LoopbackHub::Fault::stall);
    const std::shared_ptr<ModelFetcher> first = fetcher();
    auto firstFetch = first->fetch([](double) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(partialFile()).size() > 0; }));
    const std::shared_ptr<ModelFetcher> second = fetcher();
    // The second fetch waits for the stalled first one, so it has sent no request yet.
    auto secondFetch = second->fetch([](double) {}, first);
    const qsizetype requests = hub.requests().size();
    // The waiting fetch is cancelled before the fetch it waits for ends.
    second->cancel();
    first->cancel();
    EXPECT_THROW(awaitTask(std::move(firstFetch)), ModelFetchCancelled);
    EXPECT_THROW(awaitTask(std::move(secondFetch)), ModelFetchCancelled);
    // No request was sent after the cancels, and the cancelled waiter is no longer fetching.
    EXPECT_EQ(hub.requests().size(), requests);
    EXPECT_FALSE(second->isFetching());
}

} // namespace
