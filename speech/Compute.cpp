/*
 * Implements the linear layers, layer norm, GELU and float matrix product, each spread over the
 * pool's threads with parallelFor. linear picks a path by row count. A single row goes through
 * linearsOfRow. Two to fifteen rows dequantize each weight row once and dot it with every input.
 * Sixteen or more rows use packed-panel integer products for quantized weights when the kernel set
 * offers multiplyPanel, and otherwise sgemm on floatWeights. expanded_ and the quantizeRow buffers
 * are members reused from call to call, so a later call may overwrite or reallocate what an
 * earlier one returned.
 */
#include "speech/Compute.h"

#include "speech/Kernels.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstring>

namespace speech {

namespace {

// From this many input rows on, expanding the weights once and multiplying with sgemm beats
// reading them row by row for every input.
constexpr std::int64_t gemmRows = 16;

// A type counts as quantized when each of its blocks packs more than one value.
bool isQuantized(TensorType type) {
    return blockValues(type) > 1;
}

// A layer without bias adds 0 to every output.
float biasOf(const Linear& layer, std::int64_t output) {
    return layer.bias.empty() ? 0.0f : layer.bias[static_cast<std::size_t>(output)];
}

} // namespace

Compute::Compute(int threads) : pool_(threads) {
    // Products are split over our own threads; OpenBLAS's would multiply them.
    openblas_set_num_threads(1);
}

// Only an F32 tensor whose data is float-aligned is returned as is. Any other tensor is
// dequantized row by row into expanded_, with at least 16 rows per task. The result lasts only
// until the next floatWeights or multiplyQuantized call.
const float* Compute::floatWeights(const Tensor& weight) {
    if (weight.type == TensorType::F32 &&
        reinterpret_cast<std::uintptr_t>(weight.data) % alignof(float) == 0)
        return reinterpret_cast<const float*>(weight.data);
    const std::int64_t columns = weight.columns();
    // Row r of the expanded weights starts at r * columns, where columns is the layer's input
    // width.
    expanded_.resize(static_cast<std::size_t>(columns * weight.rows()));
    float* out = expanded_.data();
    pool_.parallelFor(weight.rows(), 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t r = begin; r < end; ++r)
            kernels::dequantizeRow(weight.type, weight.row(r), out + r * columns, columns);
    });
    return out;
}

void Compute::linear(const Linear& layer, const float* x, std::int64_t rows, float* y) {
    const Tensor& weight = *layer.weight;
    const std::int64_t inputs = layer.inputs();
    const std::int64_t outputs = layer.outputs();
    if (rows >= gemmRows) {
        // A null multiplyPanel means the CPU has no integer panel kernel, so quantized weights
        // fall back to float expansion plus sgemm.
        if (isQuantized(weight.type) && kernels::bestKernels().multiplyPanel != nullptr)
            multiplyQuantized(weight, x, rows, y);
        else
            multiplyTransposed(x, rows, inputs, floatWeights(weight), outputs, y);
        // Both many-row paths write x W^T only, and sgemm's beta of 0 overwrites y, so the bias
        // has to be added in a separate pass.
        if (!layer.bias.empty())
            pool_.parallelFor(rows, 8, [&](std::int64_t begin, std::int64_t end) {
                for (std::int64_t r = begin; r < end; ++r)
                    for (std::int64_t o = 0; o < outputs; ++o)
                        y[r * outputs + o] += layer.bias[static_cast<std::size_t>(o)];
            });
        return;
    }
    if (rows == 1) { // the weights are expanded in registers only
        const Product product{&layer, y};
        linearsOfRow(std::span(&product, 1), x);
        return;
    }
    const kernels::KernelSet& k = kernels::bestKernels();
    // Outputs are split over the threads, at least 64 per task. Each output's weight row is
    // dequantized once into a thread-local buffer and reused for all 2 to 15 input rows, so the
    // weights are still read in a single pass.
    pool_.parallelFor(outputs, 64, [&](std::int64_t begin, std::int64_t end) {
        thread_local std::vector<float> row;
        // The row is resized on every call because consecutive layers can differ in input width.
        row.resize(static_cast<std::size_t>(inputs));
        for (std::int64_t o = begin; o < end; ++o) {
            k.dequantizeRow(weight.type, weight.row(o), row.data(), inputs);
            for (std::int64_t r = 0; r < rows; ++r)
                y[r * outputs + o] = k.dot(row.data(), x + r * inputs, inputs) + biasOf(layer, o);
        }
    });
}

