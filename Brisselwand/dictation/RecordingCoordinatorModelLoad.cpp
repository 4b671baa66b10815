// Keeping the selected model loaded ahead of use, and releasing it after a while without
// dictation.
#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/TranscriptionError.h"
#include "core/TranscriptionService.h"
#include "dictation/RecordingCoordinator.h"
#include "overlay/OverlayClock.h"

// Each round holds exactly two connections, and the first signal to fire disconnects both before
// doing anything else, so a burst of selection and status signals leads to one preload rather than
// one per signal. The preload and the re-arm both sit behind the QPointer check, so observation
// stops for good if the coordinator is gone by the time the task runs.
void RecordingCoordinator::armModelObservation() {
    // Fires once, on the first change of the selection or of any model's status; the follow-up
    // runs after the change is complete and arms the next observation.
    const auto fired = [this] {
        for (const QMetaObject::Connection& connection : modelObservation_) {
            disconnect(connection);
        }
        modelObservation_.clear();
        MainTask::start([self = QPointer(this)](MainTask&) -> QCoro::Task<> {
            if (self) {
                self->preloadSelectedModel();
                self->armModelObservation();
            }
            co_return;
        });
    };
    modelObservation_ = {
        connect(&services_.settings, &AppSettings::selectedModelIdChanged, this, fired),
        connect(&services_.models, &ModelManager::statusesChanged, this, fired),
    };
}

// A load starts only when the selected model is ready on disk, is not already loaded, and no load
// is running. The loading state is set before the task starts, so a second call in the same turn
// returns early. loadTask_ keeps the handle for ensureModelLoaded to await.
void RecordingCoordinator::preloadSelectedModel() {
    const QString modelId = services_.settings.selectedModelId();
    if (!services_.models.status(modelId).is(ModelStatus::Case::ready) ||
        loadState_.isLoaded(modelId) || loadState_.kind == ModelLoadState::Kind::loading) {
        return;
    }
    setLoadState(ModelLoadState::loading());
    loadTask_ = MainTask::start([self = QPointer(this), modelId](MainTask&) -> QCoro::Task<> {
        if (self) {
            co_await self->loadSelectedModel(modelId);
        }
    });
}

// Any exception from the service becomes the failed state. The id passed in is recorded even if
// the selection has changed meanwhile. The state is written only if the coordinator survived the
// await.
QCoro::Task<> RecordingCoordinator::loadSelectedModel(QString modelId) {
    const QPointer self(this);
    bool loaded = true;
    try {
        co_await services_.transcription.ensureLoaded(modelId);
    } catch (...) {
        loaded = false;
    }
    if (self) {
        setLoadState(loaded ? ModelLoadState::loaded(modelId) : ModelLoadState::failed());
    }
}

// Because the preload always loads the current selection, a modelId that is not the selection ends
// in modelNotReady.
QCoro::Task<> RecordingCoordinator::ensureModelLoaded(QString modelId) {
    if (loadState_.isLoaded(modelId)) {
        // The service may hold another model by now, or none: a finished download loads its
        // model once, and deleting the loaded model releases it, both without passing here.
        const QPointer self(this);
        const std::optional<QString> loaded = co_await services_.transcription.loadedModelId();
        if (!self) {
            throw TranscriptionError(TranscriptionError::Kind::modelNotReady);
        }
        if (loaded == modelId) {
            co_return;
        }
        // The state is checked again after the await because other tasks may have changed it
        // meanwhile. Resetting it to unloaded lets the preload below reload the model.
        if (loadState_.isLoaded(modelId)) {
            setLoadState(ModelLoadState::unloaded());
        }
    }
    // A running load is joined rather than duplicated. Otherwise the state is cleared first, so
    // preloadSelectedModel's isLoaded check cannot skip the load.
    if (loadState_.kind != ModelLoadState::Kind::loading) {
        setLoadState(ModelLoadState::unloaded());
        preloadSelectedModel();
    }
    // With no load running, for example because the model is not ready on disk, nothing is awaited
    // and the check below throws. Taking a local copy of the handle keeps the awaited task fixed
    // even if loadTask_ is replaced during the wait.
    if (const MainTaskHandle task = loadTask_) {
        const QPointer self(this);
        co_await task->waitFinished();
        if (!self) {
            throw TranscriptionError(TranscriptionError::Kind::modelNotReady);
        }
    }
    if (!loadState_.isLoaded(modelId)) {
        throw TranscriptionError(TranscriptionError::Kind::modelNotReady);
    }
}

// Any earlier countdown is dropped first, so only the latest dictation counts, and a setting below
// one minute disables release. Example: 5 minutes schedules the callback 300 seconds out. If a
// recording or transcription is under way then, nothing is unloaded until the next transcribe
// reschedules.
void RecordingCoordinator::scheduleIdleUnload() {
    cancelIdleUnload();
    const qint64 minutes = services_.settings.unloadAfterMinutes();
    if (minutes < 1) {
        return;
    }
    idleUnload_ =
        services_.clock.schedule(static_cast<double>(minutes) * 60, [self = QPointer(this)] {
            if (!self || self->phase_.kind != Phase::Kind::idle) {
                return;
            }
            MainTask::start([self](MainTask&) -> QCoro::Task<> {
                if (self) {
                    co_await self->unloadModel();
                }
            });
        });
}

// idleUnloadPending reports false once the pointer is reset.
void RecordingCoordinator::cancelIdleUnload() {
    idleUnload_.reset();
}

QCoro::Task<> RecordingCoordinator::unloadModel() {
    const QPointer self(this);
    co_await services_.transcription.unload();
    if (self) {
        setLoadState(ModelLoadState::unloaded());
    }
}

// Equal states emit nothing, so listeners hear only real changes.
void RecordingCoordinator::setLoadState(ModelLoadState state) {
    if (loadState_ == state) {
        return;
    }
    loadState_ = std::move(state);
    emit loadStateChanged();
}
