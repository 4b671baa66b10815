/*
 * Turns the element-type codes read from a model file into TensorType values, and gives each type
 * a printable name and a block layout. rowBytes in the header combines the block layout to size
 * one tensor row.
 */
#include "speech/TensorType.h"

namespace speech {

// Only the seven enumerator codes map to a type, so a cast never produces an unnamed enum value.
// Every other code, 4 and 5 included, yields nullopt.
std::optional<TensorType> tensorTypeFromCode(std::int32_t code) {
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
        return static_cast<TensorType>(code);
    default:
        return std::nullopt;
    }
}

std::string_view tensorTypeName(TensorType type) {
    switch (type) {
    case TensorType::F32:
        return "f32";
    case TensorType::F16:
        return "f16";
    case TensorType::Q4_0:
        return "q4_0";
    case TensorType::Q4_1:
        return "q4_1";
    case TensorType::Q5_0:
        return "q5_0";
    case TensorType::Q5_1:
        return "q5_1";
    case TensorType::Q8_0:
        return "q8_0";
    }
    // Reached only for a value outside the enumerators, since each enumerator returns inside the
    // switch.
    return "?";
}

int blockValues(TensorType type) {
    return type == TensorType::F32 || type == TensorType::F16 ? 1 : 32;
}

// For example, a Q4_0 row of 64 values is 64 / 32 = 2 blocks of 18 bytes, so rowBytes gives 36.
int blockBytes(TensorType type) {
    switch (type) {
    case TensorType::F32:
        return 4;
    case TensorType::F16:
        return 2;
    case TensorType::Q4_0:
        return 2 + 16; // f16 scale, 32 nibbles
    case TensorType::Q4_1:
        return 2 + 2 + 16; // f16 scale and minimum, 32 nibbles
    case TensorType::Q5_0:
        return 2 + 4 + 16; // f16 scale, 32 fifth bits, 32 nibbles
    case TensorType::Q5_1:
        return 2 + 2 + 4 + 16;
    case TensorType::Q8_0:
        return 2 + 32; // f16 scale, 32 signed bytes
    }
    return 1;
}

} // namespace speech
