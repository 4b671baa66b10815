/*
 * Provides the real overlay clock: UTC time from the system, and delayed work run by a single-shot
 * timer parented to the application object. Each scheduled callback shares a boolean with the
 * handle it returns. Destroying the handle clears that flag, so the timer still fires but the work
 * is skipped.
 */
#include "overlay/OverlayClock.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The timer's callback outlives the handle, so it checks a shared flag instead of holding it.
class TimerWork final : public ScheduledWork {
public:
    explicit TimerWork(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
    ~TimerWork() override { *m_alive = false; }

private:
    std::shared_ptr<bool> m_alive;
};

class SystemClock final : public OverlayClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    std::unique_ptr<ScheduledWork> schedule(double seconds, std::function<void()> work) override {
        auto alive = std::make_shared<bool>(true);
        // Negative delays become zero, and seconds round to whole milliseconds, so 0.0004 s fires
        // at 0 ms.
        const auto delay = std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000));
        QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(),
                           [alive, work = std::move(work)] {
                               if (*alive) {
                                   work();
                               }
                           });
        return std::make_unique<TimerWork>(std::move(alive));
    }
};

} // namespace

OverlayClock& OverlayClock::system() {
    static SystemClock clock;
    return clock;
}
