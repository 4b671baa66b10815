/*
 * Decodes quantized 32-value weight blocks and runs the portable float, half-precision and integer
 * kernels over them. blockCodes is the shared decoder: it turns any quantized block into unsigned
 * codes plus a scale d and an offset, so that value = d code + offset. dequantize, dotRowQuantized
 * and packPanel all rely on that form. quantizeRow turns an activation row into int8 values with a
 * scale per block and a scaled sum per block. dotRowQuantized and multiplyPanel combine these with
 * the weight codes, so each block costs one integer dot plus one offset term. multiplyPanel reads
 * only panels laid out by packPanel.
 */
#include "speech/KernelsScalar.h"

#include <algorithm>
#include <cmath>

namespace speech::kernels::scalar {

// The first two bytes of every block are its f16 scale, so codes start at byte 2. For Q8_0, xor
// with 0x80 adds 128 to the signed byte: -3 (0xFD) becomes 0x7D = 125, and 125 d - 128 d gives
// back -3 d.
BlockCodes blockCodes(TensorType type, const std::byte* block) {
    BlockCodes out{};
    out.d = halfToFloat(load16(block));
    if (type == TensorType::Q8_0) {
        for (int j = 0; j < 32; ++j)
            out.codes[j] = static_cast<std::uint8_t>(std::to_integer<int>(block[2 + j]) ^ 0x80);
        out.offset = -128.0f * out.d;
        return out;
    }
    const BlockLayout layout = layoutOf(type);
    const std::byte* at = block + 2;
    // Without a minimum the fixed layout offset centres the codes. For Q4_0, code 3 gives 3 d - 8
    // d = -5 d. With a minimum, the stored f16 value replaces the offset, so value = d code + m.
    out.offset = -static_cast<float>(layout.offset) * out.d;
    if (layout.hasMinimum) {
        out.offset = halfToFloat(load16(at));
        at += 2;
    }
    // Only the 5-bit types carry these 32 bits, one fifth bit per code; for the others high stays
    // 0 and adds nothing.
    std::uint32_t high = 0;
    if (layout.hasHighBits) {
        high = load32(at);
        at += 4;
    }
    // Code j is the low nibble of byte j for j < 16 and the high nibble of byte j - 16 otherwise.
    // Bit j of high adds 16: for Q5_0 a nibble of 10 with its high bit set is 26, and 26 d - 16 d
    // = 10 d.
    for (int j = 0; j < 32; ++j) {
        const auto byte = std::to_integer<int>(at[j % 16]);
        const int code = j < 16 ? (byte & 0x0F) : (byte >> 4);
        out.codes[j] = static_cast<std::uint8_t>(code | static_cast<int>((high >> j) & 1U) << 4);
    }
    return out;
}

// F32 rows are copied as they are and F16 rows are widened one value at a time. Quantized rows are
// decoded one whole 32-value block per loop, with row advancing by the block's byte size and out
// by 32.
void dequantize(TensorType type, const std::byte* row, float* out, std::int64_t n) {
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
        // Q8_0 multiplies the signed bytes by d directly, which gives the same value as the
        // unsigned-code-plus-offset form that blockCodes produces.
        if (type == TensorType::Q8_0) {
            for (int j = 0; j < 32; ++j)
                out[j] = d * static_cast<float>(static_cast<std::int8_t>(row[2 + j]));
            continue;
        }
        const BlockCodes codes = blockCodes(type, row);
        for (int j = 0; j < 32; ++j)
            out[j] = codes.d * static_cast<float>(codes.codes[j]) + codes.offset;
    }
}

// Adds in index order with a single float accumulator.
float dot(const float* a, const float* b, std::int64_t n) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

void axpy(float a, const float* x, float* y, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        y[i] += a * x[i];
}

void toHalf(const float* in, std::uint16_t* out, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = floatToHalf(in[i]);
}

float dotHalf(const float* a, const std::uint16_t* b, std::int64_t n) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i)
        sum += a[i] * halfToFloat(b[i]);
    return sum;
}

void axpyHalf(float a, const std::uint16_t* x, float* y, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        y[i] += a * halfToFloat(x[i]);
}

// Row r starts r * stride halves after rows; out[r] receives its dot product with q over the first
// n values.
void dotRowsHalf(const float* q, const std::uint16_t* rows, std::int64_t stride, std::int64_t count,
                 std::int64_t n, float* out) {
    for (std::int64_t r = 0; r < count; ++r)
        out[r] = dotHalf(q, rows + r * stride, n);
}

// Adds weights[r] times row r to y for each of the count rows.
void axpyRowsHalf(const float* weights, const std::uint16_t* rows, std::int64_t stride,
                  std::int64_t count, std::int64_t n, float* y) {
    for (std::int64_t r = 0; r < count; ++r)
        axpyHalf(weights[r], rows + r * stride, y, n);
}

// Decodes the row 32 values at a time into a stack buffer. rowBytes(type, i) is the byte position
// of value i, and the last chunk holds n - i values when n - i is less than 32.
float dotRow(TensorType type, const std::byte* row, const float* x, std::int64_t n) {
    float block[32];
    float sum = 0.0f;
    constexpr std::int64_t step = 32;
    for (std::int64_t i = 0; i < n; i += step) {
        const std::int64_t count = std::min(step, n - i);
        dequantize(type, row + rowBytes(type, i), block, count);
        sum += dot(block, x + i, count);
    }
    return sum;
}

