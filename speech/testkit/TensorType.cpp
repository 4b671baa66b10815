/*
 * Maps each TensorType to its name, per-tensor code, file-header code and block layout through one
 * table, and encodes float rows into those layouts. encodeValues writes f32 and f16 value by value
 * and hands each 32-value block of a quantized type to encodeBlock. encodeBlock picks a scale
 * (and, for the _1 types, a minimum), turns the values into 4-, 5- or 8-bit levels and appends
 * them through ByteSink in little-endian order. toHalf is the float-to-half conversion shared by
 * f16 values and block scales.
 */
#include "speech/testkit/TensorType.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace speech::testkit {
namespace {

// blockBytes is the encoded size of one block. q4_0 is a 2-byte half scale plus 16 bytes of
// nibbles, 18 in all; the _1 types add a 2-byte minimum and the 5-bit types 4 bytes of high bits,
// so q5_1 is 2 + 2 + 4 + 16 = 24; q8_0 is 2 + 32 = 34.
struct TypeInfo {
    TensorType type;
    std::string_view name;
    std::int32_t code;
    std::size_t blockValues;
    std::size_t blockBytes;
};

constexpr std::array types{
    TypeInfo{TensorType::F32, "f32", 0, 1, 4},     TypeInfo{TensorType::F16, "f16", 1, 1, 2},
    TypeInfo{TensorType::Q4_0, "q4_0", 2, 32, 18}, TypeInfo{TensorType::Q4_1, "q4_1", 3, 32, 20},
    TypeInfo{TensorType::Q5_0, "q5_0", 6, 32, 22}, TypeInfo{TensorType::Q5_1, "q5_1", 7, 32, 24},
    TypeInfo{TensorType::Q8_0, "q8_0", 8, 32, 34},
};

// The file header's ftype for the quantized types follows the older enumeration of whole-file
// types, plus the quantization format version times 1000.
constexpr std::int32_t quantizationVersion = 2;

// Q8_0 gives 7 here but carries 8 as its tensor code, so the two codes must not be mixed;
// fileTypeCode gives 2007 for it.
std::int32_t quantizedFileType(TensorType type) {
    switch (type) {
    case TensorType::Q4_0:
        return 2;
    case TensorType::Q4_1:
        return 3;
    case TensorType::Q8_0:
        return 7;
    case TensorType::Q5_0:
        return 8;
    case TensorType::Q5_1:
        return 9;
    default:
        return 0;
    }
}

// Every enumerator has an entry in types, so the search always finds one and the dereference is of
// a real element.
const TypeInfo& info(TensorType type) {
    return *std::find_if(types.begin(), types.end(),
                         [type](const TypeInfo& entry) { return entry.type == type; });
}

constexpr std::size_t block = 32;
constexpr std::size_t halfBlock = block / 2;

class ByteSink {
public:
    explicit ByteSink(std::vector<std::byte>& out) : out_(out) {}
    // Each value is written low byte first, whatever the host's byte order.
    void u8(unsigned value) { out_.push_back(static_cast<std::byte>(value & 0xFFu)); }
    void u16(std::uint16_t value) {
        u8(value);
        u8(value >> 8u);
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16u));
    }
    void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
    void half(float value) { u16(toHalf(value)); }

private:
    std::vector<std::byte>& out_;
};

// The value of largest magnitude, keeping its sign (the first one on ties).
float signedMaximum(std::span<const float> values) {
    // Strict > keeps the first of equal magnitudes, and an empty or all-zero span gives 0.
    float magnitude = 0.0f;
    float extreme = 0.0f;
    for (const float value : values) {
        if (std::fabs(value) > magnitude) {
            magnitude = std::fabs(value);
            extreme = value;
        }
    }
    return extreme;
}

float inverse(float scale) {
    // An all-zero block gives a zero scale, and a zero inverse sends all its values to a single
    // level instead of dividing by zero.
    return scale != 0.0f ? 1.0f / scale : 0.0f;
}

