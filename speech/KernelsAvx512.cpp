#include "speech/KernelsX86.h"

#include <algorithm>
#include <cstring>

// GCC 12's AVX-512 intrinsics start some results from deliberately undefined registers, which
// its own uninitialized-value warnings then report inside the headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace speech::kernels {

#if defined(__x86_64__)

namespace {

#define SPEECH_AVX512                                                                              \
    __attribute__((target("avx2,fma,f16c,avx512f,avx512bw,avx512dq,avx512vl,avx512vnni")))

// The first n lanes (n < 16 or more).
SPEECH_AVX512 __mmask16 lanes(std::int64_t n) {
    return n >= 16 ? static_cast<__mmask16>(0xFFFF)
                   : static_cast<__mmask16>((1U << static_cast<unsigned>(n)) - 1U);
}

SPEECH_AVX512 __m512 loadFloats(const float* at, __mmask16 mask) {
    return _mm512_maskz_loadu_ps(mask, at);
}

SPEECH_AVX512 __m512 loadHalves(const std::uint16_t* at, __mmask16 mask) {
    return _mm512_cvtph_ps(_mm256_maskz_loadu_epi16(mask, at));
}

SPEECH_AVX512 float dotAvx512(const float* a, const float* b, std::int64_t n) {
    __m512 acc0 = _mm512_setzero_ps();
    __m512 acc1 = _mm512_setzero_ps();
    std::int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        acc0 = _mm512_fmadd_ps(_mm512_loadu_ps(a + i), _mm512_loadu_ps(b + i), acc0);
        acc1 = _mm512_fmadd_ps(_mm512_loadu_ps(a + i + 16), _mm512_loadu_ps(b + i + 16), acc1);
    }
    for (; i < n; i += 16) {
        const __mmask16 mask = lanes(n - i);
        acc0 = _mm512_fmadd_ps(loadFloats(a + i, mask), loadFloats(b + i, mask), acc0);
    }
    return _mm512_reduce_add_ps(_mm512_add_ps(acc0, acc1));
}

SPEECH_AVX512 void axpyAvx512(float a, const float* x, float* y, std::int64_t n) {
    const __m512 va = _mm512_set1_ps(a);
    for (std::int64_t i = 0; i < n; i += 16) {
        const __mmask16 mask = lanes(n - i);
        _mm512_mask_storeu_ps(
            y + i, mask, _mm512_fmadd_ps(va, loadFloats(x + i, mask), loadFloats(y + i, mask)));
    }
}

// f32 and f16 rows in 16 lanes; quantized rows take the integer products instead.
SPEECH_AVX512 float dotRowAvx512(TensorType type, const std::byte* row, const float* x,
                                 std::int64_t n) {
    if (type != TensorType::F32 && type != TensorType::F16)
        return avx2Kernels()->dotRow(type, row, x, n);
    const auto* floats = reinterpret_cast<const float*>(row);
    const auto* halves = reinterpret_cast<const std::uint16_t*>(row);
    const auto load = [&](std::int64_t i, __mmask16 mask) SPEECH_AVX512 {
        return type == TensorType::F32 ? loadFloats(floats + i, mask)
                                       : loadHalves(halves + i, mask);
    };
    __m512 acc0 = _mm512_setzero_ps();
    __m512 acc1 = _mm512_setzero_ps();
    std::int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        acc0 = _mm512_fmadd_ps(load(i, lanes(16)), _mm512_loadu_ps(x + i), acc0);
        acc1 = _mm512_fmadd_ps(load(i + 16, lanes(16)), _mm512_loadu_ps(x + i + 16), acc1);
    }
    for (; i < n; i += 16) {
        const __mmask16 mask = lanes(n - i);
        acc0 = _mm512_fmadd_ps(load(i, mask), loadFloats(x + i, mask), acc0);
    }
    return _mm512_reduce_add_ps(_mm512_add_ps(acc0, acc1));
}

// Masks for the four 16-lane parts of values [i, i + 64) below n.
SPEECH_AVX512 void partMasks(std::int64_t i, std::int64_t n, __mmask16 masks[4]) {
#pragma GCC unroll 4
    for (int part = 0; part < 4; ++part)
        masks[part] = i + 16 * part < n ? lanes(n - i - 16 * part) : 0;
}

