#include "speech/ThreadPool.h"

#include <algorithm>
#include <chrono>

namespace speech {

namespace {

// The item index of a loop that takes no more chunks.
constexpr std::uint64_t closed = 0xFFFFFFFFU;

// Polls `ready` for a short while; false when it did not become true. After the first few
// microseconds each poll gives the core away: when the machine has more threads to run than
// cores, the thread being waited for may be one of those waiting for a core.
template <typename Ready> bool spinUntil(Ready ready) {
    using Clock = std::chrono::steady_clock;
    constexpr auto spinTime = std::chrono::microseconds(50);
    constexpr auto busyTime = std::chrono::microseconds(5);
    const auto start = Clock::now();
    bool yielding = false;
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
        if (yielding) {
            std::this_thread::yield();
        } else {
#if defined(__x86_64__)
            __builtin_ia32_pause();
#endif
        }
        if (i % 64 == 0) {
            const auto spent = Clock::now() - start;
            if (spent > spinTime)
                return false;
            yielding = spent > busyTime;
        }
    }
}

} // namespace

ThreadPool::ThreadPool(int threads) {
    for (int i = 1; i < std::max(threads, 1); ++i)
        workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    workers_.clear(); // joins, while the state the workers use is still alive
}

void ThreadPool::parallelFor(std::int64_t count, std::int64_t grain,
                             const std::function<void(std::int64_t, std::int64_t)>& body) {
    if (count <= 0)
        return;
    // A few chunks per thread balance uneven work without much hand-over cost.
    const std::int64_t chunk = std::max<std::int64_t>(std::max<std::int64_t>(grain, 1),
                                                      (count + 4 * size() - 1) / (4 * size()));
    if (workers_.empty() || chunk >= count) {
        body(0, count);
        return;
    }
    // Closed first: a worker still holding the previous loop's claim must fail to take a chunk
    // once any field has changed. Loops thus take two generations, the closed one odd.
    const std::uint64_t previous = claim_.load() >> 32;
    claim_.store(((previous + 1) << 32) | closed);
    const auto generation = static_cast<std::uint32_t>(previous + 2);
    body_.store(&body, std::memory_order_release);
    count_.store(count, std::memory_order_release);
    chunk_.store(chunk, std::memory_order_release);
    done_.store(0, std::memory_order_release);
    {
        // Under the lock, so that a worker between its check and its wait sees the new loop.
        const std::lock_guard lock(mutex_);
        claim_.store(std::uint64_t{generation} << 32, std::memory_order_release);
    }
    wake_.notify_all();
    runChunks(generation);
    const auto done = [&] { return done_.load(std::memory_order_acquire) == count; };
    if (!spinUntil(done)) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, done);
    }
}

void ThreadPool::runChunks(std::uint32_t generation) {
    std::int64_t ran = 0;
    std::int64_t count = 0;
    std::uint64_t claim = claim_.load(std::memory_order_acquire);
    for (;;) {
        if (claim >> 32 != generation)
            break;
        // Read before the claim; a successful claim proves they still belong to `generation`.
        const auto* body = body_.load(std::memory_order_acquire);
        count = count_.load(std::memory_order_acquire);
        const std::int64_t chunk = chunk_.load(std::memory_order_acquire);
        const auto begin = static_cast<std::int64_t>(claim & 0xFFFFFFFFU);
        if (begin >= count)
            break;
        const std::int64_t end = std::min(begin + chunk, count);
        if (!claim_.compare_exchange_weak(claim, claim + static_cast<std::uint64_t>(end - begin),
                                          std::memory_order_acquire))
            continue;
        (*body)(begin, end);
        ran += end - begin;
        claim = claim_.load(std::memory_order_acquire);
    }
    // Only a thread that ran chunks reports them; `count` is then that of their loop.
    if (ran > 0 && done_.fetch_add(ran, std::memory_order_acq_rel) + ran == count) {
        const std::lock_guard lock(mutex_);
        finished_.notify_one();
    }
}

void ThreadPool::work() {
    std::uint32_t seen = 0;
    const auto generation = [this] {
        return static_cast<std::uint32_t>(claim_.load(std::memory_order_acquire) >> 32);
    };
    const auto called = [&] {
        return stopping_.load(std::memory_order_relaxed) || generation() != seen;
    };
    for (;;) {
        if (!spinUntil(called)) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, called);
        }
        if (stopping_)
            return;
        seen = generation();
        runChunks(seen);
    }
}

} // namespace speech
