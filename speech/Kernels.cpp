#include "speech/Kernels.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace speech::kernels {

namespace {

std::uint16_t load16(const std::byte* at) {
    std::uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint32_t load32(const std::byte* at) {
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
    int offset; // 4-bit types: subtracted from the unsigned code when there is no minimum
};

BlockLayout layoutOf(TensorType type) {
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

void dequantizeScalar(TensorType type, const std::byte* row, float* out, std::int64_t n) {
    if (type == TensorType::F32) {
        std::memcpy(out, row, static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    if (type == TensorType::F16) {
        for (std::int64_t i = 0; i < n; ++i)
            out[i] = halfToFloat(load16(row + 2 * i));
        return;
    }
    const int bytes = blockBytes(type);
    for (std::int64_t block = 0; block < n / 32; ++block, row += bytes, out += 32) {
        const float d = halfToFloat(load16(row));
        if (type == TensorType::Q8_0) {
            for (int j = 0; j < 32; ++j)
                out[j] = d * static_cast<float>(static_cast<std::int8_t>(row[2 + j]));
            continue;
        }
        const BlockLayout layout = layoutOf(type);
        const std::byte* at = row + 2;
        float m = 0.0f;
        if (layout.hasMinimum) {
            m = halfToFloat(load16(at));
            at += 2;
        }
        std::uint32_t high = 0;
        if (layout.hasHighBits) {
            high = load32(at);
            at += 4;
        }
        for (int j = 0; j < 32; ++j) {
            const auto byte = std::to_integer<int>(at[j % 16]);
            int code = j < 16 ? (byte & 0x0F) : (byte >> 4);
            code |= static_cast<int>((high >> j) & 1U) << 4;
            out[j] = static_cast<float>(code - layout.offset) * d + m;
        }
    }
}

float dotScalar(const float* a, const float* b, std::int64_t n) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

void axpyScalar(float a, const float* x, float* y, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        y[i] += a * x[i];
}

#if defined(__x86_64__)

#define SPEECH_AVX2 __attribute__((target("avx2,fma,f16c")))

SPEECH_AVX2 float horizontalSum(__m256 v) {
    const __m128 sum4 = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 sum2 = _mm_add_ps(sum4, _mm_movehl_ps(sum4, sum4));
    return _mm_cvtss_f32(_mm_add_ss(sum2, _mm_shuffle_ps(sum2, sum2, 1)));
}

SPEECH_AVX2 float dotAvx2(const float* a, const float* b, std::int64_t n) {
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
    __m256 acc2 = _mm256_setzero_ps();
    __m256 acc3 = _mm256_setzero_ps();
    std::int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), acc1);
        acc2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16), acc2);
        acc3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24), acc3);
    }
    for (; i + 8 <= n; i += 8)
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
    float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(acc0, acc1), _mm256_add_ps(acc2, acc3)));
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

SPEECH_AVX2 void axpyAvx2(float a, const float* x, float* y, std::int64_t n) {
    const __m256 va = _mm256_set1_ps(a);
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i,
                         _mm256_fmadd_ps(va, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    for (; i < n; ++i)
        y[i] += a * x[i];
}

// Eight codes (one byte each) to floats: (code + fifth bit - offset) * d + m.
SPEECH_AVX2 __m256 expandEight(__m128i codes, std::uint32_t high, int firstBit, __m256i offset,
                               __m256 d, __m256 m) {
    __m256i values = _mm256_cvtepu8_epi32(codes);
    const __m256i shifts =
        _mm256_add_epi32(_mm256_set1_epi32(firstBit), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i bits = _mm256_and_si256(
        _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(high)), shifts), _mm256_set1_epi32(1));
    values = _mm256_sub_epi32(_mm256_or_si256(values, _mm256_slli_epi32(bits, 4)), offset);
    return _mm256_fmadd_ps(_mm256_cvtepi32_ps(values), d, m);
}

SPEECH_AVX2 void dequantizeAvx2(TensorType type, const std::byte* row, float* out, std::int64_t n) {
    if (type == TensorType::F32) {
        std::memcpy(out, row, static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    if (type == TensorType::F16) {
        std::int64_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i));
            _mm256_storeu_ps(out + i, _mm256_cvtph_ps(half));
        }
        for (; i < n; ++i)
            out[i] = halfToFloat(load16(row + 2 * i));
        return;
    }
    const int bytes = blockBytes(type);
    const BlockLayout layout = layoutOf(type);
    const __m256i offset = _mm256_set1_epi32(layout.offset);
    for (std::int64_t block = 0; block < n / 32; ++block, row += bytes, out += 32) {
        const __m256 d = _mm256_set1_ps(halfToFloat(load16(row)));
        if (type == TensorType::Q8_0) {
            for (int part = 0; part < 4; ++part) {
                const __m128i codes =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 2 + 8 * part));
                _mm256_storeu_ps(out + 8 * part,
                                 _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(codes)), d));
            }
            continue;
        }
        const std::byte* at = row + 2;
        __m256 m = _mm256_setzero_ps();
        if (layout.hasMinimum) {
            m = _mm256_set1_ps(halfToFloat(load16(at)));
            at += 2;
        }
        std::uint32_t high = 0;
        if (layout.hasHighBits) {
            high = load32(at);
            at += 4;
        }
        const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i mask = _mm_set1_epi8(0x0F);
        const __m128i low = _mm_and_si128(packed, mask);
        const __m128i upper = _mm_and_si128(_mm_srli_epi16(packed, 4), mask);
        _mm256_storeu_ps(out, expandEight(low, high, 0, offset, d, m));
        _mm256_storeu_ps(out + 8, expandEight(_mm_srli_si128(low, 8), high, 8, offset, d, m));
        _mm256_storeu_ps(out + 16, expandEight(upper, high, 16, offset, d, m));
        _mm256_storeu_ps(out + 24, expandEight(_mm_srli_si128(upper, 8), high, 24, offset, d, m));
    }
}

bool detectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("f16c");
}

#else

bool detectAvx2() {
    return false;
}

#endif

struct Dispatch {
    bool avx2;
    void (*dequantize)(TensorType, const std::byte*, float*, std::int64_t);
    float (*dot)(const float*, const float*, std::int64_t);
    void (*axpy)(float, const float*, float*, std::int64_t);
};

Dispatch choose() {
#if defined(__x86_64__)
    if (detectAvx2())
        return {true, dequantizeAvx2, dotAvx2, axpyAvx2};
#endif
    return {false, dequantizeScalar, dotScalar, axpyScalar};
}

const Dispatch& dispatch() {
    static const Dispatch chosen = choose();
    return chosen;
}

} // namespace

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
    while ((mantissa & 0x400U) == 0) {
        mantissa <<= 1;
        ++shift;
    }
    mantissa &= 0x3FFU;
    return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(113 - shift) << 23) |
                                (mantissa << 13));
}

void dequantizeRow(TensorType type, const std::byte* row, float* out, std::int64_t n) {
    dispatch().dequantize(type, row, out, n);
}

float dot(const float* a, const float* b, std::int64_t n) {
    return dispatch().dot(a, b, n);
}

void axpy(float a, const float* x, float* y, std::int64_t n) {
    dispatch().axpy(a, x, y, n);
}

bool usingAvx2() {
    return dispatch().avx2;
}

} // namespace speech::kernels