// The sums of the lanes of a, b, c and d, in that order: one reduction for four rows.
SPEECH_AVX512 __m128 sumOfFour(__m512 a, __m512 b, __m512 c, __m512 d) {
    // Per 128-bit lane: a's, b's, c's and d's four lanes summed pairwise, then in full.
    const __m512 ab = _mm512_add_ps(_mm512_unpacklo_ps(a, b), _mm512_unpackhi_ps(a, b));
    const __m512 cd = _mm512_add_ps(_mm512_unpacklo_ps(c, d), _mm512_unpackhi_ps(c, d));
    const __m512 abcd = _mm512_add_ps(_mm512_shuffle_ps(ab, cd, _MM_SHUFFLE(1, 0, 1, 0)),
                                      _mm512_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 2, 3, 2)));
    // Then over the four 128-bit lanes.
    const __m512 pairs =
        _mm512_add_ps(abcd, _mm512_shuffle_f32x4(abcd, abcd, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm512_castps512_ps128(
        _mm512_add_ps(pairs, _mm512_shuffle_f32x4(pairs, pairs, _MM_SHUFFLE(2, 3, 0, 1))));
}

// Sixteen halves of a row, as floats. Masked loads stream from memory far more slowly than plain
// ones (a third of the rate on the cached keys and values), so only a row's last, partial chunk
// of 64 values takes the masks.
template <bool Whole>
SPEECH_AVX512 inline __m512 halfPart(const std::uint16_t* at, __mmask16 mask) {
    if constexpr (Whole)
        return _mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    else
        return loadHalves(at, mask);
}

// The lane-wise products of up to 64 query values with a row of halves, summed over the parts.
template <bool Whole>
SPEECH_AVX512 inline __m512 rowProduct(const __m512 query[4], const __mmask16 masks[4],
                                       const std::uint16_t* row) {
    __m512 acc = _mm512_mul_ps(query[0], halfPart<Whole>(row, masks[0]));
#pragma GCC unroll 4
    for (int part = 1; part < 4; ++part)
        acc = _mm512_fmadd_ps(query[part], halfPart<Whole>(row + 16 * part, masks[part]), acc);
    return acc;
}

// out[r] += the products of one chunk of 64 values (or fewer, masked) of every row.
template <bool Whole>
SPEECH_AVX512 void dotRowsHalfChunk(const __m512 query[4], const __mmask16 masks[4],
                                    const std::uint16_t* from, std::int64_t stride,
                                    std::int64_t count, float* out) {
    std::int64_t r = 0;
    for (; r + 4 <= count; r += 4)
        _mm_storeu_ps(
            out + r,
            _mm_add_ps(_mm_loadu_ps(out + r),
                       sumOfFour(rowProduct<Whole>(query, masks, from + r * stride),
                                 rowProduct<Whole>(query, masks, from + (r + 1) * stride),
                                 rowProduct<Whole>(query, masks, from + (r + 2) * stride),
                                 rowProduct<Whole>(query, masks, from + (r + 3) * stride))));
    for (; r < count; ++r)
        out[r] += _mm512_reduce_add_ps(rowProduct<Whole>(query, masks, from + r * stride));
}

// Attention rows are a head wide (64 values in every Whisper model): the query, or the output
// being summed, stays in registers over all rows, 64 values at a time.
SPEECH_AVX512 void dotRowsHalfAvx512(const float* q, const std::uint16_t* rows, std::int64_t stride,
                                     std::int64_t count, std::int64_t n, float* out) {
    std::fill(out, out + count, 0.0f);
    for (std::int64_t i = 0; i < n; i += 64) {
        __mmask16 masks[4];
        partMasks(i, n, masks);
        __m512 query[4];
#pragma GCC unroll 4
        for (int part = 0; part < 4; ++part)
            query[part] = loadFloats(q + i + 16 * part, masks[part]);
        if (i + 64 <= n)
            dotRowsHalfChunk<true>(query, masks, rows + i, stride, count, out);
        else
            dotRowsHalfChunk<false>(query, masks, rows + i, stride, count, out);
    }
}

// y += the weighted rows' chunk of 64 values (or fewer, masked). Even and odd rows add up in
// sums of their own, so that consecutive rows do not wait on each other's additions.
template <bool Whole>
SPEECH_AVX512 void axpyRowsHalfChunk(const float* weights, const __mmask16 masks[4],
                                     const std::uint16_t* from, std::int64_t stride,
                                     std::int64_t count, float* y) {
    __m512 even[4];
    __m512 odd[4];
#pragma GCC unroll 4
    for (int part = 0; part < 4; ++part) {
        even[part] = loadFloats(y + 16 * part, masks[part]);
        odd[part] = _mm512_setzero_ps();
    }
    std::int64_t r = 0;
    for (; r + 2 <= count; r += 2) {
        const __m512 first = _mm512_set1_ps(weights[r]);
        const __m512 second = _mm512_set1_ps(weights[r + 1]);
        const std::uint16_t* row = from + r * stride;
#pragma GCC unroll 4
        for (int part = 0; part < 4; ++part) {
            even[part] =
                _mm512_fmadd_ps(first, halfPart<Whole>(row + 16 * part, masks[part]), even[part]);
            odd[part] = _mm512_fmadd_ps(
                second, halfPart<Whole>(row + stride + 16 * part, masks[part]), odd[part]);
        }
    }
    if (r < count) {
        const __m512 last = _mm512_set1_ps(weights[r]);
#pragma GCC unroll 4
        for (int part = 0; part < 4; ++part)
            even[part] = _mm512_fmadd_ps(
                last, halfPart<Whole>(from + r * stride + 16 * part, masks[part]), even[part]);
    }
#pragma GCC unroll 4
    for (int part = 0; part < 4; ++part)
        _mm512_mask_storeu_ps(y + 16 * part, masks[part], _mm512_add_ps(even[part], odd[part]));
}

SPEECH_AVX512 void axpyRowsHalfAvx512(const float* weights, const std::uint16_t* rows,
                                      std::int64_t stride, std::int64_t count, std::int64_t n,
                                      float* y) {
    for (std::int64_t i = 0; i < n; i += 64) {
        __mmask16 masks[4];
        partMasks(i, n, masks);
        if (i + 64 <= n)
            axpyRowsHalfChunk<true>(weights, masks, rows + i, stride, count, y + i);
        else
            axpyRowsHalfChunk<false>(weights, masks, rows + i, stride, count, y + i);
    }
}

// How the blocks of a quantized type hold their codes, for the integer products below.
enum class Codes { Nibbles, NibblesWithHighBits, Bytes };

// The unsigned codes of two consecutive blocks, 32 bytes each: the nibbles of both are loaded
// at once, spread over their halves and shifted in one go; a fifth bit is added where the
// block's high word has it, through a byte mask.
template <Codes C> SPEECH_AVX512 __m512i pairCodes(const std::byte* first, int bytes, int codesAt) {
    const std::byte* second = first + bytes;
    if constexpr (C == Codes::Bytes) {
        const auto load = [&](const std::byte* block) SPEECH_AVX512 {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + codesAt));
        };
        return _mm512_xor_si512(
            _mm512_inserti64x4(_mm512_castsi256_si512(load(first)), load(second), 1),
            _mm512_set1_epi8(static_cast<char>(0x80)));
    } else {
        const __m256i packed =
            _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(second + codesAt)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + codesAt)));
        // Low nibbles then high nibbles of the first block, then those of the second.
        const __m512i spread = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 1, 0, 1, 2, 3, 2, 3),
                                                        _mm512_castsi256_si512(packed));
        constexpr long long four = 0x0004000400040004; // in every 16-bit lane
        const __m512i codes = _mm512_and_si512(
            _mm512_srlv_epi16(spread, _mm512_setr_epi64(0, 0, four, four, 0, 0, four, four)),
            _mm512_set1_epi8(0x0F));
        if constexpr (C == Codes::NibblesWithHighBits) {
            const std::uint64_t high = scalar::load32(first + codesAt - 4) |
                                       std::uint64_t{scalar::load32(second + codesAt - 4)} << 32;
            return _mm512_mask_add_epi8(codes, _cvtu64_mask64(high), codes, _mm512_set1_epi8(0x10));
        }
        return codes;
    }
}

