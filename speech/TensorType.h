#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace speech {

// The element types a ggml tensor may hold, with their codes in the file. Quantized types store
// blocks of 32 consecutive values along a row.
enum class TensorType : std::int32_t {
    F32 = 0,
    F16 = 1,
    Q4_0 = 2,
    Q4_1 = 3,
    Q5_0 = 6,
    Q5_1 = 7,
    Q8_0 = 8,
};

std::optional<TensorType> tensorTypeFromCode(std::int32_t code);
std::string_view tensorTypeName(TensorType type);

// Values per block (1 for f32/f16) and bytes per block.
int blockValues(TensorType type);
int blockBytes(TensorType type);

// Bytes of one row of n values; n must be a multiple of blockValues(type).
inline std::size_t rowBytes(TensorType type, std::int64_t n) {
    return static_cast<std::size_t>(n / blockValues(type)) *
           static_cast<std::size_t>(blockBytes(type));
}

} // namespace speech
