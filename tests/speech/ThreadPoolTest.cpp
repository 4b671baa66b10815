#include "speech/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Every item of every loop runs exactly once and the loop has finished when parallelFor
// returns: over many loops in a row with uneven work per item, so that threads fall behind into
// the next loop, and after pauses long enough for the workers to go to sleep.
TEST(ThreadPool, EveryItemRunsOnceBeforeTheLoopReturns) {
    struct Loop {
        std::int64_t count;
        std::int64_t grain;
    };
    const Loop loops[] = {{1, 1}, {2, 1}, {7, 1}, {64, 1}, {100, 16}, {2304, 64}, {5000, 4096}};
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        speech::ThreadPool pool(threads);
        std::vector<std::atomic<int>> runs(5000);
        for (int round = 0; round < 300; ++round) {
            if (round % 100 == 99)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const Loop& loop = loops[static_cast<std::size_t>(round) % std::size(loops)];
            for (std::int64_t i = 0; i < loop.count; ++i)
                runs[static_cast<std::size_t>(i)].store(0, std::memory_order_relaxed);
            pool.parallelFor(loop.count, loop.grain, [&](std::int64_t begin, std::int64_t end) {
                ASSERT_LT(begin, end);
                for (std::int64_t i = begin; i < end; ++i) {
                    // Items at the start of the range cost far more than the rest.
                    volatile double sink = 0.0;
                    for (std::int64_t spin = 0; spin < (i < 8 ? 2000 : 10); ++spin)
                        sink = sink + 1.0;
                    runs[static_cast<std::size_t>(i)].fetch_add(1, std::memory_order_relaxed);
                }
            });
            for (std::int64_t i = 0; i < loop.count; ++i)
                ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(std::memory_order_relaxed), 1)
                    << "item " << i << " of " << loop.count << " in round " << round;
        }
    }
}

} // namespace
