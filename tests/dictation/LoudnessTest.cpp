#include "dictation/Loudness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<float> constant(std::size_t n, float value) {
    return std::vector<float>(n, value);
}

TEST(Loudness, TakesTheLoudestWholeWindow) {
    EXPECT_EQ(loudness({}), 0.0f);
    // Shorter than a window: the whole buffer.
    EXPECT_FLOAT_EQ(loudness(constant(1599, 0.5f)), 0.5f);
    // 3199 samples: the tail after the first window is ignored, however loud.
    std::vector<float> samples = constant(1600, 0.1f);
    samples.resize(3199, 0.9f);
    EXPECT_NEAR(loudness(samples), 0.1f, 1e-5);
    // 3200 samples: the louder of two windows.
    samples.push_back(0.9f);
    EXPECT_NEAR(loudness(samples), 0.9f, 1e-5);
    // The root mean square, not the peak.
    std::vector<float> alternating(1600);
    for (std::size_t i = 0; i < alternating.size(); ++i) {
        alternating[i] = i % 2 == 0 ? 0.3f : 0.0f;
    }
    EXPECT_NEAR(loudness(alternating), 0.3f / std::sqrt(2.0f), 1e-6);
}

TEST(QuietSplit, CutsInTheQuietestWindowOfTheLookback) {
    // Too short for two windows, or no whole window in the lookback: after the last sample.
    EXPECT_EQ(quietSplit(constant(3200, 0.5f), 1.2), 3200u);
    EXPECT_EQ(quietSplit(constant(3201, 0.5f), 0.0), 3201u);

    // 40000 samples, lookback 1.2 s: windows start at 20800, 21600, …, 38400.
    std::vector<float> samples = constant(40000, 0.5f);
    const auto quieten = [&samples](std::size_t start) {
        std::fill(samples.begin() + static_cast<long>(start),
                  samples.begin() + static_cast<long>(start + 1600), 0.0f);
    };
    quieten(30400);
    EXPECT_EQ(quietSplit(samples, 1.2), 31200u);
    // Two equally quiet windows: the earlier one.
    quieten(24000);
    EXPECT_EQ(quietSplit(samples, 1.2), 24800u);
    // Silence before the lookback does not count.
    samples = constant(40000, 0.5f);
    quieten(10000);
    quieten(38400);
    EXPECT_EQ(quietSplit(samples, 1.2), 39200u);
    // All equal: the first window of the lookback.
    EXPECT_EQ(quietSplit(constant(40000, 0.5f), 1.2), 20800u + 800u);
    // A lookback longer than the recording starts at sample 0.
    samples = constant(8000, 0.5f);
    quieten(0);
    EXPECT_EQ(quietSplit(samples, 10.0), 800u);
}

} // namespace