// Symmetric 4- or 5-bit blocks: q = clamp(x / d + offset), value = (q - offset) * d.
std::array<unsigned, block> symmetricLevels(std::span<const float> values, int offset, float& d) {
    // d takes the sign of the extreme value, so that value lands exactly on level 0. For q4_0
    // (offset 8) with extreme -2, d = 0.25: -2 maps to -8 + 8 + 0.5, level 0, decoded as (0 - 8) *
    // 0.25 = -2; +2 maps to 16.5, clamped to 15, decoded as 1.75.
    d = signedMaximum(values) / static_cast<float>(-offset);
    const float id = inverse(d);
    std::array<unsigned, block> levels{};
    for (std::size_t j = 0; j < block; ++j) {
        const float shifted = values[j] * id + static_cast<float>(offset) + 0.5f;
        // Adding 0.5 and then truncating the clamped, non-negative value rounds to nearest; the
        // clamp keeps levels within 0..2 * offset - 1, that is 15 or 31.
        levels[j] = static_cast<unsigned>(std::clamp(shifted, 0.0f, 2.0f * offset - 1.0f));
    }
    return levels;
}

// Affine blocks: q = round((x - min) / d), value = q * d + min.
std::array<unsigned, block> affineLevels(std::span<const float> values, unsigned maxLevel, float& d,
                                         float& minimum) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    minimum = *low;
    // For q4_1 with values in [-1, 2], d = 3 / 15 = 0.2, and 0 maps to 5.5, level 5, decoded as 5
    // * 0.2 - 1 = 0. A constant block has d = 0 and all levels 0, and decodes exactly to its
    // minimum.
    d = (*high - *low) / static_cast<float>(maxLevel);
    const float id = inverse(d);
    std::array<unsigned, block> levels{};
    for (std::size_t j = 0; j < block; ++j) {
        const float scaled = (values[j] - minimum) * id + 0.5f;
        levels[j] = static_cast<unsigned>(std::clamp(scaled, 0.0f, static_cast<float>(maxLevel)));
    }
    return levels;
}

// Value j and value j + 16 share a byte: j in the low nibble.
void putNibbles(ByteSink& sink, const std::array<unsigned, block>& levels) {
    // Writes 16 bytes for 32 levels; only the low four bits of each level go here.
    for (std::size_t j = 0; j < halfBlock; ++j) {
        sink.u8((levels[j] & 0x0Fu) | ((levels[j + halfBlock] & 0x0Fu) << 4u));
    }
}

// The fifth bit of every value, bit j for value j.
void putHighBits(ByteSink& sink, const std::array<unsigned, block>& levels) {
    std::uint32_t bits = 0;
    for (std::size_t j = 0; j < block; ++j) {
        // The word goes out low byte first, so values 0..7 fill the first byte.
        bits |= ((levels[j] >> 4u) & 1u) << j;
    }
    sink.u32(bits);
}

void encodeBlock(TensorType type, std::span<const float> values, ByteSink& sink) {
    if (type == TensorType::Q8_0) {
        // Unlike the 4- and 5-bit types, the scale is a magnitude, so levels are signed, within
        // -127..127.
        const float d = std::fabs(signedMaximum(values)) / 127.0f;
        const float id = inverse(d);
        sink.half(d);
        for (const float value : values) {
            // The int passes through unsigned and ByteSink keeps its low byte, giving the two's
            // complement byte: -127 becomes 0x81.
            sink.u8(static_cast<unsigned>(static_cast<int>(std::lround(value * id))));
        }
        return;
    }
    // The 4- and 5-bit types: symmetric (_0) or with a minimum (_1); the fifth bits come first.
    const bool affine = type == TensorType::Q4_1 || type == TensorType::Q5_1;
    const bool fiveBits = type == TensorType::Q5_0 || type == TensorType::Q5_1;
    float d = 0.0f;
    float minimum = 0.0f;
    const auto levels = affine ? affineLevels(values, fiveBits ? 31 : 15, d, minimum)
                               : symmetricLevels(values, fiveBits ? 16 : 8, d);
    // The write order is the block layout: scale, then the minimum for the _1 types, then the high
    // bits for the 5-bit types, then the nibbles.
    sink.half(d);
    if (affine) {
        sink.half(minimum);
    }
    if (fiveBits) {
        putHighBits(sink, levels);
    }
    putNibbles(sink, levels);
}

} // namespace

