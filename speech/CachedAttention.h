#pragma once

// Scaled dot-product attention of query rows over keys and values cached in half precision head
// by head ([heads][capacity][headSize]), so that the rows one head reads lie next to each other.

#include "speech/ThreadPool.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace speech {

class CachedAttention {
public:
    struct Cache {
        const std::uint16_t* keys;
        const std::uint16_t* values;
        std::int64_t capacity; // rows per head
    };
    // Query row i sees the cached rows [0, first + i) when causal, else [0, first).
    struct Visible {
        std::int64_t first;
        bool causal;

        std::int64_t of(std::int64_t i) const { return causal ? first + i : first; }
    };

    CachedAttention(std::int64_t heads, std::int64_t headSize);

    // out[i] = the heads' attention outputs side by side, for `count` query rows q[i] of
    // heads * headSize values. Picks the split that keeps every thread busy.
    void operator()(ThreadPool& pool, const Cache& cache, const float* q, std::int64_t count,
                    Visible visible, float* out);

    // One task per query row and head: enough tasks when many rows are fed at once.
    void byHeads(ThreadPool& pool, const Cache& cache, const float* q, std::int64_t count,
                 Visible visible, float* out);
    // One task per head and slice of cached rows, the slices' partial softmax sums merged by
    // the task that finishes a head's last slice: a single row still spreads over every thread,
    // in a single parallel loop, and reads memory in order.
    void byPositions(ThreadPool& pool, const Cache& cache, const float* q, std::int64_t count,
                     Visible visible, float* out);

private:
    // Out = the group's (query row's and head's) slices merged, weighted by their sums.
    void merge(std::int64_t group, std::int64_t slices, float* target) const;

    std::int64_t heads_;
    std::int64_t headSize_;
    float scale_;
    // Per query row, head and slice: the largest score, the sum of exp(score - largest) and
    // the unnormalised output.
    std::vector<float> maxima_, sums_, partials_;
    // Per query row and head: the slices not yet done.
    std::vector<std::atomic<std::int64_t>> unmerged_;
};

} // namespace speech
