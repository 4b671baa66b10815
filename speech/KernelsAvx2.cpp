/*
 * Implements every KernelSet entry with 256-bit AVX2, FMA and F16C instructions, and hands out the
 * table only when detectAvx2 finds CPU and OS support; other architectures get null. Vector loops
 * take eight floats per step and pass leftovers to the scalar kernels, so sums can differ from the
 * portable set in their last bits. Quantized weights are used in three ways: expanded in registers
 * a row at a time (dotRow), multiplied in integers against rows that quantizeRow produced
 * (dotRowQuantized), or laid out by packPanel as panels that multiplyPanel reads with the same
 * type.
 */
#include "speech/KernelsX86.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace speech::kernels {

#if defined(__x86_64__)

namespace x86 {

// Reads CPUID leaf 7, subleaf 0. Returns false when the leaf is absent, and true only if every
// requested bit is set in both registers.
bool hasLeaf7(unsigned ebxBits, unsigned ecxBits) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ebx & ebxBits) == ebxBits && (ecx & ecxBits) == ecxBits;
}

bool osSaves(unsigned xcr0Bits) {
    // XGETBV with ECX 0 reads XCR0, whose bits say which register states the OS saves across
    // context switches. The instruction faults unless the CPU reports OSXSAVE, which detectAvx2
    // checks first.
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    return (xcr0 & xcr0Bits) == xcr0Bits;
}

} // namespace x86

namespace {

SPEECH_AVX2 float horizontalSum(__m256 v) {
    // Folds the upper four lanes onto the lower, then the upper pair onto the lower pair, then
    // lane 1 onto lane 0.
    const __m128 sum4 = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 sum2 = _mm_add_ps(sum4, _mm_movehl_ps(sum4, sum4));
    return _mm_cvtss_f32(_mm_add_ss(sum2, _mm_shuffle_ps(sum2, sum2, 1)));
}

SPEECH_AVX2 float dotAvx2(const float* a, const float* b, std::int64_t n) {
    // Four independent accumulators let consecutive FMAs overlap instead of waiting on each other.
    // Example n = 45: one 32-value step, one 8-value step up to 40, then five scalar products.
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
    // The conversion instruction rounds to nearest even; the last n mod 8 values go through the
    // scalar converter.
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT));
    scalar::toHalf(in + i, out + i, n - i);
}

SPEECH_AVX2 __m256 loadHalf8(const std::uint16_t* at) {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

SPEECH_AVX2 float dotHalfAvx2(const float* a, const std::uint16_t* b, std::int64_t n) {
    // Two accumulators take 16 values per step; a tail below eight goes to the scalar half dot
    // product.
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
    std::int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), loadHalf8(b + i), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), loadHalf8(b + i + 8), acc1);
    }
    for (; i + 8 <= n; i += 8)
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), loadHalf8(b + i), acc0);
    return horizontalSum(_mm256_add_ps(acc0, acc1)) + scalar::dotHalf(a + i, b + i, n - i);
}

SPEECH_AVX2 void axpyHalfAvx2(float a, const std::uint16_t* x, float* y, std::int64_t n) {
    const __m256 va = _mm256_set1_ps(a);
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(va, loadHalf8(x + i), _mm256_loadu_ps(y + i)));
    scalar::axpyHalf(a, x + i, y + i, n - i);
}

// The lane sums of a, b, c and d, in that order: one reduction for four rows.
SPEECH_AVX2 __m128 sumOfFour(__m256 a, __m256 b, __m256 c, __m256 d) {
    // Each hadd adds neighbouring pairs within a 128-bit lane. After two rounds, lane k of each
    // half holds part of input k's sum, and adding the halves completes all four.
    const __m256 sums = _mm256_hadd_ps(_mm256_hadd_ps(a, b), _mm256_hadd_ps(c, d));
    return _mm_add_ps(_mm256_castps256_ps128(sums), _mm256_extractf128_ps(sums, 1));
}