// Two neighbouring floats, wherever they lie: the per-block arrays give no 8-byte alignment.
SPEECH_AVX512 __m128 floatPair(const float* at) {
    return _mm_castsi128_ps(_mm_loadu_si64(at));
}

// Two halves as two floats.
SPEECH_AVX512 __m128 halfPair(const std::byte* first, const std::byte* second) {
    return _mm_cvtph_ps(
        _mm_cvtsi32_si128(static_cast<int>(scalar::load16(first) | scalar::load16(second) << 16)));
}

// Two blocks per instruction: unsigned codes times signed activations, four byte products
// summed into each 32-bit lane, lanes 0-7 for the first block and 8-15 for the second. The
// blocks' offsets are summed in a vector of their own and added once at the end.
template <Codes C, bool HasMinimum>
SPEECH_AVX512 float dotRowQuantizedOf(TensorType type, const std::byte* row,
                                      const std::int8_t* values, const float* scales,
                                      const float* sums, std::int64_t n) {
    const int bytes = blockBytes(type);
    const scalar::BlockLayout layout = scalar::layoutOf(type);
    const int codesAt = 2 + (HasMinimum ? 2 : 0) + (C == Codes::NibblesWithHighBits ? 4 : 0);
    const std::int64_t blocks = n / 32;
    const __m512i pairIndex = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    __m512 acc = _mm512_setzero_ps();
    __m128 offsets = _mm_setzero_ps();
    std::int64_t block = 0;
    for (; block + 2 <= blocks; block += 2) {
        const std::byte* first = row + block * bytes;
        const __m128 d = halfPair(first, first + bytes);
        const __m128 activationScales = floatPair(scales + block);
        const __m128 activationSums = floatPair(sums + block);
        const __m512i dot =
            _mm512_dpbusd_epi32(_mm512_setzero_si512(), pairCodes<C>(first, bytes, codesAt),
                                _mm512_loadu_si512(values + 32 * block));
        const __m512 scale = _mm512_permutexvar_ps(
            pairIndex, _mm512_castps128_ps512(_mm_mul_ps(d, activationScales)));
        acc = _mm512_fmadd_ps(_mm512_cvtepi32_ps(dot), scale, acc);
        // value = d code + offset: the minimum itself, or a fixed number of steps d.
        offsets = _mm_fmadd_ps(HasMinimum ? halfPair(first + 2, first + bytes + 2) : d,
                               activationSums, offsets);
    }
    const float offsetFactor = HasMinimum          ? 1.0f
                               : C == Codes::Bytes ? -128.0f
                                                   : -static_cast<float>(layout.offset);
    float total = _mm512_reduce_add_ps(acc) +
                  offsetFactor * (_mm_cvtss_f32(offsets) + _mm_cvtss_f32(_mm_movehdup_ps(offsets)));
    if (block < blocks) // an odd block at the end
        total += avx2Kernels()->dotRowQuantized(type, row + block * bytes, values + 32 * block,
                                                scales + block, sums + block, 32);
    return total;
}

