#include "platform/SampleConverter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

// Two seconds of a 440 Hz tone at 48 kHz in stereo, with the channels at different levels.
std::vector<float> stereoTone() {
    std::vector<float> frames;
    for (int i = 0; i < 96000; ++i) {
        const float x = std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * i / 48000.0f);
        frames.push_back(0.8f * x);
        frames.push_back(0.4f * x);
    }
    return frames;
}

TEST(SampleConverter, ConvertsBlocksAsOneContinuousStream) {
    const std::vector<float> input = stereoTone();
    const std::size_t frameCount = input.size() / 2;

    const auto whole = platform::SampleConverter::make(48000, 2);
    ASSERT_NE(whole, nullptr);
    std::vector<float> once;
    ASSERT_TRUE(whole->convert(input.data(), frameCount, once));

    // The same audio in capture-sized blocks must come out the same: the resampler keeps its
    // state from one block to the next instead of starting afresh at every block.
    const auto blocks = platform::SampleConverter::make(48000, 2);
    std::vector<float> blockwise;
    for (std::size_t start = 0; start < frameCount; start += 4096) {
        const std::size_t count = std::min<std::size_t>(4096, frameCount - start);
        ASSERT_TRUE(blocks->convert(input.data() + 2 * start, count, blockwise));
    }
    ASSERT_EQ(blockwise.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        ASSERT_NEAR(blockwise[i], once[i], 1e-4) << "sample " << i;
    }

    // 16 kHz (less the resampler's delay), mono at the mean of the channels' levels.
    EXPECT_NEAR(static_cast<double>(once.size()), 32000.0, 200.0);
    const float peak = *std::max_element(once.begin() + 1000, once.end());
    EXPECT_NEAR(peak, 0.6f, 0.01f);
}

TEST(SampleConverter, RefusesFormatsWithoutSamples) {
    EXPECT_EQ(platform::SampleConverter::make(0, 2), nullptr);
    EXPECT_EQ(platform::SampleConverter::make(-44100, 1), nullptr);
    EXPECT_EQ(platform::SampleConverter::make(48000, 0), nullptr);
}

} // namespace
