/*
 * Tests how the coordinator keeps the selected model loaded in the transcription service. The
 * cases cover preloading on start, loading once a download becomes ready, retrying after a failed
 * open, refusing another model while one is loading, unloading after idle minutes, and reloading
 * the selected model after the service changed without the coordinator. Loads run on real threads,
 * so the tests hold or fail opens through EngineScript and wait with waitFor or awaitTask.
 * Counting opens() tells whether a load actually happened.
 */
#include "RecordingCoordinatorHarness.h"
#include "core/TranscriptionError.h"
#include "support/AwaitTask.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Copies the whole status map, changes one entry and writes it back, so the other models keep
// their statuses.
void setStatus(ModelManager& models, const QString& id, const ModelStatus& status) {
    ModelStatuses statuses = models.statuses();
    statuses[id] = status;
    models.setStatuses(statuses);
}

} // namespace

TEST(RecordingCoordinatorModelLoad, StartPreloadsTheSelectedModel) {
    CoordinatorHarness h;
    h.coordinator.start();
    // Checked before any event processing, so start must already have moved the state to loading
    // when it returns.
    EXPECT_EQ(h.coordinator.loadState(), ModelLoadState::loading());
    ASSERT_TRUE(h.waitLoaded());
    EXPECT_EQ(h.engine.opens(), 1);

    // Already loaded: nothing more happens, whether preloaded or ensured.
    h.coordinator.preloadSelectedModel();
    awaitTask(h.coordinator.ensureModelLoaded(QStringLiteral("small")));
    EXPECT_EQ(h.coordinator.loadState(), ModelLoadState::loaded(QStringLiteral("small")));
    EXPECT_EQ(h.engine.opens(), 1);
}

TEST(RecordingCoordinatorModelLoad, AModelThatBecomesReadyIsLoadedWithoutAnyAction) {
    CoordinatorHarness h;
    setStatus(h.models, QStringLiteral("small"), ModelStatus::downloading({0.5, 488}));
    h.coordinator.start();
    // One pass of the event loop lets the coordinator react to the downloading status; since the
    // model is not ready, nothing loads.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.coordinator.loadState(), ModelLoadState::unloaded());

    // Every status change re-arms the observation; the one that makes the model ready loads it.
    setStatus(h.models, QStringLiteral("small"), ModelStatus::downloading({0.9, 488}));
    QCoreApplication::processEvents();
    setStatus(h.models, QStringLiteral("small"), ModelStatus::ready());
    ASSERT_TRUE(h.waitLoaded());
}

TEST(RecordingCoordinatorModelLoad, AFailedLoadIsRetriedByTheNextRecording) {
    CoordinatorHarness h;
    h.engine.failOpens(true);
    h.coordinator.start();
    // A failed open ends in the failed state instead of throwing out of start.
    ASSERT_TRUE(h.waitFor([&] { return h.coordinator.loadState() == ModelLoadState::failed(); }));

    h.engine.failOpens(false);
    h.coordinator.toggle();
    // As with start, the toggle puts the load state back to loading before returning.
    EXPECT_EQ(h.coordinator.loadState(), ModelLoadState::loading());
    ASSERT_TRUE(h.waitLoaded());
}

TEST(RecordingCoordinatorModelLoad, EnsuringWhileAnotherModelLoadsWaitsThenFails) {
    CoordinatorHarness h;
    // Holding the open keeps "small" loading while "large-v3" is requested.
    h.engine.holdOpens(true);
    h.coordinator.start(); // loads "small"
    bool failed = false;
    // Runs the coroutine with the coordinator as context and an empty completion callback. failed
    // is a reference to the local, and the test waits for it to be set before leaving.
    QCoro::connect(
        [](RecordingCoordinator& coordinator, bool& failed) -> QCoro::Task<> {
            try {
                co_await coordinator.ensureModelLoaded(QStringLiteral("large-v3"));
            } catch (const TranscriptionError& error) {
                // Only the modelNotReady kind sets failed; any other kind leaves it false, and the
                // wait below times out.
                failed = error.kind() == TranscriptionError::Kind::modelNotReady;
            }
        }(h.coordinator, failed),
        &h.coordinator, [] {});
    QCoreApplication::processEvents();
    EXPECT_FALSE(failed); // still waiting for the load of "small"
    h.engine.holdOpens(false);
    ASSERT_TRUE(h.waitFor([&] { return failed; }));
    // The refused request leaves the load of "small" to finish normally.
    EXPECT_EQ(h.coordinator.loadState(), ModelLoadState::loaded(QStringLiteral("small")));
}

TEST(RecordingCoordinatorModelLoad, ChangingTheSelectionDuringALoadStartsNoSecondLoad) {
    CoordinatorHarness h;
    // Uses the first definition, which the next line asserts is not "small". Marking it ready
    // means selecting it could start a load.
    const ModelDefinition other = ModelDefinition::all().first();
    ASSERT_NE(other.id, QStringLiteral("small"));
    setStatus(h.models, other.id, ModelStatus::ready());
    h.engine.holdOpens(true);
    h.coordinator.start();
    h.settings.setSelectedModelId(other.id);
    QCoreApplication::processEvents();
    h.engine.holdOpens(false);
    // waitLoaded checks for "small", so the load that began before the selection changed ends
    // recorded for "small", with opens still at 1.
    ASSERT_TRUE(h.waitLoaded()); // the running load records the model it loaded
    EXPECT_EQ(h.engine.opens(), 1);
}

