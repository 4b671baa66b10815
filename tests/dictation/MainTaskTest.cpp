#include "dictation/MainTask.h"

#include "../overlay/ManualClock.h"
#include "overlay/OverlayClock.h"
#include "support/EventLoopWait.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr double pauseSeconds = 0.015;

} // namespace

// The pause's alarm and a cancellation's wake-up come due in one turn of the event loop: the
// pause ends once, and no second wake-up reaches it after it has ended.
TEST(MainTask, APauseWokenTwiceInOneTurnEndsOnce) {
    ManualClock manual;
    struct Case {
        const char* what;
        OverlayClock& clock;
        std::function<void(MainTask&)> cancelAtTheAlarm;
    };
    for (const Case& c : {
             Case{"a clock advanced by hand", manual,
                  [&manual](MainTask& task) {
                      task.cancel();
                      manual.advance(pauseSeconds);
                  }},
             // As when stopping a dictation: the canceller keeps the main thread busy until the
             // alarm is overdue.
             Case{"the system clock, the main thread busy after the cancellation",
                  OverlayClock::system(),
                  [](MainTask& task) {
                      QTimer::singleShot(8ms, &task, [&task] {
                          task.cancel();
                          std::this_thread::sleep_for(30ms);
                      });
                  }},
         }) {
        SCOPED_TRACE(c.what);
        bool paused = false;
        int resumed = 0;
        std::optional<bool> slept;
        const MainTaskHandle task = MainTask::start([&](MainTask& self) -> QCoro::Task<> {
            paused = true;
            slept = co_await self.sleep(c.clock, pauseSeconds);
            ++resumed;
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return paused; }));
        c.cancelAtTheAlarm(*task);
        ASSERT_TRUE(testsupport::waitUntil([&] { return task->isFinished(); }));
        testsupport::spinFor(100ms); // room for a late wake-up to arrive
        EXPECT_EQ(resumed, 1);
        EXPECT_EQ(slept, false);
    }
}
