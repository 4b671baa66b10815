#pragma once

// The inner loops every stage shares, with AVX-512 (VNNI) and AVX2/FMA variants picked at run
// time when the CPU has them and a portable fallback otherwise.

#include "speech/TensorType.h"

#include <cstddef>
#include <cstdint>

namespace speech::kernels {

// Activation rows quantized to 8 bits for integer products with quantized weights: per block of
// 32 values one scale d (value = d q) and the block's sum as quantized (d times the sum of q).
struct QuantizedRows {
    const std::int8_t* values; // [rows][columns]
    const float* scales;       // [rows][columns / 32]
    const float* sums;         // [rows][columns / 32]
    std::int64_t columns;
};

// Quantized weights rearranged for matrix products, in panels of `panelRows` rows. Per block of
// 32 columns: the codes as unsigned bytes, that of row o and column 4 j + i at byte
// 64 j + 4 o + i; then the rows' scales d and offsets as floats (value = d code + offset).
inline constexpr int panelRows = 16;
inline constexpr std::int64_t panelCodeBytes = 32 * panelRows;
inline constexpr std::int64_t panelBlockBytes = panelCodeBytes + 2 * panelRows * 4;

// One implementation of every kernel. Rows of a quantized type hold a whole number of blocks.
struct KernelSet {
    // Expands n values of a row of the given type into floats.
    void (*dequantizeRow)(TensorType type, const std::byte* row, float* out, std::int64_t n);
    // The dot product of a row of the given type with n floats.
    float (*dotRow)(TensorType type, const std::byte* row, const float* x, std::int64_t n);
    float (*dot)(const float* a, const float* b, std::int64_t n);
    // y += a * x
    void (*axpy)(float a, const float* x, float* y, std::int64_t n);
    // Half-precision storage of activations (keys and values), rounded to nearest.
    void (*toHalf)(const float* in, std::uint16_t* out, std::int64_t n);
    // Over `count` half rows of n values, `stride` apart (attention over cached keys/values):
    // out[r] = q . rows[r], and y += sum of weights[r] rows[r].
    void (*dotRowsHalf)(const float* q, const std::uint16_t* rows, std::int64_t stride,
                        std::int64_t count, std::int64_t n, float* out);
    void (*axpyRowsHalf)(const float* weights, const std::uint16_t* rows, std::int64_t stride,
                         std::int64_t count, std::int64_t n, float* y);
    // In place: softmax; GELU in its exact form x/2 (1 + erf(x / sqrt 2)).
    void (*softmax)(float* values, std::int64_t n);
    // In place: values[i] = exp(values[i] - maximum); returns their sum.
    float (*exponentiate)(float* values, std::int64_t n, float maximum);
    void (*gelu)(float* values, std::int64_t n);
    // Quantizes n values (a multiple of 32) to 8 bits: n / 32 blocks of values, scales, sums.
    void (*quantizeRow)(const float* in, std::int64_t n, std::int8_t* values, float* scales,
                        float* sums);
    // The dot product of a row of a quantized type with a quantized row, in integers per block.
    float (*dotRowQuantized)(TensorType type, const std::byte* row, const std::int8_t* values,
                             const float* scales, const float* sums, std::int64_t n);
    // `rows` (at most panelRows) rows of a quantized type, rowStride bytes apart, into one
    // panel; missing rows are zero.
    void (*packPanel)(TensorType type, const std::byte* firstRow, std::size_t rowStride, int rows,
                      std::int64_t columns, std::byte* panel);
    // c[r][o] = x row firstRow + r . panel row o, for r < rows and o < outputs, rows of c ldc
    // apart. Null when integer products are no faster here than floats.
    void (*multiplyPanel)(TensorType type, const std::byte* panel, const QuantizedRows& x,
                          std::int64_t firstRow, std::int64_t rows, float* c, std::int64_t ldc,
                          int outputs);
};

// Plain C++, for any CPU.
const KernelSet& portableKernels();
// AVX2 with FMA and F16C; null when the CPU lacks them.
const KernelSet* avx2Kernels();
// AVX-512 (F, BW, DQ, VL) with VNNI; null when the CPU lacks them.
const KernelSet* avx512Kernels();
// The fastest set this CPU runs, or the one named by BRISSELWAND_SPEECH_KERNELS (portable,
// avx2, avx512) when the CPU runs that one: for comparing the paths on one machine.
const KernelSet& bestKernels();

float halfToFloat(std::uint16_t half);
std::uint16_t floatToHalf(float value);

inline void dequantizeRow(TensorType type, const std::byte* row, float* out, std::int64_t n) {
    bestKernels().dequantizeRow(type, row, out, n);
}
inline float dot(const float* a, const float* b, std::int64_t n) {
    return bestKernels().dot(a, b, n);
}
inline void axpy(float a, const float* x, float* y, std::int64_t n) {
    bestKernels().axpy(a, x, y, n);
}
inline void softmax(float* values, std::int64_t n) {
    bestKernels().softmax(values, n);
}
inline void gelu(float* values, std::int64_t n) {
    bestKernels().gelu(values, n);
}

} // namespace speech::kernels