std::string_view tensorTypeName(TensorType type) {
    return info(type).name;
}

std::optional<TensorType> tensorTypeFromName(std::string_view name) {
    for (const auto& entry : types) {
        if (entry.name == name) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::int32_t tensorTypeCode(TensorType type) {
    return info(type).code;
}

std::int32_t fileTypeCode(TensorType type) {
    if (!isQuantized(type)) {
        return info(type).code;
    }
    return quantizationVersion * 1000 + quantizedFileType(type);
}

bool isQuantized(TensorType type) {
    return info(type).blockValues > 1;
}

std::size_t blockValues(TensorType type) {
    return info(type).blockValues;
}

std::size_t encodedSize(TensorType type, std::size_t values) {
    const auto& entry = info(type);
    // Counts whole blocks only: 64 q4_0 values take 2 * 18 = 36 bytes.
    return values / entry.blockValues * entry.blockBytes;
}

void encodeValues(TensorType type, std::span<const float> values, std::vector<std::byte>& out) {
    const std::size_t step = blockValues(type);
    // f32 and f16 have blocks of 1, so only a quantized row can fail here, and it fails before
    // anything is appended to out, which is never cleared.
    if (values.size() % step != 0) {
        throw std::invalid_argument("a row of " + std::to_string(values.size()) +
                                    " values does not divide into blocks of " +
                                    std::to_string(step));
    }
    ByteSink sink(out);
    if (type == TensorType::F32) {
        for (const float value : values) {
            sink.f32(value);
        }
        return;
    }
    if (type == TensorType::F16) {
        for (const float value : values) {
            sink.half(value);
        }
        return;
    }
    for (std::size_t start = 0; start < values.size(); start += step) {
        encodeBlock(type, values.subspan(start, step), sink);
    }
}

std::uint16_t toHalf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16u) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    constexpr std::uint32_t infinity = 0x7F800000u;
    constexpr std::uint32_t halfOverflow = 0x477FF000u;       // 65520 rounds to infinity
    constexpr std::uint32_t smallestNormalHalf = 0x38800000u; // 2^-14
    // A NaN keeps its sign and becomes a quiet half NaN.
    if (magnitude > infinity) {
        return sign | 0x7E00u;
    }
    // Infinity also passes this test and stays infinity, as does every finite value from 65520 up.
    if (magnitude >= halfOverflow) {
        return sign | 0x7C00u;
    }
    if (magnitude < smallestNormalHalf) {
        // Subnormal: count units of 2^-24, rounding to nearest even.
        const float units = std::nearbyint(std::fabs(value) * 16777216.0f);
        return sign | static_cast<std::uint16_t>(units);
    }
    // Moves the exponent from float's bias of 127 to half's bias of 15.
    const std::uint32_t rebased = magnitude - ((127u - 15u) << 23u);
    // Adds just under half a unit of the 13 dropped bits, plus the lowest kept bit, so exact
    // halves round to even; a carry may raise the exponent, which gives the correct result. For
    // 1.0f, 0x3F800000 rebases to 0x07800000 and shifts to 0x3C00.
    const std::uint32_t rounded = rebased + 0xFFFu + ((rebased >> 13u) & 1u);
    return sign | static_cast<std::uint16_t>(rounded >> 13u);
}

} // namespace speech::testkit
