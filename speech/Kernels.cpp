#include "speech/Kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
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

void toHalfScalar(const float* in, std::uint16_t* out, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = floatToHalf(in[i]);
}

float dotHalfScalar(const float* a, const std::uint16_t* b, std::int64_t n) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i)
        sum += a[i] * halfToFloat(b[i]);
    return sum;
}

void axpyHalfScalar(float a, const std::uint16_t* x, float* y, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        y[i] += a * halfToFloat(x[i]);
}

void dotRowsHalfScalar(const float* q, const std::uint16_t* rows, std::int64_t stride,
                       std::int64_t count, std::int64_t n, float* out) {
    for (std::int64_t r = 0; r < count; ++r)
        out[r] = dotHalfScalar(q, rows + r * stride, n);
}

void axpyRowsHalfScalar(const float* weights, const std::uint16_t* rows, std::int64_t stride,
                        std::int64_t count, std::int64_t n, float* y) {
    for (std::int64_t r = 0; r < count; ++r)
        axpyHalfScalar(weights[r], rows + r * stride, y, n);
}

float dotRowScalar(TensorType type, const std::byte* row, const float* x, std::int64_t n) {
    float block[32];
    float sum = 0.0f;
    constexpr std::int64_t step = 32;
    for (std::int64_t i = 0; i < n; i += step) {
        const std::int64_t count = std::min(step, n - i);
        dequantizeScalar(type, row + rowBytes(type, i), block, count);
        sum += dotScalar(block, x + i, count);
    }
    return sum;
}

float exponentiateScalar(float* values, std::int64_t n, float maximum) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i) {
        values[i] = std::exp(values[i] - maximum);
        sum += values[i];
    }
    return sum;
}

void softmaxScalar(float* values, std::int64_t n) {
    const float maximum = *std::max_element(values, values + n);
    const float inverse = 1.0f / exponentiateScalar(values, n, maximum);
    for (std::int64_t i = 0; i < n; ++i)
        values[i] *= inverse;
}

void geluScalar(float* values, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        values[i] = 0.5f * values[i] * (1.0f + std::erf(values[i] * static_cast<float>(M_SQRT1_2)));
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

SPEECH_AVX2 void toHalfAvx2(const float* in, std::uint16_t* out, std::int64_t n) {
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT));
    toHalfScalar(in + i, out + i, n - i);
}

SPEECH_AVX2 __m256 loadHalf8(const std::uint16_t* at) {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

SPEECH_AVX2 float dotHalfAvx2(const float* a, const std::uint16_t* b, std::int64_t n) {
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
    std::int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), loadHalf8(b + i), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), loadHalf8(b + i + 8), acc1);
    }
    for (; i + 8 <= n; i += 8)
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), loadHalf8(b + i), acc0);
    return horizontalSum(_mm256_add_ps(acc0, acc1)) + dotHalfScalar(a + i, b + i, n - i);
}

SPEECH_AVX2 void axpyHalfAvx2(float a, const std::uint16_t* x, float* y, std::int64_t n) {
    const __m256 va = _mm256_set1_ps(a);
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(va, loadHalf8(x + i), _mm256_loadu_ps(y + i)));
    axpyHalfScalar(a, x + i, y + i, n - i);
}

SPEECH_AVX2 void dotRowsHalfAvx2(const float* q, const std::uint16_t* rows, std::int64_t stride,
                                 std::int64_t count, std::int64_t n, float* out) {
    for (std::int64_t r = 0; r < count; ++r)
        out[r] = dotHalfAvx2(q, rows + r * stride, n);
}

SPEECH_AVX2 void axpyRowsHalfAvx2(const float* weights, const std::uint16_t* rows,
                                  std::int64_t stride, std::int64_t count, std::int64_t n,
                                  float* y) {
    for (std::int64_t r = 0; r < count; ++r)
        axpyHalfAvx2(weights[r], rows + r * stride, y, n);
}

// e^x for eight lanes: range reduction to x = n ln2 + r, |r| <= ln2/2, and a degree-6
// polynomial for e^r (relative error about 2e-7). Lanes below -87 give about 0.
SPEECH_AVX2 __m256 exp8(__m256 x) {
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.0f)), _mm256_set1_ps(88.0f));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    const __m256i exponent =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(exponent));
}

SPEECH_AVX2 float exponentiateAvx2(float* values, std::int64_t n, float maximum) {
    const __m256 shift = _mm256_set1_ps(maximum);
    __m256 sum8 = _mm256_setzero_ps();
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(values + i), shift));
        _mm256_storeu_ps(values + i, e);
        sum8 = _mm256_add_ps(sum8, e);
    }
    return horizontalSum(sum8) + exponentiateScalar(values + i, n - i, maximum);
}