TEST(RecordingCoordinatorModelLoad, IdleUnloadAfterTheConfiguredMinutes) {
    CoordinatorHarness h;
    // Ten minutes is 600 s on the manual clock, so the model must still be loaded at 599 s and
    // unloaded at 600 s.
    h.settings.setUnloadAfterMinutes(10);
    h.coordinator.start();
    ASSERT_TRUE(h.waitLoaded());
    h.dictate(speech(16000));
    ASSERT_TRUE(h.coordinator.idleUnloadPending());

    // 599 s after the dictation the model is still loaded; one more second reaches 600.
    h.clock.advance(599);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.coordinator.loadState().isLoaded(QStringLiteral("small")));
    h.clock.advance(1);
    ASSERT_TRUE(h.waitFor([&] { return h.coordinator.loadState() == ModelLoadState::unloaded(); }));

    // The next recording loads it again and says it is getting ready.
    h.coordinator.toggle();
    EXPECT_EQ(h.coordinator.loadState(), ModelLoadState::loading());
    h.coordinator.toggle();
    // Read straight after stopping, while the reload still runs. The dereference assumes the
    // overlay shows the Transcribing variant.
    EXPECT_EQ(h.overlay().as<NotchContent::Transcribing>()->note, QStringLiteral("getting ready"));
    ASSERT_TRUE(h.waitIdle());
    ASSERT_TRUE(h.waitLoaded());
}

TEST(RecordingCoordinatorModelLoad, ARecordingOrAZeroSettingKeepsTheModel) {
    CoordinatorHarness h;
    h.settings.setUnloadAfterMinutes(10);
    h.coordinator.start();
    ASSERT_TRUE(h.waitLoaded());
    h.dictate(speech(16000));

    // A recording started before the release cancels it.
    h.coordinator.toggle();
    EXPECT_FALSE(h.coordinator.idleUnloadPending());
    // 900 s is past the 600 s delay, yet the model stays loaded because starting the recording
    // cancelled the pending unload.
    h.clock.advance(900);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.coordinator.loadState().isLoaded(QStringLiteral("small")));
    h.coordinator.toggle();
    ASSERT_TRUE(h.waitIdle());

    // A release that comes due while transcribing does nothing.
    h.coordinator.toggle();
    h.coordinator.toggle();
    // Scheduled by hand while the second dictation is still transcribing, after which the clock
    // passes the full 600 s delay before the coordinator is idle.
    h.coordinator.scheduleIdleUnload();
    h.clock.advance(600);
    ASSERT_TRUE(h.waitIdle());
    EXPECT_TRUE(h.coordinator.loadState().isLoaded(QStringLiteral("small")));

    h.settings.setUnloadAfterMinutes(0);
    // With zero minutes, scheduling leaves nothing pending, so even a day of 86,400 s keeps the
    // model loaded.
    h.coordinator.scheduleIdleUnload();
    EXPECT_FALSE(h.coordinator.idleUnloadPending());
    h.clock.advance(24 * 3600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.coordinator.loadState().isLoaded(QStringLiteral("small")));
}

// The finished download of another model loads that one into the shared service for its first
// check, and deleting a model releases it when it is the loaded one: neither goes through the
// coordinator, yet the next dictation must still be transcribed with the selected model.
TEST(RecordingCoordinatorModelLoad, ADictationUsesTheSelectedModelWhateverElseLoadedMeanwhile) {
    // The scripted opener ignores its config, so loading "large-v3" from "/nowhere" succeeds and
    // replaces the engine the coordinator loaded.
    const std::vector<std::pair<const char*, std::function<QCoro::Task<>(TranscriptionService&)>>>
        cases{
            {"another model loaded",
             [](TranscriptionService& service) {
                 return service.load(QStringLiteral("large-v3"), QStringLiteral("/nowhere"),
                                     QStringLiteral("/nowhere"));
             }},
            {"the model released", [](TranscriptionService& service) { return service.unload(); }},
        };
    // Each case gets a fresh harness; SCOPED_TRACE labels any failure with the case name.
    for (const auto& [meanwhile, change] : cases) {
        SCOPED_TRACE(meanwhile);
        CoordinatorHarness h;
        h.coordinator.start();
        ASSERT_TRUE(h.waitLoaded());
        awaitTask(change(h.transcription));

        h.engine.queueTexts({QStringLiteral("hello")});
        h.dictate(speech(16000));
        EXPECT_EQ(h.io.inserted, QStringList{QStringLiteral("hello")});
        // The service reports "small" again, so the dictation reloaded the selected model before
        // transcribing.
        EXPECT_EQ(awaitTask(h.transcription.loadedModelId()), QStringLiteral("small"));
        EXPECT_TRUE(h.coordinator.loadState().isLoaded(QStringLiteral("small")));
    }
}
