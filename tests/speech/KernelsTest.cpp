/*
 * Checks every kernel set the machine offers: the portable set always, and the AVX2 and AVX-512
 * sets when their getters return one. Each parameterized test runs once per set. Hand-built blocks
 * with known codes pin down the dequantizer for each block layout, and random vectors check the
 * float kernels against double arithmetic. The integer quantizer, the quantized dot products and
 * the panel packing and multiplication are checked against the scalar reference, which is itself
 * checked against plain sums. A last test sends all 65536 half-precision patterns through the
 * conversion functions.
 */
#include "speech/Kernels.h"

#include "speech/KernelsScalar.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

using speech::TensorType;
using speech::kernels::KernelSet;

// A kernel set paired with the name used for its test instances; the set is only pointed to.
struct Named {
    std::string name;
    const KernelSet* set;
};

// The portable set is always tested; the AVX2 and AVX-512 sets are added only when their getters
// return non-null, so a machine without them runs fewer instances.
std::vector<Named> kernelSets() {
    std::vector<Named> sets{{"portable", &speech::kernels::portableKernels()}};
    if (const KernelSet* avx2 = speech::kernels::avx2Kernels())
        sets.push_back({"avx2", avx2});
    if (const KernelSet* avx512 = speech::kernels::avx512Kernels())
        sets.push_back({"avx512", avx512});
    return sets;
}