SPEECH_AVX2 void softmaxAvx2(float* values, std::int64_t n) {
    __m256 top = _mm256_set1_ps(-INFINITY);
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        top = _mm256_max_ps(top, _mm256_loadu_ps(values + i));
    float maximum = -INFINITY;
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, top);
    for (const float lane : lanes)
        maximum = std::max(maximum, lane);
    for (std::int64_t j = i; j < n; ++j)
        maximum = std::max(maximum, values[j]);

    const float sum = exponentiateAvx2(values, n, maximum);
    const __m256 inverse = _mm256_set1_ps(1.0f / sum);
    for (i = 0; i + 8 <= n; i += 8)
        _mm256_storeu_ps(values + i, _mm256_mul_ps(_mm256_loadu_ps(values + i), inverse));
    for (; i < n; ++i)
        values[i] *= 1.0f / sum;
}

// erf by Abramowitz and Stegun 7.1.26 (absolute error below 1.5e-7), odd in x.
SPEECH_AVX2 void geluAvx2(float* values, std::int64_t n) {
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_loadu_ps(values + i);
        const __m256 z = _mm256_mul_ps(x, _mm256_set1_ps(static_cast<float>(M_SQRT1_2)));
        const __m256 a = _mm256_andnot_ps(signMask, z);
        const __m256 t = _mm256_div_ps(one, _mm256_fmadd_ps(_mm256_set1_ps(0.3275911f), a, one));
        __m256 p = _mm256_set1_ps(1.061405429f);
        p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
        p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
        p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
        p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
        p = _mm256_mul_ps(p, t);
        const __m256 e = exp8(_mm256_sub_ps(_mm256_setzero_ps(), _mm256_mul_ps(a, a)));
        const __m256 erfAbs = _mm256_fnmadd_ps(p, e, one);
        const __m256 erf = _mm256_or_ps(erfAbs, _mm256_and_ps(signMask, z));
        _mm256_storeu_ps(values + i,
                         _mm256_mul_ps(_mm256_mul_ps(half, x), _mm256_add_ps(one, erf)));
    }
    geluScalar(values + i, n - i);
}

// The fifth bits of a block's 32 codes, bit j of `high` as 0x10 in byte j.
SPEECH_AVX2 __m256i fifthBits(std::uint32_t high) {
    const __m256i bytes = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(high)),
        _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, bit), bit),
                            _mm256_set1_epi8(0x10));
}

// The 32 values of one block of a quantized type as four vectors of eight.
SPEECH_AVX2 void expandBlock(TensorType type, const BlockLayout& layout, const std::byte* block,
                             __m256 values[4]) {
    const __m256 d = _mm256_set1_ps(_cvtsh_ss(load16(block)));
    if (type == TensorType::Q8_0) {
        for (int part = 0; part < 4; ++part) {
            const __m128i codes =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 2 + 8 * part));
            values[part] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(codes)), d);
        }
        return;
    }
    const std::byte* at = block + 2;
    __m256 m = _mm256_setzero_ps();
    if (layout.hasMinimum) {
        m = _mm256_set1_ps(_cvtsh_ss(load16(at)));
        at += 2;
    }
    std::uint32_t high = 0;
    if (layout.hasHighBits) {
        high = load32(at);
        at += 4;
    }
    // Code j in byte j, fifth bit and offset applied: small signed integers throughout.
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i mask = _mm_set1_epi8(0x0F);
    __m256i codes = _mm256_set_m128i(_mm_and_si128(_mm_srli_epi16(packed, 4), mask),
                                     _mm_and_si128(packed, mask));
    if (layout.hasHighBits)
        codes = _mm256_or_si256(codes, fifthBits(high));
    codes = _mm256_sub_epi8(codes, _mm256_set1_epi8(static_cast<char>(layout.offset)));
    const __m128i lowHalf = _mm256_castsi256_si128(codes);
    const __m128i highHalf = _mm256_extracti128_si256(codes, 1);
    const __m128i parts[4] = {lowHalf, _mm_srli_si128(lowHalf, 8), highHalf,
                              _mm_srli_si128(highHalf, 8)};
    for (int part = 0; part < 4; ++part)
        values[part] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(parts[part])), d, m);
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
    __m256 values[4];
    for (std::int64_t block = 0; block < n / 32; ++block, row += bytes, out += 32) {
        expandBlock(type, layout, row, values);
        for (int part = 0; part < 4; ++part)
            _mm256_storeu_ps(out + 8 * part, values[part]);
    }
}

