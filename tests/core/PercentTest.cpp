/*
 * Checks that wholePercent truncates a fraction to a whole percent from 0 to 100. Values below
 * zero and NaN give 0, and values above one give 100.
 */
#include "core/Percent.h"

#include <gtest/gtest.h>
#include <limits>

TEST(WholePercent, CutsTheDecimalFractionWithoutBinaryRoundingLoss) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double fraction;
        int percent;
    } rows[] = {
        {0.29, 29},      {0.57, 57},     {0.58, 58},      {0.999, 99}, {0.9999999999999999, 99},
        {0.05, 5},       {0.5, 50},      {0.1 + 0.2, 30}, {0.0001, 0}, {1e-300, 0},
        {0, 0},          {1, 100},       {1.7, 100},      {-0.2, 0},   {nan, 0},
        {infinity, 100}, {-infinity, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(wholePercent(row.fraction), row.percent) << row.fraction;
    }
    // Every whole percent written as a fraction reads back as itself.
    for (int percent = 0; percent <= 100; ++percent) {
        // In double arithmetic 0.29 * 100 evaluates to 28.999999999999996, so truncating alone
        // would give 28; this loop requires every p / 100.0 to read back as p.
        EXPECT_EQ(wholePercent(percent / 100.0), percent);
    }
}