SPEECH_AVX512 float dotRowQuantizedAvx512(TensorType type, const std::byte* row,
                                          const std::int8_t* values, const float* scales,
                                          const float* sums, std::int64_t n) {
    switch (type) {
    case TensorType::Q4_0:
        return dotRowQuantizedOf<Codes::Nibbles, false>(type, row, values, scales, sums, n);
    case TensorType::Q4_1:
        return dotRowQuantizedOf<Codes::Nibbles, true>(type, row, values, scales, sums, n);
    case TensorType::Q5_0:
        return dotRowQuantizedOf<Codes::NibblesWithHighBits, false>(type, row, values, scales, sums,
                                                                    n);
    case TensorType::Q5_1:
        return dotRowQuantizedOf<Codes::NibblesWithHighBits, true>(type, row, values, scales, sums,
                                                                   n);
    default:
        return dotRowQuantizedOf<Codes::Bytes, false>(type, row, values, scales, sums, n);
    }
}

SPEECH_AVX512 std::int32_t loadInt32(const std::int8_t* at) {
    std::int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// R rows of x times a whole panel: each instruction multiplies four columns of one x row
// (broadcast) with the same four columns of the panel's 16 rows, so a block's integer sums
// build up in one register per x row and are scaled once per block.
template <int R>
SPEECH_AVX512 void panelRowsAvx512(const std::byte* panel, const QuantizedRows& x,
                                   std::int64_t firstRow, float* c, std::int64_t ldc,
                                   __mmask16 mask) {
    const std::int64_t blocks = x.columns / 32;
    __m512 acc[R];
    const std::int8_t* rows[R];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) {
        acc[r] = _mm512_setzero_ps();
        rows[r] = x.values + (firstRow + r) * x.columns;
    }
    const float* scales = x.scales + firstRow * blocks;
    const float* sums = x.sums + firstRow * blocks;
    for (std::int64_t block = 0; block < blocks; ++block, panel += panelBlockBytes) {
        __m512i dots[R];
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r)
            dots[r] = _mm512_setzero_si512();
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            const __m512i w = _mm512_loadu_si512(panel + 64 * j);
#pragma GCC unroll 16
            for (int r = 0; r < R; ++r)
                dots[r] = _mm512_dpbusd_epi32(
                    dots[r], w, _mm512_set1_epi32(loadInt32(rows[r] + 32 * block + 4 * j)));
        }
        const auto* factors = reinterpret_cast<const float*>(panel + panelCodeBytes);
        const __m512 d = _mm512_loadu_ps(factors);
        const __m512 offset = _mm512_loadu_ps(factors + panelRows);
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r) {
            acc[r] = _mm512_fmadd_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(dots[r]), d),
                                     _mm512_set1_ps(scales[r * blocks + block]), acc[r]);
            acc[r] = _mm512_fmadd_ps(offset, _mm512_set1_ps(sums[r * blocks + block]), acc[r]);
        }
    }
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r)
        _mm512_mask_storeu_ps(c + r * ldc, mask, acc[r]);
}

