#pragma once

// The inner loops every stage shares, with AVX2/FMA variants picked at run time when the CPU
// has them and a portable fallback otherwise.

#include "speech/TensorType.h"

#include <cstddef>
#include <cstdint>

namespace speech::kernels {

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
};

// Plain C++, for any CPU.
const KernelSet& portableKernels();
// AVX2 with FMA and F16C; null when the CPU lacks them.
const KernelSet* avx2Kernels();
// The fastest set this CPU runs.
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
