#pragma once

// Pieces the x86 vector kernel sets share. Internal to the kernels.

#include "speech/KernelsScalar.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define SPEECH_AVX2 __attribute__((target("avx2,fma,f16c")))

namespace speech::kernels::x86 {

// The fifth bits of a block's 32 codes, bit j of `high` as 0x10 in byte j.
SPEECH_AVX2 inline __m256i fifthBits(std::uint32_t high) {
    const __m256i bytes = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(high)),
        _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, bit), bit),
                            _mm256_set1_epi8(0x10));
}

// The unsigned codes of a 4/5-bit block, code j in byte j, fifth bit included; the block's
// minimum (when it has one) is read into `minimum`.
SPEECH_AVX2 inline __m256i nibbleCodes(const scalar::BlockLayout& layout, const std::byte* block,
                                       float* minimum) {
    const std::byte* at = block + 2;
    if (layout.hasMinimum) {
        *minimum = _cvtsh_ss(scalar::load16(at));
        at += 2;
    }
    std::uint32_t high = 0;
    if (layout.hasHighBits) {
        high = scalar::load32(at);
        at += 4;
    }
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i mask = _mm_set1_epi8(0x0F);
    const __m256i codes = _mm256_set_m128i(_mm_and_si128(_mm_srli_epi16(packed, 4), mask),
                                           _mm_and_si128(packed, mask));
    return layout.hasHighBits ? _mm256_or_si256(codes, fifthBits(high)) : codes;
}

// A block's codes as unsigned bytes and its offset (value = d code + offset), as
// scalar::blockCodes gives them.
SPEECH_AVX2 inline __m256i unsignedCodes(TensorType type, const scalar::BlockLayout& layout,
                                         const std::byte* block, float d, float* offset) {
    if (type == TensorType::Q8_0) {
        *offset = -128.0f * d;
        return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 2)),
                                _mm256_set1_epi8(static_cast<char>(0x80)));
    }
    float minimum = 0.0f;
    const __m256i codes = nibbleCodes(layout, block, &minimum);
    *offset = layout.hasMinimum ? minimum : -static_cast<float>(layout.offset) * d;
    return codes;
}

// The CPU reports every bit of `bits` in cpuid leaf 7 (ebx), and AVX2 kernels run.
bool hasLeaf7(unsigned ebxBits, unsigned ecxBits);
// The OS saves the register state of the given XCR0 bits.
bool osSaves(unsigned xcr0Bits);

} // namespace speech::kernels::x86

#endif