// The lane-wise products of 64 query values with 64 halves of a row, in two independent sums.
SPEECH_AVX2 __m256 rowProduct64(const float* q, const std::uint16_t* row) {
    __m256 even = _mm256_mul_ps(_mm256_loadu_ps(q), loadHalf8(row));
    __m256 odd = _mm256_mul_ps(_mm256_loadu_ps(q + 8), loadHalf8(row + 8));
#pragma GCC unroll 3
    // The first two products cover values 0 to 15; parts 2, 4 and 6 add 16 to 63, with the even
    // sum taking the first eight of each sixteen.
    for (int part = 2; part < 8; part += 2) {
        even = _mm256_fmadd_ps(_mm256_loadu_ps(q + 8 * part), loadHalf8(row + 8 * part), even);
        odd =
            _mm256_fmadd_ps(_mm256_loadu_ps(q + 8 * part + 8), loadHalf8(row + 8 * part + 8), odd);
    }
    return _mm256_add_ps(even, odd);
}

// Attention rows are a head wide (64 values in every Whisper model): whole chunks of 64 values
// reduce four rows at once, the rest of a row goes through the plain dot product.
SPEECH_AVX2 void dotRowsHalfAvx2(const float* q, const std::uint16_t* rows, std::int64_t stride,
                                 std::int64_t count, std::int64_t n, float* out) {
    // out collects one partial sum per 64-value chunk, so it starts at zero. Example n = 80, count
    // = 6: rows 0 to 3 share one reduction, rows 4 and 5 are reduced singly, and values 64 to 79
    // of every row go through dotHalfAvx2.
    std::fill(out, out + count, 0.0f);
    std::int64_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const std::uint16_t* from = rows + i;
        std::int64_t r = 0;
        for (; r + 4 <= count; r += 4)
            _mm_storeu_ps(out + r,
                          _mm_add_ps(_mm_loadu_ps(out + r),
                                     sumOfFour(rowProduct64(q + i, from + r * stride),
                                               rowProduct64(q + i, from + (r + 1) * stride),
                                               rowProduct64(q + i, from + (r + 2) * stride),
                                               rowProduct64(q + i, from + (r + 3) * stride))));
        for (; r < count; ++r)
            out[r] += horizontalSum(rowProduct64(q + i, from + r * stride));
    }
    if (i < n)
        for (std::int64_t r = 0; r < count; ++r)
            out[r] += dotHalfAvx2(q + i, rows + r * stride + i, n - i);
}

// Attention rows are a head wide (64 values in every Whisper model): the output being summed
// stays in registers over all rows, 64 values at a time.
SPEECH_AVX2 void axpyRowsHalfAvx2(const float* weights, const std::uint16_t* rows,
                                  std::int64_t stride, std::int64_t count, std::int64_t n,
                                  float* y) {
    std::int64_t i = 0;
    // For each chunk of 64 outputs, y is loaded into eight registers once, every row adds its
    // weighted values there, and the registers are stored once, so y is not re-read per row. The
    // last n mod 64 values go row by row through axpyHalfAvx2.
    for (; i + 64 <= n; i += 64) {
        __m256 sums[8];
#pragma GCC unroll 8
        for (int part = 0; part < 8; ++part)
            sums[part] = _mm256_loadu_ps(y + i + 8 * part);
        for (std::int64_t r = 0; r < count; ++r) {
            const std::uint16_t* row = rows + r * stride + i;
            const __m256 weight = _mm256_set1_ps(weights[r]);
#pragma GCC unroll 8
            for (int part = 0; part < 8; ++part)
                sums[part] = _mm256_fmadd_ps(weight, loadHalf8(row + 8 * part), sums[part]);
        }
#pragma GCC unroll 8
        for (int part = 0; part < 8; ++part)
            _mm256_storeu_ps(y + i + 8 * part, sums[part]);
    }
    if (i < n)
        for (std::int64_t r = 0; r < count; ++r)
            axpyHalfAvx2(weights[r], rows + r * stride + i, y + i, n - i);
}

// e^x for eight lanes: range reduction to x = n ln2 + r, |r| <= ln2/2, and a degree-6
// polynomial for e^r (relative error about 2e-7). Lanes below -87 give about 0.
SPEECH_AVX2 __m256 exp8(__m256 x) {
    // Clamping keeps n between -126 and 127, so n + 127 below fits the float exponent field: -87
    // times 1/ln2 rounds to -126, and 88 times it rounds to 127.
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.0f)), _mm256_set1_ps(88.0f));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // n ln2 is subtracted in two parts, a short leading one and a small correction, so r keeps low
    // bits that a single multiply would lose.
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    // Horner steps give e^r as 1 + r + r^2 times the polynomial.
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    // Shifting n + 127 into the exponent bits builds 2^n exactly, so the product is 2^n e^r.
    const __m256i exponent =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(exponent));
}

