#pragma once

#include "overlay/OverlayClock.h"

#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// A coroutine that runs on the main thread between its suspension points, started on the next
// turn of the event loop. The handle lets others ask it to stop (it decides where to look) and
// wait for its end, as often and as many at a time as they like.
class MainTask : public QObject {
    Q_OBJECT

public:
    using Body = std::function<QCoro::Task<>(MainTask& task)>;

    // Queues body to run on the main thread; the handle keeps the task's state alive for as long
    // as anyone holds it. Whatever the body throws is dropped.
    static std::shared_ptr<MainTask> start(Body body);

    // Asks the body to stop; a sleep in progress ends at once.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }

    // Returns when the body has ended (at once when it already has).
    QCoro::Task<> waitFinished();

    // Pauses for the given seconds on the clock; returns false when the pause was cut short by a
    // cancellation (or the task was cancelled already).
    QCoro::Task<bool> sleep(OverlayClock& clock, double seconds);

signals:
    void finished();
    // Ends a sleep: its time has come or the task was cancelled. Once per sleep.
    void woke();

private:
    MainTask() = default;
    static QCoro::Task<> run(std::shared_ptr<MainTask> self, Body body);
    void wake();

    bool cancelled_ = false;
    bool finished_ = false;
    bool sleeping_ = false;
};

using MainTaskHandle = std::shared_ptr<MainTask>;
