#pragma once

#include <QDateTime>
#include <functional>
#include <memory>

// A delayed piece of work on the main thread; destroying the handle cancels it.
class ScheduledWork {
public:
    virtual ~ScheduledWork() = default;
};

// The time source and delayed-work queue of the overlay. The system clock is the real one;
// tests substitute a clock they advance by hand.
class OverlayClock {
public:
    virtual ~OverlayClock() = default;

    virtual QDateTime now() const = 0;
    // Runs work on the main thread after the given seconds unless the handle is gone by then.
    virtual std::unique_ptr<ScheduledWork> schedule(double seconds, std::function<void()> work) = 0;

    static OverlayClock& system();
};
