#include "speech/CachedAttention.h"

#include "speech/Kernels.h"

#include <algorithm>
#include <cmath>

namespace speech {

namespace {

// Fewer cached rows than this per slice cost more in merging than they save.
constexpr std::int64_t minimumSliceRows = 32;

} // namespace

CachedAttention::CachedAttention(std::int64_t heads, std::int64_t headSize)
    : heads_(heads)
    , headSize_(headSize)
    , scale_(static_cast<float>(1.0 / std::sqrt(static_cast<double>(headSize)))) {}

void CachedAttention::operator()(ThreadPool& pool, const Cache& cache, const float* q,
                                 std::int64_t count, Visible visible, float* out) {
    if (count * heads_ >= 4 * pool.size())
        byHeads(pool, cache, q, count, visible, out);
    else
        byPositions(pool, cache, q, count, visible, out);
}

void CachedAttention::byHeads(ThreadPool& pool, const Cache& cache, const float* q,
                              std::int64_t count, Visible visible, float* out) {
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
    const std::int64_t longest = std::max(visible.of(0), visible.of(count - 1));
    const std::int64_t slices = std::clamp<std::int64_t>(
        (longest + minimumSliceRows - 1) / minimumSliceRows, 1, pool.size());
    const std::int64_t length = (longest + slices - 1) / slices;
    const auto entries = static_cast<std::size_t>(slices * count * heads_);
    maxima_.resize(entries);
    sums_.resize(entries);
    partials_.resize(static_cast<std::size_t>(slices * count * state));
    const kernels::KernelSet& k = kernels::bestKernels();
    pool.parallelFor(slices, 1, [&](std::int64_t begin, std::int64_t end) {
        thread_local std::vector<float> scores;
        thread_local std::vector<float> query;
        scores.resize(static_cast<std::size_t>(length));
        query.resize(static_cast<std::size_t>(headSize_));
        for (std::int64_t slice = begin; slice < end; ++slice)
            for (std::int64_t i = 0; i < count; ++i) {
                const std::int64_t from = slice * length;
                const std::int64_t n = std::min(from + length, visible.of(i)) - from;
                for (std::int64_t head = 0; head < heads_; ++head) {
                    const auto entry =
                        static_cast<std::size_t>((slice * count + i) * heads_ + head);
                    if (n <= 0) { // past this row's visible end: adds nothing
                        maxima_[entry] = -INFINITY;
                        sums_[entry] = 0.0f;
                        continue;
                    }
                    const float* qHead = q + i * state + head * headSize_;
                    for (std::int64_t c = 0; c < headSize_; ++c)
                        query[static_cast<std::size_t>(c)] = qHead[c] * scale_;
                    const std::int64_t first = (head * cache.capacity + from) * headSize_;
                    k.dotRowsHalf(query.data(), cache.keys + first, headSize_, n, headSize_,
                                  scores.data());
                    const float maximum = *std::max_element(scores.begin(), scores.begin() + n);
                    maxima_[entry] = maximum;
                    sums_[entry] = k.exponentiate(scores.data(), n, maximum);
                    float* partial =
                        partials_.data() + (slice * count + i) * state + head * headSize_;
                    std::fill(partial, partial + headSize_, 0.0f);
                    k.axpyRowsHalf(scores.data(), cache.values + first, headSize_, n, headSize_,
                                   partial);
                }
            }
    });
    // Each slice's sums are relative to its own largest score: rescaled to the row's. Few rows
    // and heads come here, so this runs on the calling thread rather than in one more loop.
    weights_.resize(static_cast<std::size_t>(slices));
    for (std::int64_t i = 0; i < count; ++i)
        for (std::int64_t head = 0; head < heads_; ++head) {
            const auto entry = [&](std::int64_t slice) {
                return static_cast<std::size_t>((slice * count + i) * heads_ + head);
            };
            float maximum = -INFINITY;
            for (std::int64_t slice = 0; slice < slices; ++slice)
                maximum = std::max(maximum, maxima_[entry(slice)]);
            float total = 0.0f;
            for (std::int64_t slice = 0; slice < slices; ++slice) {
                const float weight =
                    sums_[entry(slice)] == 0.0f ? 0.0f : std::exp(maxima_[entry(slice)] - maximum);
                weights_[static_cast<std::size_t>(slice)] = weight;
                total += weight * sums_[entry(slice)];
            }
            float* target = out + i * state + head * headSize_;
            std::fill(target, target + headSize_, 0.0f);
            for (std::int64_t slice = 0; slice < slices; ++slice) {
                const float weight = weights_[static_cast<std::size_t>(slice)] / total;
                if (weight != 0.0f)
                    k.axpy(weight,
                           partials_.data() + (slice * count + i) * state + head * headSize_,
                           target, headSize_);
            }
        }
}

} // namespace speech