SPEECH_AVX2 float exponentiateAvx2(float* values, std::int64_t n, float maximum) {
    const __m256 shift = _mm256_set1_ps(maximum);
    __m256 sum8 = _mm256_setzero_ps();
    std::int64_t i = 0;
    // Each lane is exponentiated and stored back while a vector sum collects it; the scalar kernel
    // handles the tail and returns that part of the sum.
    for (; i + 8 <= n; i += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(values + i), shift));
        _mm256_storeu_ps(values + i, e);
        sum8 = _mm256_add_ps(sum8, e);
    }
    return horizontalSum(sum8) + scalar::exponentiate(values + i, n - i, maximum);
}

SPEECH_AVX2 void softmaxAvx2(float* values, std::int64_t n) {
    __m256 top = _mm256_set1_ps(-INFINITY);
    std::int64_t i = 0;
    // The maximum is found first, vector part then tail. Every exponent is then at most 0, so no
    // term overflows and the largest term is 1, keeping the sum at least 1 when n > 0.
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
    // One reciprocal scales every value, and the tail uses the same 1/sum.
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
        // z = x / sqrt 2; the approximation is evaluated at |z| and the sign is restored
        // afterwards.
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
        // 1 - p e^(-z^2) is erf(|z|), which is non-negative, so OR-ing in z's sign bit gives
        // erf(z), and the result is x/2 (1 + erf).
        const __m256 erfAbs = _mm256_fnmadd_ps(p, e, one);
        const __m256 erf = _mm256_or_ps(erfAbs, _mm256_and_ps(signMask, z));
        _mm256_storeu_ps(values + i,
                         _mm256_mul_ps(_mm256_mul_ps(half, x), _mm256_add_ps(one, erf)));
    }
    scalar::gelu(values + i, n - i);
}

// The 32 values of one block of a quantized type as four vectors of eight.
SPEECH_AVX2 void expandBlock(TensorType type, const scalar::BlockLayout& layout,
                             const std::byte* block, __m256 values[4]) {
    // Every block starts with its scale d as a half, converted by F16C. For q8_0 the 32 signed
    // codes follow the scale, and each group of eight is sign-extended and scaled.
    const __m256 d = _mm256_set1_ps(_cvtsh_ss(scalar::load16(block)));
    if (type == TensorType::Q8_0) {
        for (int part = 0; part < 4; ++part) {
            const __m128i codes =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 2 + 8 * part));
            values[part] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(codes)), d);
        }
        return;
    }
    float minimum = 0.0f;
    // Code j in byte j, fifth bit and offset applied: small signed integers throughout.
    const __m256i codes = _mm256_sub_epi8(x86::nibbleCodes(layout, block, &minimum),
                                          _mm256_set1_epi8(static_cast<char>(layout.offset)));
    const __m256 m = _mm256_set1_ps(minimum);
    const __m128i lowHalf = _mm256_castsi256_si128(codes);
    const __m128i highHalf = _mm256_extracti128_si256(codes, 1);
    // The 32 code bytes split into four groups of eight in order (bytes 0-7, 8-15, 16-23, 24-31),
    // each widened to eight floats as d code + minimum.
    const __m128i parts[4] = {lowHalf, _mm_srli_si128(lowHalf, 8), highHalf,
                              _mm_srli_si128(highHalf, 8)};
    for (int part = 0; part < 4; ++part)
        values[part] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(parts[part])), d, m);
}

