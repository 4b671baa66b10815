#include "dictation/MainTask.h"

#include <QCoreApplication>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <utility>

std::shared_ptr<MainTask> MainTask::start(Body body) {
    std::shared_ptr<MainTask> task(new MainTask);
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [task, body = std::move(body)]() mutable { run(task, std::move(body)); });
    return task;
}

QCoro::Task<> MainTask::run(std::shared_ptr<MainTask> self, Body body) {
    try {
        co_await body(*self);
    } catch (...) {
        // A task's own failures are handled inside its body; nothing is left to report.
    }
    self->finished_ = true;
    emit self->finished();
}

void MainTask::cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    // Queued, so that a sleeping body resumes after the canceller has finished its own steps.
    QTimer::singleShot(0, this, [this] { wake(); });
}

void MainTask::wake() {
    // QCoro's queued awaiter would hand a second wake-up to the awaiter the first one destroyed.
    if (std::exchange(sleeping_, false)) {
        emit woke();
    }
}

QCoro::Task<> MainTask::waitFinished() {
    if (finished_) {
        co_return;
    }
    co_await qCoro(this, &MainTask::finished);
}

QCoro::Task<bool> MainTask::sleep(OverlayClock& clock, double seconds) {
    if (cancelled_) {
        co_return false;
    }
    sleeping_ = true;
    const auto alarm = clock.schedule(seconds, [this] { wake(); });
    co_await qCoro(this, &MainTask::woke);
    co_return !cancelled_;
}