// Subtracting maximum keeps every exponent at or below 0, so the largest term is exactly 1 and
// none overflows.
float exponentiate(float* values, std::int64_t n, float maximum) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i) {
        values[i] = std::exp(values[i] - maximum);
        sum += values[i];
    }
    return sum;
}

// n must be at least 1, because max_element on an empty range returns the end pointer and that
// pointer is dereferenced here.
void softmax(float* values, std::int64_t n) {
    const float maximum = *std::max_element(values, values + n);
    const float inverse = 1.0f / exponentiate(values, n, maximum);
    for (std::int64_t i = 0; i < n; ++i)
        values[i] *= inverse;
}

// The exact erf form 0.5 x (1 + erf(x / sqrt 2)), with M_SQRT1_2 being 1 / sqrt 2. For example, 0
// maps to 0.
void gelu(float* values, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        values[i] = 0.5f * values[i] * (1.0f + std::erf(values[i] * static_cast<float>(M_SQRT1_2)));
}

void quantizeRow(const float* in, std::int64_t n, std::int8_t* values, float* scales, float* sums) {
    for (std::int64_t block = 0; block < n / 32; ++block, in += 32, values += 32) {
        float largest = 0.0f;
        for (int j = 0; j < 32; ++j)
            largest = std::max(largest, std::abs(in[j]));
        // The block's largest magnitude maps to ±127. If the maximum is 2.54, then d = 0.02 and
        // 1.0 becomes 50. An all-zero block gets d = 0 and inverse 0, so its values, scale and sum
        // are all 0.
        const float d = largest / 127.0f;
        const float inverse = d != 0.0f ? 1.0f / d : 0.0f;
        int sum = 0;
        for (int j = 0; j < 32; ++j) {
            values[j] = static_cast<std::int8_t>(std::nearbyint(in[j] * inverse));
            sum += values[j];
        }
        scales[block] = d;
        // Stores d times the integer sum, which is the sum of the dequantized activations that the
        // weight offset later multiplies.
        sums[block] = d * static_cast<float>(sum);
    }
}

// For each block, sum over j of (dw c_j + off)(s v_j) equals dw s times the sum of c_j v_j, plus
// off times s times the sum of v_j. The second term is the stored sums entry. The int dot stays at
// most 32 × 255 × 128 in magnitude.
float dotRowQuantized(TensorType type, const std::byte* row, const std::int8_t* values,
                      const float* scales, const float* sums, std::int64_t n) {
    const int bytes = blockBytes(type);
    float total = 0.0f;
    for (std::int64_t block = 0; block < n / 32; ++block) {
        const BlockCodes codes = blockCodes(type, row + block * bytes);
        int dot = 0;
        for (int j = 0; j < 32; ++j)
            dot += codes.codes[j] * values[block * 32 + j];
        total += codes.d * scales[block] * static_cast<float>(dot) + codes.offset * sums[block];
    }
    return total;
}

// For each 32-column block, writes one panel block: interleaved codes first, then the f32 scales
// at panelCodeBytes, then the offsets panelRows floats later. Code j of row o goes to 64 (j / 4) +
// 4 o + j % 4, so row 2, code 5 lands at byte 73. The memset leaves unused rows with zero codes,
// scales and offsets.
void packPanel(TensorType type, const std::byte* firstRow, std::size_t rowStride, int rows,
               std::int64_t columns, std::byte* panel) {
    const int bytes = blockBytes(type);
    for (std::int64_t block = 0; block < columns / 32; ++block, panel += panelBlockBytes) {
        std::memset(panel, 0, panelBlockBytes);
        for (int o = 0; o < rows; ++o) {
            const BlockCodes codes = blockCodes(type, firstRow + o * rowStride + block * bytes);
            for (int j = 0; j < 32; ++j)
                panel[64 * (j / 4) + 4 * o + j % 4] = static_cast<std::byte>(codes.codes[j]);
            std::memcpy(panel + panelCodeBytes + 4 * o, &codes.d, sizeof codes.d);
            std::memcpy(panel + panelCodeBytes + 4 * (panelRows + o), &codes.offset,
                        sizeof codes.offset);
        }
    }
}

// The type is not needed because the panel already holds unsigned codes with their scales and
// offsets. Activation row firstRow + r has its scales and sums at row * blocks + block, matching
// quantizeRow's output stored row after row. The result for output o goes to c[r * ldc + o].
void multiplyPanel(TensorType, const std::byte* panel, const QuantizedRows& x,
                   std::int64_t firstRow, std::int64_t rows, float* c, std::int64_t ldc,
                   int outputs) {
    const std::int64_t blocks = x.columns / 32;
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t row = firstRow + r;
        for (int o = 0; o < outputs; ++o) {
            float total = 0.0f;
            for (std::int64_t block = 0; block < blocks; ++block) {
                const auto* codes =
                    reinterpret_cast<const std::uint8_t*>(panel + block * panelBlockBytes);
                float d = 0.0f;
                float offset = 0.0f;
                std::memcpy(&d, codes + panelCodeBytes + 4 * o, sizeof d);
                std::memcpy(&offset, codes + panelCodeBytes + 4 * (panelRows + o), sizeof offset);
                const std::int8_t* values = x.values + row * x.columns + block * 32;
                int dot = 0;
                for (int j = 0; j < 32; ++j)
                    dot += codes[64 * (j / 4) + 4 * o + j % 4] * values[j];
                total += d * x.scales[row * blocks + block] * static_cast<float>(dot) +
                         offset * x.sums[row * blocks + block];
            }
            c[r * ldc + o] = total;
        }
    }
}

} // namespace speech::kernels::scalar
