/*
 * Keeps the portable kernel table, picks once per process the table that every header wrapper goes
 * through, and converts single values between IEEE half and single precision bit patterns. The
 * pick uses the CPU support that avx2Kernels and avx512Kernels report, plus an optional override
 * from the environment.
 */
#include "speech/Kernels.h"

#include "speech/KernelsScalar.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace speech::kernels {

// Every entry points at the plain C++ kernels except multiplyPanel, which stays null, so callers
// must test it before taking the panel path.
const KernelSet& portableKernels() {
    static const KernelSet set{.dequantizeRow = scalar::dequantize,
                               .dotRow = scalar::dotRow,
                               .dot = scalar::dot,
                               .axpy = scalar::axpy,
                               .toHalf = scalar::toHalf,
                               .dotRowsHalf = scalar::dotRowsHalf,
                               .axpyRowsHalf = scalar::axpyRowsHalf,
                               .softmax = scalar::softmax,
                               .exponentiate = scalar::exponentiate,
                               .gelu = scalar::gelu,
                               .quantizeRow = scalar::quantizeRow,
                               .dotRowQuantized = scalar::dotRowQuantized,
                               .packPanel = scalar::packPanel,
                               .multiplyPanel = nullptr};
    return set;
}

namespace {

const KernelSet& chooseKernels() {
    // An unset variable counts as empty. Only "avx2" can push an AVX-512 CPU down to AVX2. Any
    // unknown name, or "avx512" without CPU support, ends at AVX2 when supported, else portable,
    // so an unknown name never gets AVX-512.
    const char* forced = std::getenv("BRISSELWAND_SPEECH_KERNELS");
    const std::string_view name = forced != nullptr ? forced : "";
    if (name == "portable")
        return portableKernels();
    if (name == "avx2" && avx2Kernels() != nullptr)
        return *avx2Kernels();
    if (avx512Kernels() != nullptr && (name.empty() || name == "avx512"))
        return *avx512Kernels();
    return avx2Kernels() != nullptr ? *avx2Kernels() : portableKernels();
}

} // namespace

const KernelSet& bestKernels() {
    // The function-local static makes the choice once, on first call, with the language's
    // thread-safe initialisation; later changes to the environment have no effect.
    static const KernelSet& best = chooseKernels();
    return best;
}

// The 5-bit exponent (bias 15) is rebiased to the 8-bit one (bias 127), hence +112, and the 10-bit
// mantissa moves up 13 bits. Example: 0x3C00 has exponent 15, which becomes 127, and mantissa 0,
// giving 1.0f.
float halfToFloat(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000U) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1FU;
    std::uint32_t mantissa = half & 0x3FFU;
    if (exponent == 0x1F) // infinity or NaN
        return std::bit_cast<float>(sign | 0x7F800000U | (mantissa << 13));
    if (exponent != 0)
        return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0)
        return std::bit_cast<float>(sign);
    // Subnormal: normalise the mantissa.
    int shift = 0;
    // Shifts until the implicit bit 0x400 appears, one exponent step per shift below 113, the
    // float exponent of 2^-14. Example: mantissa 1 (2^-24) takes 10 shifts, giving exponent 103,
    // which is 2^-24.
    while ((mantissa & 0x400U) == 0) {
        mantissa <<= 1;
        ++shift;
    }
    mantissa &= 0x3FFU;
    return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(113 - shift) << 23) |
                                (mantissa << 13));
}

std::uint16_t floatToHalf(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000U);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFU;
    if (magnitude > 0x7F800000U) // NaN stays NaN
        return sign | 0x7E00U;
    if (magnitude >= 0x477FF000U) // 65520 and above round to infinity
        return sign | 0x7C00U;
    if (magnitude < 0x38800000U) { // below 2^-14: a subnormal half, in steps of 2^-24
        const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f;
        return sign | static_cast<std::uint16_t>(std::nearbyint(scaled));
    }
    // The 13 dropped mantissa bits are kept in rest. If rounding up overflows the mantissa, the
    // carry goes into the exponent, which is the correctly rounded value; the 65520 test above
    // keeps it from reaching the infinity pattern.
    std::uint32_t half = ((magnitude >> 23) - 112) << 10 | (magnitude & 0x7FFFFFU) >> 13;
    const std::uint32_t rest = magnitude & 0x1FFFU;
    if (rest > 0x1000U || (rest == 0x1000U && (half & 1U) != 0)) // to nearest, ties to even
        ++half;
    return sign | static_cast<std::uint16_t>(half);
}

} // namespace speech::kernels
