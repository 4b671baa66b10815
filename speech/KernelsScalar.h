#pragma once

// The portable kernels, and the pieces of them that the vector sets share or fall back on for
// short tails. Internal to the kernels and their tests.

#include "speech/Kernels.h"

#include <cstring>

namespace speech::kernels::scalar {

inline std::uint16_t load16(const std::byte* at) {
    std::uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline std::uint32_t load32(const std::byte* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Layout of the 32-value blocks: scale d (f16), for the *_1 types a minimum m (f16), for the
// 5-bit types 32 high bits, then the low bits. Value j of a 4/5-bit block sits in the low nibble
// of byte j (j < 16) or the high nibble of byte j - 16.
struct BlockLayout {
    bool hasMinimum;
    bool hasHighBits;
    int offset; // 4/5-bit types: subtracted from the unsigned code when there is no minimum
};

constexpr BlockLayout layoutOf(TensorType type) {
    switch (type) {
    case TensorType::Q4_0:
        return {false, false, 8};
    case TensorType::Q4_1:
        return {true, false, 0};
    case TensorType::Q5_0:
        return {false, true, 16};
    case TensorType::Q5_1:
        return {true, true, 0};
    default:
        return {false, false, 0};
    }
}

// One block of a quantized type as unsigned codes with value = d code + offset (q8_0: its
// signed values plus 128, offset -128 d).
struct BlockCodes {
    std::uint8_t codes[32];
    float d;
    float offset;
};
BlockCodes blockCodes(TensorType type, const std::byte* block);

void dequantize(TensorType type, const std::byte* row, float* out, std::int64_t n);
float dot(const float* a, const float* b, std::int64_t n);
void axpy(float a, const float* x, float* y, std::int64_t n);
void toHalf(const float* in, std::uint16_t* out, std::int64_t n);
float dotHalf(const float* a, const std::uint16_t* b, std::int64_t n);
void axpyHalf(float a, const std::uint16_t* x, float* y, std::int64_t n);
void dotRowsHalf(const float* q, const std::uint16_t* rows, std::int64_t stride, std::int64_t count,
                 std::int64_t n, float* out);
void axpyRowsHalf(const float* weights, const std::uint16_t* rows, std::int64_t stride,
                  std::int64_t count, std::int64_t n, float* y);
float dotRow(TensorType type, const std::byte* row, const float* x, std::int64_t n);
float exponentiate(float* values, std::int64_t n, float maximum);
void softmax(float* values, std::int64_t n);
void gelu(float* values, std::int64_t n);
void quantizeRow(const float* in, std::int64_t n, std::int8_t* values, float* scales, float* sums);
float dotRowQuantized(TensorType type, const std::byte* row, const std::int8_t* values,
                      const float* scales, const float* sums, std::int64_t n);
void packPanel(TensorType type, const std::byte* firstRow, std::size_t rowStride, int rows,
               std::int64_t columns, std::byte* panel);
// The integer product of packed panels, one value at a time: the reference for the vector
// versions, too slow to use (the portable set expands weights to floats instead).
void multiplyPanel(TensorType type, const std::byte* panel, const QuantizedRows& x,
                   std::int64_t firstRow, std::int64_t rows, float* c, std::int64_t ldc,
                   int outputs);

} // namespace speech::kernels::scalar
