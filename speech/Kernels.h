#pragma once

// The inner loops every stage shares, with AVX2/FMA variants picked at run time when the CPU
// has them and a portable fallback otherwise.

#include "speech/TensorType.h"

#include <cstddef>
#include <cstdint>

namespace speech::kernels {

float halfToFloat(std::uint16_t half);

// Expands n values (a whole number of blocks) of a row of the given type into floats.
void dequantizeRow(TensorType type, const std::byte* row, float* out, std::int64_t n);

float dot(const float* a, const float* b, std::int64_t n);

// y += a * x
void axpy(float a, const float* x, float* y, std::int64_t n);

// True when the vectorised variants are in use.
bool usingAvx2();

} // namespace speech::kernels
