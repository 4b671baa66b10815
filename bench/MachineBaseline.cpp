#include "MachineBaseline.h"

#include <algorithm>
#include <cblas.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

template <typename Work> double bestSeconds(int repeats, Work&& work) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

double measureSgemm(int threads) {
    // As many threads as the engine gets (the engine sets its own count when it starts).
    openblas_set_num_threads(threads);
    constexpr int n = 3072;
    const auto size = static_cast<std::size_t>(n) * n;
    std::vector<float> a(size, 0.5f), b(size, 0.25f), c(size);
    const auto product = [&] {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(),
                    n, 0.0f, c.data(), n);
    };
    product(); // warm-up: threads started, pages touched
    return 2.0 * n * static_cast<double>(n) * n / bestSeconds(3, product);
}

// Runs work(thread, offset, size) on `threads` threads at once, each on its own equal slice of
// `count` items, and returns when all are done.
template <typename Work> void onEachSlice(int threads, std::size_t count, const Work& work) {
    std::vector<std::jthread> workers;
    const std::size_t slice = count / static_cast<std::size_t>(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] { work(t, slice * static_cast<std::size_t>(t), slice); });
    }
}

// Every thread copies its own slice, as the decoder's kernels each read their own rows.
double measureCopy(int threads) {
    constexpr std::size_t bytes = std::size_t{1} << 30;
    const auto source = std::make_unique<char[]>(bytes);
    const auto target = std::make_unique<char[]>(bytes);
    std::memset(source.get(), 1, bytes);
    std::memset(target.get(), 0, bytes);
    const auto copy = [&] {
        onEachSlice(threads, bytes, [&](int, std::size_t offset, std::size_t slice) {
            std::memcpy(target.get() + offset, source.get() + offset, slice);
        });
    };
    copy();
    return 2.0 * static_cast<double>(bytes) / bestSeconds(5, copy);
}

// Reading alone, as a decoder step does: every thread sums its own slice of the buffer.
double measureRead(int threads) {
    constexpr std::size_t words = (std::size_t{1} << 30) / sizeof(std::uint64_t);
    const std::vector<std::uint64_t> source(words, 1);
    std::vector<std::uint64_t> totals(static_cast<std::size_t>(threads));
    const auto read = [&] {
        onEachSlice(threads, words, [&](int t, std::size_t offset, std::size_t slice) {
            // Independent sums, so that the additions never wait on each other.
            constexpr std::size_t lanes = 8;
            std::uint64_t sums[lanes] = {};
            const std::uint64_t* from = source.data() + offset;
            for (std::size_t i = 0; i + lanes <= slice; i += lanes) {
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    sums[lane] += from[i + lane];
                }
            }
            totals[static_cast<std::size_t>(t)] = std::accumulate(sums, sums + lanes, 0ULL);
        });
    };
    read();
    const double best = bestSeconds(5, read);
    if (std::accumulate(totals.begin(), totals.end(), 0ULL) == 0) {
        return 0.0; // never: keeps the sums from being optimised away
    }
    return static_cast<double>(words * sizeof(std::uint64_t)) / best;
}

} // namespace

MachineBaseline MachineBaseline::measure(int threads) {
    return {measureSgemm(threads), measureCopy(threads), measureRead(threads)};
}

} // namespace bench