// f32 is copied and f16 converted eight at a time with a scalar tail. Quantized rows expand only
// whole blocks, n / 32 of them.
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
            out[i] = halfToFloat(scalar::load16(row + 2 * i));
        return;
    }
    const int bytes = blockBytes(type);
    const scalar::BlockLayout layout = scalar::layoutOf(type);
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
        // Leftover f32 or f16 values, fewer than eight, are expanded one at a time: 4 bytes each
        // for f32, 2 for f16.
        for (; i < n; ++i) {
            float w = 0.0f;
            scalar::dequantize(type, row + (type == TensorType::F32 ? 4 : 2) * i, &w, 1);
            sum += w * x[i];
        }
        return sum;
    }
    const int bytes = blockBytes(type);
    const scalar::BlockLayout layout = scalar::layoutOf(type);
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
    __m256 values[4];
    // Each block's four vectors alternate between two accumulators, halving the dependency chain.
    for (std::int64_t block = 0; block < n / 32; ++block, row += bytes, x += 32) {
        expandBlock(type, layout, row, values);
        acc0 = _mm256_fmadd_ps(values[0], _mm256_loadu_ps(x), acc0);
        acc1 = _mm256_fmadd_ps(values[1], _mm256_loadu_ps(x + 8), acc1);
        acc0 = _mm256_fmadd_ps(values[2], _mm256_loadu_ps(x + 16), acc0);
        acc1 = _mm256_fmadd_ps(values[3], _mm256_loadu_ps(x + 24), acc1);
    }
    return horizontalSum(_mm256_add_ps(acc0, acc1));
}

SPEECH_AVX2 void quantizeRowAvx2(const float* in, std::int64_t n, std::int8_t* values,
                                 float* scales, float* sums) {
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    // Per block of 32: d is the largest magnitude / 127, and codes are round(value / d) in
    // -127..127. Example: a largest magnitude of 2.54 gives d = 0.02, and -1.0 becomes -50. An
    // all-zero block gets d = 0 and inverse 0, so its codes are 0 rather than NaN.
    for (std::int64_t block = 0; block < n / 32; ++block, in += 32, values += 32) {
        __m256 parts[4];
        __m256 largest = _mm256_setzero_ps();
        for (int part = 0; part < 4; ++part) {
            parts[part] = _mm256_loadu_ps(in + 8 * part);
            largest = _mm256_max_ps(largest, _mm256_andnot_ps(signMask, parts[part]));
        }
        __m128 top = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
        top = _mm_max_ps(top, _mm_movehl_ps(top, top));
        top = _mm_max_ss(top, _mm_movehdup_ps(top));
        // As the portable version computes them, so that both give the same bytes.
        const float d = _mm_cvtss_f32(top) / 127.0f;
        const __m256 inverse = _mm256_set1_ps(d != 0.0f ? 1.0f / d : 0.0f);
        __m256i codes[4];
        __m256 sum = _mm256_setzero_ps();
        for (int part = 0; part < 4; ++part) {
            const __m256 rounded = _mm256_round_ps(_mm256_mul_ps(parts[part], inverse),
                                                   _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            // The rounded codes are summed as floats, so sums[block] is d times the codes' sum,
            // the per-block term dotRowQuantized adds offsets with.
            sum = _mm256_add_ps(sum, rounded);
            codes[part] = _mm256_cvtps_epi32(rounded);
        }
        // The packs interleave 128-bit lanes; the permutation puts the values back in order.
        const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(codes[0], codes[1]),
                                                  _mm256_packs_epi32(codes[2], codes[3]));
        // Each pack works within a 128-bit lane, leaving the eight groups of four values in dwords
        // as 0,2,4,6,1,3,5,7. Indices 0,4,1,5,2,6,3,7 gather them back into order. The codes
        // already lie within ±127, so the saturating packs clip nothing.
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(values),
            _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
        scales[block] = d;
        sums[block] = d * horizontalSum(sum);
    }
}

