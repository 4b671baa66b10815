#include "speech/ThreadPool.h"

#include <algorithm>
#include <chrono>

namespace speech {

namespace {

// Polls `ready` for a short while; false when it did not become true.
template <typename Ready> bool spinUntil(Ready ready) {
    constexpr auto spinTime = std::chrono::microseconds(50);
    const auto deadline = std::chrono::steady_clock::now() + spinTime;
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
        if (i % 64 == 0 && std::chrono::steady_clock::now() > deadline)
            return false;
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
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
    {
        const std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        chunk_ = chunk;
        next_.store(0, std::memory_order_relaxed);
        busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    runChunks();
    const auto done = [this] { return busy_.load(std::memory_order_acquire) == 0; };
    if (!spinUntil(done)) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, done);
    }
    body_ = nullptr;
}

void ThreadPool::runChunks() {
    for (;;) {
        const std::int64_t begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (begin >= count_)
            return;
        (*body_)(begin, std::min(begin + chunk_, count_));
    }
}

void ThreadPool::work() {
    std::uint64_t seen = 0;
    const auto called = [&] {
        return stopping_.load(std::memory_order_relaxed) ||
               generation_.load(std::memory_order_acquire) != seen;
    };
    for (;;) {
        if (!spinUntil(called)) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, called);
        }
        if (stopping_)
            return;
        seen = generation_.load(std::memory_order_acquire);
        runChunks();
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const std::lock_guard lock(mutex_);
            finished_.notify_one();
        }
    }
}

} // namespace speech
