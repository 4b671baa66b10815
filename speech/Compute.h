#pragma once

// The arithmetic shared by the encoder and the decoder: linear layers, layer norms, GELU and
// softmax, spread over the engine's threads.

#include "speech/Kernels.h"
#include "speech/Model.h"
#include "speech/ThreadPool.h"

#include <cstdint>
#include <span>
#include <vector>

namespace speech {

class Compute {
public:
    explicit Compute(int threads);

    ThreadPool& pool() { return pool_; }

    // y[rows][outputs] = x[rows][inputs] W^T + b. Few rows read the weights in their own type,
    // row by row (memory-bound); many rows expand the weights to floats once and use sgemm, or
    // for quantized weights multiply in integers with x quantized to 8 bits, where the CPU can.
    void linear(const Linear& layer, const float* x, std::int64_t rows, float* y);

    // One input row through several layers (y = W x + b each) in a single parallel loop: a loop
    // per layer would wait on the threads once per layer for very little work.
    struct Product {
        const Linear* layer;
        float* y;
        bool gelu = false; // y = GELU(W x + b), each thread on its own outputs
    };
    void linearsOfRow(std::span<const Product> products, const float* x);

    // Row-wise layer norm (eps 1e-5) of x[rows][width] into y (may be x).
    void layerNorm(const LayerNorm& norm, const float* x, std::int64_t rows, std::int64_t width,
                   float* y);

    // c[m][n] = a[m][k] b[n][k]^T, row-major, spread over the threads by columns of c. Each
    // thread runs a single-threaded sgemm on its slice: OpenBLAS's own threads would compete
    // with ours.
    void multiplyTransposed(const float* a, std::int64_t m, std::int64_t k, const float* b,
                            std::int64_t n, float* c);

    // Exact (erf) GELU in place.
    void gelu(float* x, std::int64_t count);

    // Weight rows as floats: the tensor itself when it already is suitably aligned f32, else
    // expanded into a buffer reused by the next call.
    const float* floatWeights(const Tensor& weight);

private:
    // One row of x quantized to 8-bit blocks, in buffers reused by the next call.
    kernels::QuantizedRows quantizeRow(const float* x, std::int64_t columns);
    // y = x W^T in integers; rows >= 1, the weight of a quantized type.
    void multiplyQuantized(const Tensor& weight, const float* x, std::int64_t rows, float* y);

    ThreadPool pool_;
    // Weights expanded to floats or packed into panels (as bytes), whichever the last product
    // needed: one buffer, so that the encoder holds only the larger of them.
    std::vector<float> expanded_;
    std::vector<std::int8_t> quantizedValues_;
    std::vector<float> quantizedScales_, quantizedSums_;
};

} // namespace speech