class Kernels : public testing::TestWithParam<Named> {
protected:
    const KernelSet& k() const { return *GetParam().set; }
};

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (const int v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

// Appends a 16-bit value low byte first, the order used for every block field written in these
// tests.
void append16(std::vector<std::byte>& out, std::uint16_t value) {
    out.push_back(static_cast<std::byte>(value & 0xFF));
    out.push_back(static_cast<std::byte>(value >> 8));
}

// One block of a 4/5-bit type whose codes run 0..31 (the fifth bit from the high word).
std::vector<std::byte> rampBlock(TensorType type) {
    // The block holds the half-precision scale, then the minimum for the _1 types, then four bytes
    // of fifth bits for the 5-bit types, then sixteen bytes of two 4-bit codes each. That gives
    // 18, 20, 22 and 24 bytes, and blockBytes must agree.
    std::vector<std::byte> block;
    append16(block, 0x3800); // d = 0.5
    if (type == TensorType::Q4_1 || type == TensorType::Q5_1)
        append16(block, 0xBC00); // m = -1
    const bool fiveBits = type == TensorType::Q5_0 || type == TensorType::Q5_1;
    if (fiveBits) // the fifth bit is set for odd j below 16 and for every j from 16 on
        for (const int b : {0xAA, 0xAA, 0xFF, 0xFF})
            block.push_back(static_cast<std::byte>(b));
    for (int j = 0; j < 16; ++j) // low nibble: value j, high nibble: value j + 16
        block.push_back(static_cast<std::byte>((j & 0xF) | ((15 - j) << 4)));
    return block;
}

// Recomputes the code rampBlock gave value j and applies each type's rule: Q4_0 centres on 8, Q5_0
// (the default case) on 16, and the _1 types add the minimum. For Q5_0 and j = 17 the nibble is 15
// - 1 = 14, the fifth bit makes it 30, and (30 - 16) * 0.5 = 7; for Q4_0 and j = 3 the value is (3
// - 8) * 0.5 = -2.5.
float expectedRamp(TensorType type, int j) {
    int code = j < 16 ? j : 15 - (j - 16);
    const bool fiveBits = type == TensorType::Q5_0 || type == TensorType::Q5_1;
    if (fiveBits && (j >= 16 || j % 2 == 1))
        code += 16;
    switch (type) {
    case TensorType::Q4_0:
        return static_cast<float>(code - 8) * 0.5f;
    case TensorType::Q4_1:
    case TensorType::Q5_1:
        return static_cast<float>(code) * 0.5f - 1.0f;
    default:
        return static_cast<float>(code - 16) * 0.5f;
    }
}

// The row's dot product with some floats equals that of its expanded values.
void expectRowDotWith(const KernelSet& k, TensorType type, const std::byte* row,
                      const float* values, int n) {
    // The inputs step by 0.25 from -0.5 to 1.0 and repeat every seven values; x holds at most 32
    // of them. The product is summed in double, and the bound is 1e-3 times one more than its
    // magnitude.
    float x[32];
    double expected = 0.0;
    for (int i = 0; i < n; ++i) {
        x[i] = 0.25f * static_cast<float>(i % 7) - 0.5f;
        expected += static_cast<double>(values[i]) * x[i];
    }
    EXPECT_NEAR(k.dotRow(type, row, x, n), expected, 1e-3 * (1 + std::abs(expected)))
        << speech::tensorTypeName(type);
}

TEST_P(Kernels, DequantizesEveryBlockLayout) {
    const auto expectRowDot = [&](TensorType type, const std::byte* row, const float* values,
                                  int n) { expectRowDotWith(k(), type, row, values, n); };
    for (const TensorType type :
         {TensorType::Q4_0, TensorType::Q4_1, TensorType::Q5_0, TensorType::Q5_1}) {
        const std::vector<std::byte> block = rampBlock(type);
        ASSERT_EQ(block.size(), static_cast<std::size_t>(speech::blockBytes(type)));
        float out[32];
        // Dequantized values must equal the ramp exactly, since each is a small multiple of 0.5.
        k().dequantizeRow(type, block.data(), out, 32);
        for (int j = 0; j < 32; ++j)
            EXPECT_EQ(out[j], expectedRamp(type, j))
                << speech::tensorTypeName(type) << " value " << j;
        expectRowDot(type, block.data(), out, 32);
    }
    // A Q8_0 block: scale 0.25, then 32 signed codes from -128 up to 120 in steps of 8, so value 0
    // is -32 and value 31 is 30.
    std::vector<std::byte> q8;
    append16(q8, 0x3400); // d = 0.25
    for (int j = 0; j < 32; ++j)
        q8.push_back(static_cast<std::byte>(static_cast<std::int8_t>(j * 8 - 128)));
    float out[32];
    k().dequantizeRow(TensorType::Q8_0, q8.data(), out, 32);
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(out[j], static_cast<float>(j * 8 - 128) * 0.25f);
    expectRowDot(TensorType::Q8_0, q8.data(), out, 32);

    // Nine halves, two bytes each, low byte first; the expected list includes the smallest
    // subnormal 2^-24, infinity, the largest finite half 65504 and negative zero, and every one
    // must convert exactly.
    const auto halves = bytes({0x00, 0x3C, 0x00, 0xC0, 0x01, 0x00, 0x00, 0x7C, 0xFF, 0x7B, 0x00,
                               0x80, 0x55, 0x35, 0x00, 0x00, 0x00, 0x38});
    float f16[9];
    k().dequantizeRow(TensorType::F16, halves.data(), f16, 9);
    const float expected[9] = {
        1.0f, -2.0f, std::ldexp(1.0f, -24), INFINITY, 65504.0f, -0.0f, 0.333251953125f, 0.0f, 0.5f};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f16[i], expected[i]) << i;

    std::vector<std::byte> finite = halves;
    // Byte 7 is the high byte of the fourth half, the infinity; its low byte is already 0, so that
    // half becomes zero, and f16[3] is set to zero to match.
    finite[7] = std::byte{0}; // no infinity in the dot products
    f16[3] = 0.0f;
    expectRowDot(TensorType::F16, finite.data(), f16, 9);
    // The float array's own bytes serve as the F32 row.
    expectRowDot(TensorType::F32, reinterpret_cast<const std::byte*>(f16), f16, 9);
}