template <int R>
SPEECH_AVX512 void panelTailAvx512(int rest, const std::byte* panel, const QuantizedRows& x,
                                   std::int64_t firstRow, float* c, std::int64_t ldc,
                                   __mmask16 mask) {
    if constexpr (R > 0) {
        if (rest == R)
            panelRowsAvx512<R>(panel, x, firstRow, c, ldc, mask);
        else
            panelTailAvx512<R - 1>(rest, panel, x, firstRow, c, ldc, mask);
    }
}

SPEECH_AVX512 void multiplyPanelAvx512(TensorType, const std::byte* panel, const QuantizedRows& x,
                                       std::int64_t firstRow, std::int64_t rows, float* c,
                                       std::int64_t ldc, int outputs) {
    constexpr int step = 12;
    const __mmask16 mask = lanes(outputs);
    std::int64_t r = 0;
    for (; r + step <= rows; r += step)
        panelRowsAvx512<step>(panel, x, firstRow + r, c + r * ldc, ldc, mask);
    panelTailAvx512<step - 1>(static_cast<int>(rows - r), panel, x, firstRow + r, c + r * ldc, ldc,
                              mask);
}

// AVX-512 F, DQ, BW and VL with VNNI in the CPU, and their register state saved by the OS.
bool detectAvx512() {
    constexpr unsigned f = 1U << 16, dq = 1U << 17, bw = 1U << 30, vl = 1U << 31;
    constexpr unsigned vnni = 1U << 11;
    return avx2Kernels() != nullptr && x86::osSaves(0xE6U) && x86::hasLeaf7(f | dq | bw | vl, vnni);
}

KernelSet makeAvx512Set() {
    KernelSet set = *avx2Kernels();
    set.dot = dotAvx512;
    set.axpy = axpyAvx512;
    set.dotRow = dotRowAvx512;
    set.dotRowsHalf = dotRowsHalfAvx512;
    set.axpyRowsHalf = axpyRowsHalfAvx512;
    set.dotRowQuantized = dotRowQuantizedAvx512;
    set.multiplyPanel = multiplyPanelAvx512;
    return set;
}

} // namespace

const KernelSet* avx512Kernels() {
    static const bool supported = detectAvx512();
    if (!supported)
        return nullptr;
    static const KernelSet set = makeAvx512Set();
    return &set;
}

#else

const KernelSet* avx512Kernels() {
    return nullptr;
}

#endif

} // namespace speech::kernels