// Per block: the integer dot product of the weight codes with the 8-bit activations (pairs of
// byte products summed to 16 bits, then to 32), scaled once. The block layout is fixed at
// compile time, so the loop holds no branches; even and odd blocks add into sums of their own.
template <TensorType T>
SPEECH_AVX2 float dotRowQuantizedOf(const std::byte* row, const std::int8_t* values,
                                    const float* scales, const float* sums, std::int64_t n) {
    constexpr scalar::BlockLayout layout = scalar::layoutOf(T);
    const int bytes = blockBytes(T);
    const __m256i ones = _mm256_set1_epi16(1);
    // One block: the integer dot product is scaled once by d times the activation block's scale
    // and added to acc. maddubs multiplies unsigned bytes by signed bytes and adds pairs into 16
    // bits; for q8_0 a pair is at most 2 * 128 * 127 = 32512, within int16.
    const auto step = [&](std::int64_t block, __m256& acc, float& offsets) SPEECH_AVX2 {
        const std::byte* at = row + block * bytes;
        const float d = _cvtsh_ss(scalar::load16(at));
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 32 * block));
        __m256i products;
        if constexpr (T == TensorType::Q8_0) {
            // Signed by signed: the sign moves onto the activations (at most 127 in size).
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
            // abs gives the unsigned magnitudes maddubs needs, and sign moves each weight's sign,
            // or zero, onto the activations; an activation of at most 127 in size can be negated
            // without overflow.
            products = _mm256_maddubs_epi16(_mm256_abs_epi8(w), _mm256_sign_epi8(x, w));
        } else {
            float minimum = 0.0f;
            products = _mm256_maddubs_epi16(x86::nibbleCodes(layout, at, &minimum), x);
            // value = d code + minimum, or d (code - offset). The constant part times the
            // activation block's sum (its scale times the sum of its codes) is added once per
            // block, outside the integer product.
            offsets += (layout.hasMinimum ? minimum : -static_cast<float>(layout.offset) * d) *
                       sums[block];
        }
        // madd with ones adds neighbouring 16-bit pairs into 32-bit lanes; the eight lanes are
        // summed only at the end.
        const __m256 dot = _mm256_cvtepi32_ps(_mm256_madd_epi16(products, ones));
        acc = _mm256_fmadd_ps(dot, _mm256_set1_ps(d * scales[block]), acc);
    };
    __m256 even = _mm256_setzero_ps();
    __m256 odd = _mm256_setzero_ps();
    float evenOffsets = 0.0f;
    float oddOffsets = 0.0f;
    const std::int64_t blocks = n / 32;
    std::int64_t block = 0;
    // Even and odd blocks feed separate accumulators so adjacent blocks do not wait on each other;
    // an odd last block goes to the even one.
    for (; block + 2 <= blocks; block += 2) {
        step(block, even, evenOffsets);
        step(block + 1, odd, oddOffsets);
    }
    if (block < blocks)
        step(block, even, evenOffsets);
    return horizontalSum(_mm256_add_ps(even, odd)) + (evenOffsets + oddOffsets);
}

SPEECH_AVX2 float dotRowQuantizedAvx2(TensorType type, const std::byte* row,
                                      const std::int8_t* values, const float* scales,
                                      const float* sums, std::int64_t n) {
    // Each type gets its own instantiation, so its block layout is a compile-time constant inside
    // the loop.
    switch (type) {
    case TensorType::Q4_0:
        return dotRowQuantizedOf<TensorType::Q4_0>(row, values, scales, sums, n);
    case TensorType::Q4_1:
        return dotRowQuantizedOf<TensorType::Q4_1>(row, values, scales, sums, n);
    case TensorType::Q5_0:
        return dotRowQuantizedOf<TensorType::Q5_0>(row, values, scales, sums, n);
    case TensorType::Q5_1:
        return dotRowQuantizedOf<TensorType::Q5_1>(row, values, scales, sums, n);
    default:
        return dotRowQuantizedOf<TensorType::Q8_0>(row, values, scales, sums, n);
    }
}

SPEECH_AVX2 std::int32_t loadInt32(const std::int8_t* at) {
    std::int32_t value = 0;
    // memcpy reads four activation bytes as one int32 at any alignment, ready to broadcast.
    std::memcpy(&value, at, sizeof value);
    return value;
}

