/*
 * Computes the normalised log-mel spectrogram of a whole recording once, in the constructor, and
 * hands out fixed 3000-frame windows of it. Samples are reflected at the start and followed by
 * zeros. Each 400-sample frame is Hann-windowed, transformed by a real FFT, reduced to power and
 * mixed by the mel filter bank, then its log10 is taken. Frames run in parallel chunks. Each chunk
 * has its own FFTW-aligned buffers and shares one plan, and chunk maxima merge under a mutex. A
 * second pass clamps every value to 8 below the global maximum and maps v to (v + 4) / 4.
 */
#include "speech/LogMel.h"

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <memory>
#include <mutex>
#include <numbers>

namespace speech {

namespace {

// 400 samples give 201 real-FFT bins, matching the filter rows, and 200 samples of padding before
// the audio.
constexpr int fftSize = 400;
constexpr int bins = fftSize / 2 + 1;
constexpr int padding = fftSize / 2;

// A function-local static, so the mutex is built on first use, before any plan is made or
// destroyed.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

// FFTW plans are made and destroyed under one lock (the planner is not thread-safe) and
// executed on any thread with arrays of the planned alignment.
class RealFft {
public:
    // The plan is made on temporary buffers only to fix size and alignment. FFTW_ESTIMATE plans
    // without running transforms on them, and run later applies the plan to other fftwf_malloc
    // arrays.
    RealFft() {
        const std::lock_guard lock(plannerLock());
        Buffer<float> in(fftSize);
        Buffer<fftwf_complex> out(bins);
        plan_ = fftwf_plan_dft_r2c_1d(fftSize, in.get(), out.get(), FFTW_ESTIMATE);
    }
    ~RealFft() {
        const std::lock_guard lock(plannerLock());
        fftwf_destroy_plan(plan_);
    }
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // Memory from fftwf_malloc has the alignment the plan was made for. A null result becomes
    // std::bad_alloc.
    template <typename T> class Buffer {
    public:
        explicit Buffer(std::size_t count)
            : data_(static_cast<T*>(fftwf_malloc(count * sizeof(T)))) {
            if (data_ == nullptr)
                throw std::bad_alloc();
        }
        ~Buffer() { fftwf_free(data_); }
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        T* get() const { return data_; }

    private:
        T* data_;
    };

    void run(float* in, fftwf_complex* out) const { fftwf_execute_dft_r2c(plan_, in, out); }

private:
    fftwf_plan plan_ = nullptr;
};

// Periodic form, dividing by N instead of N - 1: window[0] is 0 and window[200] is 1.
std::vector<float> periodicHann() {
    std::vector<float> window(fftSize);
    for (int n = 0; n < fftSize; ++n)
        window[static_cast<std::size_t>(n)] =
            static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / fftSize)));
    return window;
}

} // namespace

LogMel::LogMel(std::span<const float> samples, std::span<const float> filters, int nMels,
               ThreadPool& pool)
    : nMels_(nMels) {
    const auto n = static_cast<std::int64_t>(samples.size());
    // For 1 s of audio (16000 samples), frames_ is (16000 + 480000) / 160 = 3100. audioFrames_ is
    // 1 + 15800 / 160 = 99. Fewer than 200 samples give 0 audio frames.
    frames_ = (n + windowFrames * hop) / hop;
    audioFrames_ = n >= padding ? 1 + (n - padding) / hop : 0;

    // Reflected start, the audio, then 30 s of zeros and room for the last frame.
    std::vector<float> padded(static_cast<std::size_t>(n + padding + windowFrames * hop + fftSize),
                              0.0f);
    // padded[i] is samples[200 - i], so sample 0 is not repeated. Source indices beyond a short
    // recording stay 0.
    for (std::int64_t i = 0; i < padding; ++i) {
        const std::int64_t source = padding - i;
        padded[static_cast<std::size_t>(i)] =
            source < n ? samples[static_cast<std::size_t>(source)] : 0.0f;
    }
    std::copy(samples.begin(), samples.end(), padded.begin() + padding);

    const std::vector<float> hann = periodicHann();
    const RealFft fft;
    values_.assign(static_cast<std::size_t>(nMels) * static_cast<std::size_t>(frames_), 0.0f);
    float top = -1e30f;
    std::mutex topLock;
    pool.parallelFor(frames_, 64, [&](std::int64_t begin, std::int64_t end) {
        const RealFft::Buffer<float> frame(fftSize);
        const RealFft::Buffer<fftwf_complex> spectrum(bins);
        std::vector<float> power(bins);
        float maximum = -1e30f;
        for (std::int64_t f = begin; f < end; ++f) {
            // Padded position f * hop + 200 is original sample f * hop, so frame f is centred on
            // it.
            const float* start = padded.data() + f * hop;
            for (int i = 0; i < fftSize; ++i)
                frame.get()[i] = start[i] * hann[static_cast<std::size_t>(i)];
            fft.run(frame.get(), spectrum.get());
            for (int b = 0; b < bins; ++b) {
                const float re = spectrum.get()[b][0];
                const float im = spectrum.get()[b][1];
                power[static_cast<std::size_t>(b)] = re * re + im * im;
            }
            for (int m = 0; m < nMels; ++m) {
                const float* filter = filters.data() + static_cast<std::size_t>(m) * bins;
                double sum = 0.0;
                for (int b = 0; b < bins; ++b)
                    sum += static_cast<double>(filter[b]) * power[static_cast<std::size_t>(b)];
                // The floor of 1e-10 keeps log10 finite: silence gives -10.
                const auto value = static_cast<float>(std::log10(std::max(sum, 1e-10)));
                values_[static_cast<std::size_t>(m * frames_ + f)] = value;
                maximum = std::max(maximum, value);
            }
        }
        // Each chunk takes the lock once, to merge its own maximum into the recording's maximum.
        const std::lock_guard lock(topLock);
        top = std::max(top, maximum);
    });
    // If the maximum is 2, then lowest is -6, a value of -7 is raised to -6, and it becomes (-6 +
    // 4) / 4 = -0.5.
    const float lowest = top - 8.0f;
    pool.parallelFor(static_cast<std::int64_t>(values_.size()), 1 << 16,
                     [&](std::int64_t begin, std::int64_t end) {
                         for (std::int64_t i = begin; i < end; ++i) {
                             float& v = values_[static_cast<std::size_t>(i)];
                             v = (std::max(v, lowest) + 4.0f) / 4.0f;
                         }
                     });
    floor_ = (lowest + 4.0f) / 4.0f;
}

// Copies up to 3000 frames of each mel row, and positions past frames_ keep floor_. With frames_ =
// 3100 and seek = 200, 2900 frames are copied and the last 100 of each row stay floor_.
std::vector<float> LogMel::window(std::int64_t seek) const {
    std::vector<float> out(static_cast<std::size_t>(nMels_) * windowFrames, floor_);
    const std::int64_t available = std::clamp<std::int64_t>(frames_ - seek, 0, windowFrames);
    for (int m = 0; m < nMels_; ++m)
        std::copy_n(values_.begin() + m * frames_ + seek, available,
                    out.begin() + static_cast<std::ptrdiff_t>(m) * windowFrames);
    return out;
}

} // namespace speech