void Compute::linearsOfRow(std::span<const Product> products, const float* x) {
    // The outputs of all products form one index range [0, total). Each task maps its slice onto
    // every product by subtracting that product's offset first.
    std::int64_t total = 0;
    bool quantized = false;
    for (const Product& product : products) {
        total += product.layer->outputs();
        quantized = quantized || isQuantized(product.layer->weight->type);
    }
    // The products share x: quantized once for all of them.
    const kernels::QuantizedRows q =
        quantized ? quantizeRow(x, products.front().layer->inputs()) : kernels::QuantizedRows{};
    const kernels::KernelSet& k = kernels::bestKernels();
    pool_.parallelFor(total, 64, [&](std::int64_t begin, std::int64_t end) {
        std::int64_t first = 0; // of the current product, in [0, total)
        for (const Product& product : products) {
            const Linear& layer = *product.layer;
            // Example with three products of 384 outputs and the task range [300, 500): the first
            // product gives from 300 and to 384, the second gives 0 and 116, and the third gives
            // from 0 and to -268, so its loop does not run.
            const std::int64_t from = std::max(begin, first) - first;
            const std::int64_t to = std::min(end, first + layer.outputs()) - first;
            const TensorType type = layer.weight->type;
            for (std::int64_t o = from; o < to; ++o)
                product.y[o] =
                    (isQuantized(type) ? k.dotRowQuantized(type, layer.weight->row(o), q.values,
                                                           q.scales, q.sums, layer.inputs())
                                       : k.dotRow(type, layer.weight->row(o), x, layer.inputs())) +
                    biasOf(layer, o);
            // GELU runs only on this task's own slice, after the bias has been added. The to >
            // from check skips products that the slice does not reach.
            if (product.gelu && to > from)
                k.gelu(product.y + from, to - from);
            first += layer.outputs();
        }
    });
}

// Scales and sums hold one entry per 32-column block, from the integer division columns / 32, so
// 384 columns give 12 blocks. The returned pointers alias member buffers that the next call
// overwrites.
kernels::QuantizedRows Compute::quantizeRow(const float* x, std::int64_t columns) {
    quantizedValues_.resize(static_cast<std::size_t>(columns));
    quantizedScales_.resize(static_cast<std::size_t>(columns / 32));
    quantizedSums_.resize(quantizedScales_.size());
    kernels::bestKernels().quantizeRow(x, columns, quantizedValues_.data(), quantizedScales_.data(),
                                       quantizedSums_.data());
    return {quantizedValues_.data(), quantizedScales_.data(), quantizedSums_.data(), columns};
}

// Runs in two parallel phases. First every weight panel of panelRows output rows is packed into
// expanded_, used here as bytes. Then blocks of input rows are quantized and multiplied against
// every packed panel.
void Compute::multiplyQuantized(const Tensor& weight, const float* x, std::int64_t rows, float* y) {
    const std::int64_t inputs = weight.columns();
    const std::int64_t outputs = weight.rows();
    const std::int64_t blocks = inputs / 32;
    // The panel count is rounded up, and panelOutputs trims the last one. With outputs = 3 *
    // panelRows + 5 there are 4 panels, and the last covers 5 outputs.
    const std::int64_t panels = (outputs + kernels::panelRows - 1) / kernels::panelRows;
    const std::int64_t panelBytes = blocks * kernels::panelBlockBytes;
    expanded_.resize(static_cast<std::size_t>(panels * panelBytes) / sizeof(float));
    auto* packed = reinterpret_cast<std::byte*>(expanded_.data());
    // stride is the byte length of one weight row, which lets packPanel step from one output row
    // to the next.
    const std::size_t stride = rowBytes(weight.type, inputs);
    const auto panelOutputs = [&](std::int64_t p) {
        return static_cast<int>(
            std::min<std::int64_t>(kernels::panelRows, outputs - p * kernels::panelRows));
    };
    const kernels::KernelSet& k = kernels::bestKernels();
    pool_.parallelFor(panels, 4, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t p = begin; p < end; ++p)
            k.packPanel(weight.type, weight.row(p * kernels::panelRows), stride, panelOutputs(p),
                        inputs, packed + p * panelBytes);
    });
    // Each task quantizes a block of rows small enough to stay in its core's cache and runs
    // them past every panel: the rows are quantized once and never stored whole.
    constexpr std::int64_t taskRows = 48;
    // Rows are split into tasks of 48, so 100 rows become tasks of 48, 48 and 4 rows. Each task
    // keeps its quantized rows in thread-local buffers.
    pool_.parallelFor(
        (rows + taskRows - 1) / taskRows, 1, [&](std::int64_t begin, std::int64_t end) {
            thread_local std::vector<std::int8_t> values;
            thread_local std::vector<float> scales, sums;
            for (std::int64_t task = begin; task < end; ++task) {
                const std::int64_t firstRow = task * taskRows;
                const std::int64_t count = std::min(taskRows, rows - firstRow);
                values.resize(static_cast<std::size_t>(count * inputs));
                scales.resize(static_cast<std::size_t>(count * blocks));
                sums.resize(scales.size());
                for (std::int64_t r = 0; r < count; ++r)
                    k.quantizeRow(x + (firstRow + r) * inputs, inputs, values.data() + r * inputs,
                                  scales.data() + r * blocks, sums.data() + r * blocks);
                const kernels::QuantizedRows q{values.data(), scales.data(), sums.data(), inputs};
                // Panel p writes panelOutputs(p) columns starting at column p * panelRows of the
                // task's first row, with a row stride of outputs.
                for (std::int64_t p = 0; p < panels; ++p)
                    k.multiplyPanel(weight.type, packed + p * panelBytes, q, 0, count,
                                    y + firstRow * outputs + p * kernels::panelRows, outputs,
                                    panelOutputs(p));
            }
        });
}

