/*
 * Checks CachedAttention's two ways of splitting work against each other and against a
 * double-precision reference. Keys and values are half-precision caches laid out head by head,
 * with capacity rows of headSize values per head. byHeads is run on one four-thread pool,
 * byPositions on pools of one, three and eight threads, and every output element is compared.
 */
#include "speech/CachedAttention.h"

#include "speech/Kernels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

using speech::CachedAttention;

struct Case {
    std::int64_t rows;  // cached rows per head
    std::int64_t count; // query rows
    bool causal;
};

// Splitting over cached positions and merging the slices' softmax sums gives what one task per
// head gives, with any number of threads, and both give plain double-precision attention.
TEST(CachedAttention, PositionSplitAgreesWithHeadSplit) {
    constexpr std::int64_t heads = 3;
    constexpr std::int64_t headSize = 20;
    constexpr std::int64_t state = heads * headSize;
    speech::ThreadPool pool(4);
    speech::ThreadPool one(1), three(3), eight(8);
    std::mt19937 random(11);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    // Covers a single cached row, two rows, 1500 rows for splits with many slices, and causal
    // cases with several queries.
    for (const Case c : {Case{1, 1, false}, Case{2, 1, false}, Case{1500, 1, false},
                         Case{2, 2, true}, Case{1500, 3, true}, Case{1500, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.count << " queries");
        // The two spare rows per head are filled with random data too, so reading them would
        // change the results.
        const std::int64_t capacity = c.rows + 2; // room the queries must not read
        std::vector<std::uint16_t> keys(static_cast<std::size_t>(heads * capacity * headSize));
        std::vector<std::uint16_t> values(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Scores far apart in some rows, so that slices have different maxima.
            keys[i] = speech::kernels::floatToHalf(normal(random) * (i % 7 == 0 ? 4.0f : 1.0f));
            values[i] = speech::kernels::floatToHalf(normal(random));
        }
        std::vector<float> q(static_cast<std::size_t>(c.count * state));
        for (float& value : q)
            value = normal(random);
        // The causal queries see up to the last cached row, as a decoder's new tokens do.
        const CachedAttention::Visible visible{c.causal ? c.rows - c.count + 1 : c.rows, c.causal};
        const CachedAttention::Cache cache{keys.data(), values.data(), capacity};

        CachedAttention attention(heads, headSize);
        // Filled with NaN, so any output element left unwritten fails every comparison.
        std::vector<float> byHeads(q.size(), NAN);
        attention.byHeads(pool, cache, q.data(), c.count, visible, byHeads.data());
        std::vector<std::vector<float>> byPositions;
        for (speech::ThreadPool* threads : {&one, &three, &eight}) {
            byPositions.emplace_back(q.size(), NAN);
            attention.byPositions(*threads, cache, q.data(), c.count, visible,
                                  byPositions.back().data());
        }

        for (std::int64_t i = 0; i < c.count; ++i)
            for (std::int64_t head = 0; head < heads; ++head) {
                // The reference computes scaled dot-product scores, a softmax and a weighted sum
                // of values, all in double over the rows visible.of(i) allows for query i.
                const std::int64_t n = visible.of(i);
                std::vector<double> weights(static_cast<std::size_t>(n));
                double total = 0.0;
                for (std::int64_t r = 0; r < n; ++r) {
                    double score = 0.0;
                    for (std::int64_t d = 0; d < headSize; ++d)
                        score += q[static_cast<std::size_t>(i * state + head * headSize + d)] *
                                 static_cast<double>(
                                     speech::kernels::halfToFloat(keys[static_cast<std::size_t>(
                                         (head * capacity + r) * headSize + d)]));
                    // Scores are scaled by 1/sqrt(headSize), here 1/sqrt(20).
                    weights[static_cast<std::size_t>(r)] = score / std::sqrt(double{headSize});
                }
                // Subtracting the largest score keeps std::exp in range and leaves the softmax
                // unchanged.
                const double top = *std::max_element(weights.begin(), weights.end());
                for (double& w : weights)
                    total += (w = std::exp(w - top));
                for (std::int64_t d = 0; d < headSize; ++d) {
                    double expected = 0.0;
                    for (std::int64_t r = 0; r < n; ++r)
                        expected += weights[static_cast<std::size_t>(r)] / total *
                                    speech::kernels::halfToFloat(values[static_cast<std::size_t>(
                                        (head * capacity + r) * headSize + d)]);
                    const auto at = static_cast<std::size_t>(i * state + head * headSize + d);
                    for (const std::vector<float>& split : byPositions)
                        EXPECT_NEAR(split[at], byHeads[at], 4e-6 * (1 + std::abs(expected)));
                    // Both paths must also match the double-precision reference within an absolute
                    // 2e-5.
                    EXPECT_NEAR(byHeads[at], expected, 2e-5);
                }
            }
    }
}

} // namespace