TEST_P(Kernels, VectorKernelsAgreeWithPlainArithmetic) {
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 2.0f);
    // Lengths run from a single value to 1500, several of them not a multiple of 8 or 32, so
    // partial tails run too.
    for (const std::int64_t n : {1, 7, 8, 33, 64, 1500}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::vector<float> a(static_cast<std::size_t>(n)), b(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = normal(random);
            b[i] = normal(random);
        }
        double reference = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            reference += static_cast<double>(a[i]) * b[i];
        // The bound grows with the square root of the length: 4e-4 * sqrt(n), about 0.0155 for n =
        // 1500.
        EXPECT_NEAR(k().dot(a.data(), b.data(), n), reference, 1e-4 * std::sqrt(n) * 4);

        std::vector<std::uint16_t> half(a.size());
        // toHalf must give bit for bit what the scalar floatToHalf gives.
        k().toHalf(b.data(), half.data(), n);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(half[i], speech::kernels::floatToHalf(b[i]));
        // Five rows (a run of four and one more), n values apart, row r the half row rotated
        // by r, so that a row's result in the wrong place shows.
        constexpr int rowCount = 5;
        // Row r, value i holds half[(i + r) % n]; with n = 7, row 2 ends with half[1].
        std::vector<std::uint16_t> rows(rowCount * half.size());
        // Reads back the rounded half, so the expected sums use exactly the values the kernels see
        // rather than b.
        const auto value = [&](int r, std::int64_t i) {
            return speech::kernels::halfToFloat(rows[static_cast<std::size_t>(r * n + i)]);
        };
        for (int r = 0; r < rowCount; ++r)
            for (std::int64_t i = 0; i < n; ++i)
                rows[static_cast<std::size_t>(r * n + i)] =
                    half[static_cast<std::size_t>((i + r) % n)];
        float dots[rowCount];
        k().dotRowsHalf(a.data(), rows.data(), n, rowCount, n, dots);
        for (int r = 0; r < rowCount; ++r) {
            double expected = 0.0;
            for (std::int64_t i = 0; i < n; ++i)
                expected += static_cast<double>(a[static_cast<std::size_t>(i)]) * value(r, i);
            EXPECT_NEAR(dots[r], expected, 1e-4 * std::sqrt(n) * 4) << "row " << r;
        }

        std::vector<float> y = a;
        // Every weight is a power of two, so each product is exact and only the additions round.
        const float weights[rowCount] = {0.5f, 0.25f, -1.0f, 2.0f, -0.125f};
        // Adds each weighted row into y, which starts as a copy of a.
        k().axpyRowsHalf(weights, rows.data(), n, rowCount, n, y.data());
        for (std::int64_t i = 0; i < n; ++i) {
            double expected = a[static_cast<std::size_t>(i)];
            for (int r = 0; r < rowCount; ++r)
                expected += static_cast<double>(weights[r]) * value(r, i);
            EXPECT_NEAR(y[static_cast<std::size_t>(i)], expected, 1e-5 * (1 + std::abs(expected)));
        }

        std::vector<float> g = a;
        // Compared with the exact erf form of GELU, within 1e-6 relative.
        k().gelu(g.data(), n);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(g[i], 0.5 * a[i] * (1.0 + std::erf(a[i] / std::sqrt(2.0))),
                        1e-6 * (1 + std::abs(a[i])));

        std::vector<float> p = a;
        p[0] += 100.0f; // large offsets must not overflow
        // e^100 is about 2.7e43, beyond the float range, so exponentiating without first
        // subtracting the largest value would give infinities; the reference is shifted by p[0]
        // and computed in double.
        const double top = p[0];
        k().softmax(p.data(), n);
        double sum = 0.0;
        double denominator = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            denominator += std::exp(static_cast<double>(a[i]) + (i == 0 ? 100.0 : 0.0) - top);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double expected =
                std::exp(static_cast<double>(a[i]) + (i == 0 ? 100.0 : 0.0) - top) / denominator;
            // The 1e-30 floor lets values about e^-100 below the top, far under the smallest
            // normal float, come back as zero.
            EXPECT_NEAR(p[i], expected, 1e-6 * expected + 1e-30);
            sum += p[i];
        }
        // The outputs must also sum to 1 within 1e-5.
        EXPECT_NEAR(sum, 1.0, 1e-5);
    }
}

// Random rows of a quantized type with sensible scales (and minimums): every code pattern.
std::vector<std::byte> randomRows(TensorType type, std::int64_t rows, std::int64_t n,
                                  std::mt19937& random) {
    // Every byte starts random. Then each block's first two bytes get a half-precision scale in
    // [0.001, 0.1), and for the _1 types the next two get a negative minimum of the same size. The
    // codes take every pattern while the values stay moderate.
    std::vector<std::byte> out(speech::rowBytes(type, n) * static_cast<std::size_t>(rows));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> scale(0.001f, 0.1f);
    for (std::byte& b : out)
        b = static_cast<std::byte>(byte(random));
    const auto blockSize = static_cast<std::size_t>(speech::blockBytes(type));
    const bool minimum = type == TensorType::Q4_1 || type == TensorType::Q5_1;
    for (std::size_t at = 0; at < out.size(); at += blockSize) {
        for (int field = 0; field < (minimum ? 2 : 1); ++field) {
            const std::uint16_t half =
                speech::kernels::floatToHalf(field == 0 ? scale(random) : -scale(random));
            out[at + 2 * field] = static_cast<std::byte>(half & 0xFF);
            out[at + 2 * field + 1] = static_cast<std::byte>(half >> 8);
        }
    }
    return out;
}