// R rows of x times eight rows of a panel (half 0 or 1). Byte products of the 8-bit codes are
// summed in pairs in 16 bits; for codes of at most five bits, four steps of pairs still fit
// (4 * 2 * 31 * 127 = 31496) and are widened to 32 bits once. q8_0's codes are taken back to
// signed and their signs moved onto the activations, each step widened at once.
template <int R, bool SignedCodes>
SPEECH_AVX2 void halfPanelAvx2(const std::byte* panel, int half, const QuantizedRows& x,
                               std::int64_t firstRow, float* c, std::int64_t ldc, int outputs) {
    const std::int64_t blocks = x.columns / 32;
    const __m256i ones = _mm256_set1_epi16(1);
    __m256 acc[R];
    const std::int8_t* rows[R];
    for (int r = 0; r < R; ++r) {
        acc[r] = _mm256_setzero_ps();
        // rows[r] starts x row firstRow + r; scales and sums are indexed by row times blocks plus
        // block.
        rows[r] = x.values + (firstRow + r) * x.columns;
    }
    const float* scales = x.scales + firstRow * blocks;
    const float* sums = x.sums + firstRow * blocks;
    for (std::int64_t block = 0; block < blocks; ++block, panel += panelBlockBytes) {
        __m256i dots[R];
        for (int r = 0; r < R; ++r)
            dots[r] = _mm256_setzero_si256();
        constexpr int widenEvery = SignedCodes ? 1 : 4;
        for (int first = 0; first < 8; first += widenEvery) {
            __m256i narrow[R];
            for (int r = 0; r < R; ++r)
                narrow[r] = _mm256_setzero_si256();
#pragma GCC unroll 4
            for (int j = first; j < first + widenEvery; ++j) {
                // Step j covers columns 4j to 4j+3: 64 bytes hold them for all 16 panel rows, and
                // half 1 starts 32 bytes in, at rows 8 to 15.
                __m256i w = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(panel + 64 * j + 32 * half));
                __m256i signs = w;
                if constexpr (SignedCodes) {
                    // xor with 0x80 takes the stored unsigned codes back to signed; abs then gives
                    // maddubs its unsigned operand, and the signs are moved onto the activations.
                    signs = _mm256_xor_si256(w, _mm256_set1_epi8(static_cast<char>(0x80)));
                    w = _mm256_abs_epi8(signs);
                }
#pragma GCC unroll 8
                for (int r = 0; r < R; ++r) {
                    // The four activation bytes for those columns are broadcast to every lane, so
                    // after maddubs and madd, lane o holds the four-column dot product with panel
                    // row 8 half + o.
                    __m256i xs = _mm256_set1_epi32(loadInt32(rows[r] + 32 * block + 4 * j));
                    if constexpr (SignedCodes)
                        xs = _mm256_sign_epi8(xs, signs);
                    narrow[r] = _mm256_add_epi16(narrow[r], _mm256_maddubs_epi16(w, xs));
                }
            }
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
                dots[r] = _mm256_add_epi32(dots[r], _mm256_madd_epi16(narrow[r], ones));
        }
        // This half's eight scales sit right after the codes, and its offsets panelRows floats
        // further on.
        const __m256 d =
            _mm256_loadu_ps(reinterpret_cast<const float*>(panel + panelCodeBytes) + 8 * half);
        const __m256 offset = _mm256_loadu_ps(
            reinterpret_cast<const float*>(panel + panelCodeBytes) + panelRows + 8 * half);
#pragma GCC unroll 8
        // Each output row gets its integer sum times the weight scale d and the activation scale,
        // plus the offset times the activation block's sum.
        for (int r = 0; r < R; ++r) {
            acc[r] = _mm256_fmadd_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(dots[r]), d),
                                     _mm256_set1_ps(scales[r * blocks + block]), acc[r]);
            if constexpr (!SignedCodes) // q8_0's offset is that of the unsigned codes only
                acc[r] = _mm256_fmadd_ps(offset, _mm256_set1_ps(sums[r * blocks + block]), acc[r]);
        }
    }
    // Only outputs that exist are written. Example outputs = 11: half 0 writes 8 values, and half
    // 1 writes 3 starting at column 8.
    const int count = std::min(outputs - 8 * half, 8);
    for (int r = 0; r < R; ++r) {
        alignas(32) float out[8];
        _mm256_store_ps(out, acc[r]);
        std::memcpy(c + r * ldc + 8 * half, out, sizeof(float) * static_cast<std::size_t>(count));
    }
}

SPEECH_AVX2 void packPanelAvx2(TensorType type, const std::byte* firstRow, std::size_t rowStride,
                               int rows, std::int64_t columns, std::byte* panel) {
    const int bytes = blockBytes(type);
    const scalar::BlockLayout layout = scalar::layoutOf(type);
    for (std::int64_t block = 0; block < columns / 32; ++block, panel += panelBlockBytes) {
        // With fewer than panelRows rows the whole block is zeroed first, so missing rows have
        // zero codes, scales and offsets and give zero outputs.
        if (rows < panelRows)
            std::memset(panel, 0, panelBlockBytes);
        for (int o = 0; o < rows; ++o) {
            const std::byte* source = firstRow + o * rowStride + block * bytes;
            const float d = _cvtsh_ss(scalar::load16(source));
            float offset = 0.0f;
            alignas(32) std::uint32_t quads[8];
            // unsignedCodes returns the block as eight 32-bit quads, quad j holding the codes of
            // columns 4j to 4j+3, with the offset in offset. Each quad goes to byte 64 j + 4 o;
            // for row 3, quad 2 lands at byte 140.
            _mm256_store_si256(reinterpret_cast<__m256i*>(quads),
                               x86::unsignedCodes(type, layout, source, d, &offset));
            for (int j = 0; j < 8; ++j)
                std::memcpy(panel + 64 * j + 4 * o, &quads[j], sizeof quads[j]);
            // d goes to float o after the codes and the offset to float panelRows + o: for row 3
            // these are bytes 524 and 588 of the 640-byte block.
            std::memcpy(panel + panelCodeBytes + 4 * o, &d, sizeof d);
            std::memcpy(panel + panelCodeBytes + 4 * (panelRows + o), &offset, sizeof offset);
        }
    }
}

