#pragma once

// Scaled dot-product attention of query rows over keys and values cached in half precision head
// by head ([heads][capacity][headSize]), so that the rows one head reads lie next to each other.

#include "speech/ThreadPool.h"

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
    // One task per slice of cached rows, for all heads, the slices' partial softmax sums merged
    // at the end: a single row still spreads over every thread and reads memory in order.
    void byPositions(ThreadPool& pool, const Cache& cache, const float* q, std::int64_t count,
                     Visible visible, float* out);

private:
    std::int64_t heads_;
    std::int64_t headSize_;
    float scale_;
    // Per slice, query row and head: the largest score and the sum of exp(score - largest);
    // per slice and query row: the heads' unnormalised outputs.
    std::vector<float> maxima_, sums_, partials_;
    std::vector<float> weights_; // per slice, while merging
};

} // namespace speech