// Eight values of an f32 or f16 row from value i on.
SPEECH_AVX2 __m256 loadEight(TensorType type, const std::byte* row, std::int64_t i) {
    return type == TensorType::F32 ? _mm256_loadu_ps(reinterpret_cast<const float*>(row) + i)
                                   : loadHalf8(reinterpret_cast<const std::uint16_t*>(row) + i);
}

// The weights are expanded in registers and never stored: one pass over memory.
SPEECH_AVX2 float dotRowAvx2(TensorType type, const std::byte* row, const float* x,
                             std::int64_t n) {
    if (type == TensorType::F32 || type == TensorType::F16) {
        __m256 acc0 = _mm256_setzero_ps();
        __m256 acc1 = _mm256_setzero_ps();
        std::int64_t i = 0;
        for (; i + 16 <= n; i += 16) {
            acc0 = _mm256_fmadd_ps(loadEight(type, row, i), _mm256_loadu_ps(x + i), acc0);
            acc1 = _mm256_fmadd_ps(loadEight(type, row, i + 8), _mm256_loadu_ps(x + i + 8), acc1);
        }
        for (; i + 8 <= n; i += 8)
            acc0 = _mm256_fmadd_ps(loadEight(type, row, i), _mm256_loadu_ps(x + i), acc0);
        float sum = horizontalSum(_mm256_add_ps(acc0, acc1));
        for (; i < n; ++i) {
            float w = 0.0f;
            dequantizeScalar(type, row + (type == TensorType::F32 ? 4 : 2) * i, &w, 1);
            sum += w * x[i];
        }
        return sum;
    }
    const int bytes = blockBytes(type);
    const BlockLayout layout = layoutOf(type);
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
    __m256 values[4];
    for (std::int64_t block = 0; block < n / 32; ++block, row += bytes, x += 32) {
        expandBlock(type, layout, row, values);
        acc0 = _mm256_fmadd_ps(values[0], _mm256_loadu_ps(x), acc0);
        acc1 = _mm256_fmadd_ps(values[1], _mm256_loadu_ps(x + 8), acc1);
        acc0 = _mm256_fmadd_ps(values[2], _mm256_loadu_ps(x + 16), acc0);
        acc1 = _mm256_fmadd_ps(values[3], _mm256_loadu_ps(x + 24), acc1);
    }
    return horizontalSum(_mm256_add_ps(acc0, acc1));
}

// AVX2, FMA and F16C in the CPU, and the AVX register state enabled by the OS.
bool detectAvx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    const bool fma = (ecx & (1U << 12)) != 0;
    const bool osxsave = (ecx & (1U << 27)) != 0;
    const bool avx = (ecx & (1U << 28)) != 0;
    const bool f16c = (ecx & (1U << 29)) != 0;
    if (!(fma && osxsave && avx && f16c))
        return false;
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 0x6U) != 0x6U) // SSE and AVX state saved by the OS
        return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ebx & (1U << 5)) != 0;
}

#else

bool detectAvx2() {
    return false;
}

#endif

} // namespace

const KernelSet& portableKernels() {
    static const KernelSet set{.dequantizeRow = dequantizeScalar,
                               .dotRow = dotRowScalar,
                               .dot = dotScalar,
                               .axpy = axpyScalar,
                               .toHalf = toHalfScalar,
                               .dotRowsHalf = dotRowsHalfScalar,
                               .axpyRowsHalf = axpyRowsHalfScalar,
                               .softmax = softmaxScalar,
                               .exponentiate = exponentiateScalar,
                               .gelu = geluScalar};
    return set;
}

const KernelSet* avx2Kernels() {
#if defined(__x86_64__)
    static const KernelSet set{.dequantizeRow = dequantizeAvx2,
                               .dotRow = dotRowAvx2,
                               .dot = dotAvx2,
                               .axpy = axpyAvx2,
                               .toHalf = toHalfAvx2,
                               .dotRowsHalf = dotRowsHalfAvx2,
                               .axpyRowsHalf = axpyRowsHalfAvx2,
                               .softmax = softmaxAvx2,
                               .exponentiate = exponentiateAvx2,
                               .gelu = geluAvx2};
    static const bool supported = detectAvx2();
    return supported ? &set : nullptr;
#else
    return nullptr;
#endif
}

const KernelSet& bestKernels() {
    static const KernelSet& best = avx2Kernels() ? *avx2Kernels() : portableKernels();
    return best;
}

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
    std::uint32_t half = ((magnitude >> 23) - 112) << 10 | (magnitude & 0x7FFFFFU) >> 13;
    const std::uint32_t rest = magnitude & 0x1FFFU;
    if (rest > 0x1000U || (rest == 0x1000U && (half & 1U) != 0)) // to nearest, ties to even
        ++half;
    return sign | static_cast<std::uint16_t>(half);
}

} // namespace speech::kernels