// c is split into 32-column slices, and a task's contiguous run of slices becomes one sgemm over
// columns [first, last). That call reads rows first to last-1 of b and writes into c + first with
// row stride n. With n = 1000 there are 32 slices, and the last covers columns 992 to 999.
void Compute::multiplyTransposed(const float* a, std::int64_t m, std::int64_t k, const float* b,
                                 std::int64_t n, float* c) {
    // Slices of whole vector widths keep the kernels on their fast path.
    constexpr std::int64_t columnStep = 32;
    const std::int64_t slices = (n + columnStep - 1) / columnStep;
    pool_.parallelFor(slices, 1, [&](std::int64_t begin, std::int64_t end) {
        const std::int64_t first = begin * columnStep;
        const std::int64_t last = std::min(end * columnStep, n);
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(m),
                    static_cast<int>(last - first), static_cast<int>(k), 1.0f, a,
                    static_cast<int>(k), b + first * k, static_cast<int>(k), 0.0f, c + first,
                    static_cast<int>(n));
    });
}

namespace {

// The sum of f(x[i]) over a row in double precision, in eight independent lanes: one long chain
// of dependent additions would leave the vector units idle.
template <typename Term> double laneSum(const float* x, std::int64_t width, Term term) {
    // Each lane holds its own double accumulator.
    constexpr int lanes = 8;
    double partial[lanes] = {};
    std::int64_t i = 0;
    for (; i + lanes <= width; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += term(x[i + lane]);
    double sum = 0.0;
    // Elements after the last full group of 8 are summed one at a time, so width 1001 leaves one
    // tail element after 125 groups.
    for (; i < width; ++i)
        sum += term(x[i]);
    for (const double value : partial)
        sum += value;
    return sum;
}

} // namespace

// Each row takes two double-precision passes, one for the mean and one for the variance around it,
// and the scale is 1 / sqrt(variance + 1e-5). Both statistics are finished before any output is
// written, and out[i] depends only on in[i], so y may be x.
void Compute::layerNorm(const LayerNorm& norm, const float* x, std::int64_t rows,
                        std::int64_t width, float* y) {
    pool_.parallelFor(rows, 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t r = begin; r < end; ++r) {
            const float* in = x + r * width;
            float* out = y + r * width;
            const double mean =
                laneSum(in, width, [](float v) { return double{v}; }) / static_cast<double>(width);
            const double squares = laneSum(in, width, [mean](float v) {
                const double centered = v - mean;
                return centered * centered;
            });
            const auto scale =
                static_cast<float>(1.0 / std::sqrt(squares / static_cast<double>(width) + 1e-5));
            const auto center = static_cast<float>(mean);
            const float* weight = norm.weight.data();
            const float* bias = norm.bias.data();
            for (std::int64_t i = 0; i < width; ++i)
                out[i] = (in[i] - center) * scale * weight[i] + bias[i];
        }
    });
}

void Compute::gelu(float* x, std::int64_t count) {
    // Each task applies GELU to at least 4096 consecutive values.
    pool_.parallelFor(count, 4096, [&](std::int64_t begin, std::int64_t end) {
        kernels::gelu(x + begin, end - begin);
    });
}

} // namespace speech