constexpr TensorType quantizedTypes[] = {TensorType::Q4_0, TensorType::Q4_1, TensorType::Q5_0,
                                         TensorType::Q5_1, TensorType::Q8_0};

// Integer products against the portable reference, and the reference against the plain sum
// of the dequantized values: one block up to an odd number of blocks, so that both halves of
// the wide registers and the single-block tails run.
TEST_P(Kernels, IntegerProductsAgreeWithTheScalarReference) {
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const TensorType type : quantizedTypes)
        for (const std::int64_t n : {32, 64, 96, 160}) {
            SCOPED_TRACE(std::string(speech::tensorTypeName(type)) + ", n = " + std::to_string(n));
            // n / 32 gives 1, 2, 3 and 5 blocks per row.
            const std::int64_t blocks = n / 32;
            constexpr std::int64_t rows = 27; // two runs of twelve and a tail of three
            std::vector<float> x(static_cast<std::size_t>(rows * n));
            for (float& value : x)
                value = normal(random);
            // A single zero and, at the start of row 1, an all-zero block are placed among the
            // random values.
            x[5] = 0.0f;
            std::fill(x.begin() + n, x.begin() + n + 32, 0.0f); // a block of zeros

            std::vector<std::int8_t> values(x.size()), referenceValues(x.size());
            std::vector<float> scales(static_cast<std::size_t>(rows * blocks)), sums(scales.size());
            std::vector<float> referenceScales(scales.size()), referenceSums(scales.size());
            for (std::int64_t r = 0; r < rows; ++r) {
                // Kernel and scalar quantizer get the same rows, and their codes, per-block scales
                // and sums must be identical, float for float.
                k().quantizeRow(x.data() + r * n, n, values.data() + r * n,
                                scales.data() + r * blocks, sums.data() + r * blocks);
                speech::kernels::scalar::quantizeRow(
                    x.data() + r * n, n, referenceValues.data() + r * n,
                    referenceScales.data() + r * blocks, referenceSums.data() + r * blocks);
            }
            ASSERT_EQ(values, referenceValues);
            ASSERT_EQ(scales, referenceScales);
            ASSERT_EQ(sums, referenceSums);

            constexpr int outputs = 17; // a full panel and a panel of one row
            const std::vector<std::byte> weights = randomRows(type, outputs, n, random);
            const std::size_t stride = speech::rowBytes(type, n);
            std::vector<float> expected(static_cast<std::size_t>(rows * outputs));
            for (int o = 0; o < outputs; ++o) {
                std::vector<float> w(static_cast<std::size_t>(n));
                k().dequantizeRow(type, weights.data() + o * stride, w.data(), n);
                for (std::int64_t r = 0; r < rows; ++r) {
                    // The plain sum rebuilds each activation as its block scale times its code;
                    // the block sums are not needed here and are only passed to the dot products.
                    double plain = 0.0;
                    for (std::int64_t i = 0; i < n; ++i)
                        plain += static_cast<double>(w[static_cast<std::size_t>(i)]) *
                                 scales[static_cast<std::size_t>(r * blocks + i / 32)] *
                                 values[static_cast<std::size_t>(r * n + i)];
                    const float reference = speech::kernels::scalar::dotRowQuantized(
                        type, weights.data() + o * stride, values.data() + r * n,
                        scales.data() + r * blocks, sums.data() + r * blocks, n);
                    EXPECT_NEAR(reference, plain, 1e-5 * (1 + std::abs(plain)));
                    // The kernel's dot product must match the scalar reference, and that reference
                    // becomes the expected value for the panel checks.
                    EXPECT_NEAR(k().dotRowQuantized(
                                    type, weights.data() + o * stride, values.data() + r * n,
                                    scales.data() + r * blocks, sums.data() + r * blocks, n),
                                reference, 1e-5 * (1 + std::abs(reference)));
                    expected[static_cast<std::size_t>(r * outputs + o)] = reference;
                }
            }

            // A set without a panel multiply skips the packing and panel checks.
            if (k().multiplyPanel == nullptr)
                continue;
            const speech::kernels::QuantizedRows q{values.data(), scales.data(), sums.data(), n};
            std::vector<std::byte> panel(
                static_cast<std::size_t>(blocks * speech::kernels::panelBlockBytes));
            // Outputs are taken panelRows at a time, and the last panel holds what is left: count
            // is min(17 - first, panelRows).
            for (int first = 0; first < outputs; first += speech::kernels::panelRows) {
                const int count = std::min(outputs - first, speech::kernels::panelRows);
                k().packPanel(type, weights.data() + first * stride, stride, count, n,
                              panel.data());
                std::vector<std::byte> referencePanel(panel.size());
                // The kernel's packed bytes must equal the scalar packing exactly.
                speech::kernels::scalar::packPanel(type, weights.data() + first * stride, stride,
                                                   count, n, referencePanel.data());
                ASSERT_EQ(panel, referencePanel);
                // 27 rows, 26 and a single one: full runs of rows and tails of several lengths.
                for (const std::int64_t firstRow : {std::int64_t{0}, std::int64_t{1}, rows - 1}) {
                    const std::int64_t taken = rows - firstRow;
                    // c holds rows of outputs values and starts as NaN, and the multiply gets c
                    // shifted to column first, so any write outside columns first to first + count
                    // shows as a non-NaN. Row r of c holds activation row firstRow + r: with
                    // firstRow 1, row 0 of c is compared with expected row 1.
                    std::vector<float> c(static_cast<std::size_t>(rows * outputs), NAN);
                    std::vector<float> reference = c;
                    k().multiplyPanel(type, panel.data(), q, firstRow, taken, c.data() + first,
                                      outputs, count);
                    speech::kernels::scalar::multiplyPanel(type, panel.data(), q, firstRow, taken,
                                                           reference.data() + first, outputs,
                                                           count);
                    for (std::int64_t r = 0; r < taken; ++r)
                        for (int o = 0; o < outputs; ++o) {
                            const auto at = static_cast<std::size_t>(r * outputs + o);
                            if (o < first || o >= first + count) {
                                EXPECT_TRUE(std::isnan(c[at])) << "wrote outside the panel";
                                continue;
                            }
                            const float plain =
                                expected[static_cast<std::size_t>((firstRow + r) * outputs + o)];
                            EXPECT_NEAR(reference[at], plain, 1e-5 * (1 + std::abs(plain)));
                            // The kernel is held to the reference with a bound scaled by the plain
                            // value.
                            EXPECT_NEAR(c[at], reference[at], 1e-5 * (1 + std::abs(plain)));
                        }
                }
            }
        }
}

