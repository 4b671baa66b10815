/*
 * Computes multi-head attention of query rows against cached keys and values, with one of two
 * parallel plans. When there are enough (row, head) pairs for about four per pool thread, each
 * task handles one pair whole. Otherwise each pair's visible cache rows are cut into slices that
 * are computed apart and merged by rescaling to a common maximum, so a few long rows still spread
 * over every thread. The split plan keeps its per-slice results in members reused across calls, so
 * calls on one object run one at a time.
 */
#include "speech/CachedAttention.h"

#include "speech/Kernels.h"

#include <algorithm>
#include <cmath>

namespace speech {

namespace {

// Fewer cached rows than this per slice cost more in merging than they save.
constexpr std::int64_t minimumSliceRows = 32;

} // namespace

// For headSize 64 the scale is 0.125.
CachedAttention::CachedAttention(std::int64_t heads, std::int64_t headSize)
    : heads_(heads)
    , headSize_(headSize)
    , scale_(static_cast<float>(1.0 / std::sqrt(static_cast<double>(headSize)))) {}

void CachedAttention::operator()(ThreadPool& pool, const Cache& cache, const float* q,
                                 std::int64_t count, Visible visible, float* out) {
    // With 8 threads, 32 pairs or more go by heads: 1 row with 32 heads does, 1 row with 8 heads
    // does not.
    if (count * heads_ >= 4 * pool.size())
        byHeads(pool, cache, q, count, visible, out);
    else
        byPositions(pool, cache, q, count, visible, out);
}

void CachedAttention::byHeads(ThreadPool& pool, const Cache& cache, const float* q,
                              std::int64_t count, Visible visible, float* out) {
    // A query or output row holds all heads side by side; pair (i, head) starts at i * state +
    // head * headSize_.
    const std::int64_t state = heads_ * headSize_;
    const kernels::KernelSet& k = kernels::bestKernels();
    pool.parallelFor(count * heads_, 1, [&](std::int64_t begin, std::int64_t end) {
        thread_local std::vector<float> scores;
        thread_local std::vector<float> query;
        query.resize(static_cast<std::size_t>(headSize_));
        for (std::int64_t item = begin; item < end; ++item) {
            const std::int64_t i = item / heads_;
            const std::int64_t head = item % heads_;
            const std::int64_t offset = i * state + head * headSize_;
            const std::int64_t n = visible.of(i);
            scores.resize(static_cast<std::size_t>(n));
            // The scale goes on the query so that the scores come out scaled.
            for (std::int64_t c = 0; c < headSize_; ++c)
                query[static_cast<std::size_t>(c)] = q[offset + c] * scale_;
            // The cache holds each head's rows together, capacity rows per head, so this is the
            // head's first row.
            const std::int64_t first = head * cache.capacity * headSize_;
            k.dotRowsHalf(query.data(), cache.keys + first, headSize_, n, headSize_, scores.data());
            k.softmax(scores.data(), n);
            std::fill(out + offset, out + offset + headSize_, 0.0f);
            k.axpyRowsHalf(scores.data(), cache.values + first, headSize_, n, headSize_,
                           out + offset);
        }
    });
}

void CachedAttention::byPositions(ThreadPool& pool, const Cache& cache, const float* q,
                                  std::int64_t count, Visible visible, float* out) {
    const std::int64_t state = heads_ * headSize_;
    const std::int64_t groups = count * heads_; // query row i and head: i * heads_ + head
    // The longest span is taken from the first and last rows only, so the rows' visible counts
    // must not peak in between.
    const std::int64_t longest = std::max(visible.of(0), visible.of(count - 1));
    // Enough slices per group for a few tasks per thread, so that a late thread holds up little.
    const std::int64_t wanted = std::max<std::int64_t>(1, (4 * pool.size() + groups - 1) / groups);
    // E.g. 8 threads, 1 row, 4 heads, 1000 visible rows: wanted = ceil(32 / 4) = 8, ceil(1000 /
    // 32) = 32 is clamped to 8 slices, and length is 125.
    const std::int64_t slices =
        std::clamp<std::int64_t>((longest + minimumSliceRows - 1) / minimumSliceRows, 1, wanted);
    const std::int64_t length = (longest + slices - 1) / slices;
    const auto entries = static_cast<std::size_t>(groups * slices);
    maxima_.resize(entries);
    sums_.resize(entries);
    partials_.resize(entries * static_cast<std::size_t>(headSize_));
    // Atomics cannot be moved, so the vector is rebuilt instead of resized, and only when it must
    // grow.
    if (static_cast<std::int64_t>(unmerged_.size()) < groups)
        unmerged_ = std::vector<std::atomic<std::int64_t>>(static_cast<std::size_t>(groups));
    for (std::int64_t group = 0; group < groups; ++group)
        unmerged_[static_cast<std::size_t>(group)].store(slices, std::memory_order_relaxed);
    const kernels::KernelSet& k = kernels::bestKernels();
    // Tasks run a group's slices in turn, each group's rows lying together in the cache; the
    // task finishing a group's last slice merges the group's slices.
    pool.parallelFor(groups * slices, 1, [&](std::int64_t begin, std::int64_t end) {
        thread_local std::vector<float> scores;
        thread_local std::vector<float> query;
        scores.resize(static_cast<std::size_t>(length));
        query.resize(static_cast<std::size_t>(headSize_));
        for (std::int64_t task = begin; task < end; ++task) {
            const std::int64_t group = task / slices;
            const std::int64_t slice = task % slices;
            const std::int64_t i = group / heads_;
            const std::int64_t head = group % heads_;
            const auto entry = static_cast<std::size_t>(task);
            const std::int64_t from = slice * length;
            // The slice is clipped to row i's visible count: with 300 visible and length 125,
            // slice 2 has 50 rows and any later slice has none.
            const std::int64_t n = std::min(from + length, visible.of(i)) - from;
            if (n <= 0) { // past this row's visible end: adds nothing
                maxima_[entry] = -INFINITY;
                sums_[entry] = 0.0f;
            } else {
                const float* qHead = q + i * state + head * headSize_;
                for (std::int64_t c = 0; c < headSize_; ++c)
                    query[static_cast<std::size_t>(c)] = qHead[c] * scale_;
                const std::int64_t first = (head * cache.capacity + from) * headSize_;
                k.dotRowsHalf(query.data(), cache.keys + first, headSize_, n, headSize_,
                              scores.data());
                // Subtracting the slice's own maximum keeps exp from overflowing; the exponentials
                // then weight the value rows summed into the partial.
                const float maximum = *std::max_element(scores.begin(), scores.begin() + n);
                maxima_[entry] = maximum;
                sums_[entry] = k.exponentiate(scores.data(), n, maximum);
                float* partial = partials_.data() + task * headSize_;
                std::fill(partial, partial + headSize_, 0.0f);
                k.axpyRowsHalf(scores.data(), cache.values + first, headSize_, n, headSize_,
                               partial);
            }
            // acq_rel makes every slice's writes visible to the one task that takes the count to
            // zero, and only that task merges.
            if (unmerged_[static_cast<std::size_t>(group)].fetch_sub(
                    1, std::memory_order_acq_rel) == 1)
                merge(group, slices, out + i * state + head * headSize_);
        }
    });
}

void CachedAttention::merge(std::int64_t group, std::int64_t slices, float* target) const {
    // Each slice's sums are relative to its own largest score: rescaled to the group's.
    const auto first = static_cast<std::size_t>(group * slices);
    const auto last = first + static_cast<std::size_t>(slices);
    // Slice maxima of 2 and 5 give 5, so the first slice's sum and partial are scaled by exp(2 −
    // 5), about 0.05.
    const float maximum = *std::max_element(maxima_.begin() + static_cast<std::ptrdiff_t>(first),
                                            maxima_.begin() + static_cast<std::ptrdiff_t>(last));
    float total = 0.0f;
    for (std::size_t entry = first; entry < last; ++entry)
        if (sums_[entry] != 0.0f)
            total += std::exp(maxima_[entry] - maximum) * sums_[entry];
    const kernels::KernelSet& k = kernels::bestKernels();
    std::fill(target, target + headSize_, 0.0f);
    for (std::size_t entry = first; entry < last; ++entry)
        if (sums_[entry] != 0.0f)
            k.axpy(std::exp(maxima_[entry] - maximum) / total,
                   partials_.data() + entry * static_cast<std::size_t>(headSize_), target,
                   headSize_);
}

} // namespace speech
