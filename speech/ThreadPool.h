#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace speech {

// A fixed set of worker threads for data-parallel loops. The calling thread works too, so a
// pool of one runs everything inline. Used from one thread at a time.
//
// Decoding one token hands out hundreds of small loops, so between loops the workers spin
// briefly before they sleep: waking a sleeping thread costs more than many of those loops.
// A loop ends when its items are done, not when every worker has checked in: on a busy machine
// a descheduled worker would otherwise hold up each of those loops.
class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls body(begin, end) over disjoint ranges covering [0, count), in parallel, and returns
    // when all are done. Ranges hold at least `grain` items. body must not throw. count < 2^32.
    void parallelFor(std::int64_t count, std::int64_t grain,
                     const std::function<void(std::int64_t, std::int64_t)>& body);

private:
    void work();
    // Runs chunks of the loop of `generation` while any are left.
    void runChunks(std::uint32_t generation);

    std::vector<std::jthread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::atomic<bool> stopping_{false};

    // The loop being run: its generation in the high half of `claim_`, the next unclaimed item
    // in the low half. A worker takes a chunk only by moving `claim_` on within the generation
    // it read the loop's fields under, so a late worker never runs a chunk of a later loop with
    // an earlier loop's body. The fields the threads write lie on cache lines of their own, so
    // that claiming a chunk does not take the loop's fields away from the other threads.
    alignas(64) std::atomic<std::uint64_t> claim_{0};
    alignas(64) std::atomic<const std::function<void(std::int64_t, std::int64_t)>*> body_{nullptr};
    std::atomic<std::int64_t> count_{0};
    std::atomic<std::int64_t> chunk_{1};
    // Items done, added by each thread once it finds no chunk left rather than chunk by chunk.
    alignas(64) std::atomic<std::int64_t> done_{0};
};

} // namespace speech
