#pragma once

// The tensor encodings of a ggml Whisper file and how float values are written in each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace speech::testkit {

enum class TensorType { F32, F16, Q4_0, Q4_1, Q5_0, Q5_1, Q8_0 };

// "f32", "q5_0", ... and back.
std::string_view tensorTypeName(TensorType type);
std::optional<TensorType> tensorTypeFromName(std::string_view name);

// The code each tensor's header carries.
std::int32_t tensorTypeCode(TensorType type);
// The file header's ftype for a file whose matrices have this type (quantized: 2000 + code).
std::int32_t fileTypeCode(TensorType type);

bool isQuantized(TensorType type);
// Values per block along a row (1 for f32 and f16, 32 for the quantized types).
std::size_t blockValues(TensorType type);
std::size_t encodedSize(TensorType type, std::size_t values);

// Appends values (a multiple of blockValues) to out in the type's encoding.
void encodeValues(TensorType type, std::span<const float> values, std::vector<std::byte>& out);

// IEEE half precision, rounded to nearest even.
std::uint16_t toHalf(float value);

} // namespace speech::testkit