// Instances are named after the set, such as portable, avx2 or avx512.
INSTANTIATE_TEST_SUITE_P(Sets, Kernels, testing::ValuesIn(kernelSets()),
                         [](const testing::TestParamInfo<Named>& info) { return info.param.name; });

TEST(HalfPrecision, EveryHalfSurvivesTheRoundTripAndTiesGoToEven) {
    // Every one of the 65536 bit patterns except NaNs, whose exponent bits are all set and
    // fraction non-zero, must come back unchanged after a trip through float.
    for (std::uint32_t h = 0; h < 0x10000; ++h) {
        const auto half = static_cast<std::uint16_t>(h);
        const bool nan = (half & 0x7C00) == 0x7C00 && (half & 0x3FF) != 0;
        if (!nan) {
            ASSERT_EQ(speech::kernels::floatToHalf(speech::kernels::halfToFloat(half)), half) << h;
        }
    }
    // A half carries 10 fraction bits, so near 1 one step is 2^-10 and 2^-11 is exactly halfway. 1
    // + 2^-11 lies between 0x3C00 and 0x3C01 and goes to the even 0x3C00; 1 + 3 * 2^-11 lies
    // between 0x3C01 and 0x3C02 and goes to 0x3C02.
    EXPECT_EQ(speech::kernels::floatToHalf(1.0f + std::ldexp(1.0f, -11)),
              0x3C00); // tie, even below
    EXPECT_EQ(speech::kernels::floatToHalf(1.0f + 3 * std::ldexp(1.0f, -11)),
              0x3C02); // tie, even above
    // 70000 is above the largest finite half, 65504, and becomes infinity.
    EXPECT_EQ(speech::kernels::floatToHalf(70000.0f), 0x7C00);
    // The smallest subnormal is 2^-24: 2^-26, a quarter of it, rounds to zero, while 3 * 2^-26,
    // three quarters, rounds up to 0x0001.
    EXPECT_EQ(speech::kernels::floatToHalf(std::ldexp(1.0f, -26)),
              0x0000); // below half the smallest
    EXPECT_EQ(speech::kernels::floatToHalf(std::ldexp(3.0f, -26)), 0x0001);
}

} // namespace