template <bool SignedCodes>
SPEECH_AVX2 void panelAvx2(const std::byte* panel, const QuantizedRows& x, std::int64_t firstRow,
                           std::int64_t rows, float* c, std::int64_t ldc, int outputs) {
    // x rows go four at a time through the R = 4 kernel, and a remainder of 1 to 3 through the
    // matching instantiation, so each R keeps its accumulators in registers. Half 1 runs only when
    // outputs exceed 8.
    constexpr int step = 4;
    for (int half = 0; half < 2 && 8 * half < outputs; ++half) {
        std::int64_t r = 0;
        for (; r + step <= rows; r += step)
            halfPanelAvx2<step, SignedCodes>(panel, half, x, firstRow + r, c + r * ldc, ldc,
                                             outputs);
        float* rest = c + r * ldc;
        switch (rows - r) {
        case 3:
            halfPanelAvx2<3, SignedCodes>(panel, half, x, firstRow + r, rest, ldc, outputs);
            break;
        case 2:
            halfPanelAvx2<2, SignedCodes>(panel, half, x, firstRow + r, rest, ldc, outputs);
            break;
        case 1:
            halfPanelAvx2<1, SignedCodes>(panel, half, x, firstRow + r, rest, ldc, outputs);
            break;
        default:
            break;
        }
    }
}

SPEECH_AVX2 void multiplyPanelAvx2(TensorType type, const std::byte* panel, const QuantizedRows& x,
                                   std::int64_t firstRow, std::int64_t rows, float* c,
                                   std::int64_t ldc, int outputs) {
    // q8_0 takes the signed-code path; every other type takes the unsigned one, which adds
    // offsets.
    if (type == TensorType::Q8_0)
        panelAvx2<true>(panel, x, firstRow, rows, c, ldc, outputs);
    else
        panelAvx2<false>(panel, x, firstRow, rows, c, ldc, outputs);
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
    // CPUID leaf 1 reports FMA, OSXSAVE, AVX and F16C in ECX. osSaves(0x6) requires the OS to save
    // SSE and AVX register state (XCR0 bits 1 and 2), and leaf 7 EBX bit 5 reports AVX2. &&
    // evaluates left to right, so xgetbv runs only once OSXSAVE is known.
    return fma && osxsave && avx && f16c && x86::osSaves(0x6U) && x86::hasLeaf7(1U << 5, 0);
}

} // namespace

const KernelSet* avx2Kernels() {
    static const KernelSet set{.dequantizeRow = dequantizeAvx2,
                               .dotRow = dotRowAvx2,
                               .dot = dotAvx2,
                               .axpy = axpyAvx2,
                               .toHalf = toHalfAvx2,
                               .dotRowsHalf = dotRowsHalfAvx2,
                               .axpyRowsHalf = axpyRowsHalfAvx2,
                               .softmax = softmaxAvx2,
                               .exponentiate = exponentiateAvx2,
                               .gelu = geluAvx2,
                               .quantizeRow = quantizeRowAvx2,
                               .dotRowQuantized = dotRowQuantizedAvx2,
                               .packPanel = packPanelAvx2,
                               .multiplyPanel = multiplyPanelAvx2};
    // The table is static and always built; the CPU check runs once, on first call, and an
    // unsupported CPU gets null.
    static const bool supported = detectAvx2();
    return supported ? &set : nullptr;
}

#else

const KernelSet* avx2Kernels() {
    // Outside x86-64 there is no AVX2 table, so chooseKernels falls back past it.
    return nullptr;
}

#endif

} // namespace speech::kernels
