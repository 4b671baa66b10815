/*
 * Builds a triangular mel filter bank for tests. hzToMel and melToHz convert between hertz and mel
 * on a scale that is linear below 1 kHz and logarithmic above. slaneyMelFilterBank spaces the band
 * edges evenly in mel and turns them back into hertz. It then samples each triangle at the FFT bin
 * frequencies.
 */
#include "speech/testkit/MelFilterBank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace speech::testkit {
namespace {

constexpr double sampleRate = 16000.0;
constexpr double fftSize = 400.0;

// The Slaney scale: linear below 1 kHz, logarithmic above.
constexpr double linearHzPerMel = 200.0 / 3.0;
constexpr double logRegionHz = 1000.0;
// 1000 Hz is 15 mel on the linear part, so both branches of each conversion meet at 15 mel.
constexpr double logRegionMel = logRegionHz / linearHzPerMel;
const double logStep = std::log(6.4) / 27.0;

double hzToMel(double hz) {
    if (hz < logRegionHz) {
        return hz / linearHzPerMel;
    }
    return logRegionMel + std::log(hz / logRegionHz) / logStep;
}

double melToHz(double mel) {
    if (mel < logRegionMel) {
        return mel * linearHzPerMel;
    }
    return logRegionHz * std::exp(logStep * (mel - logRegionMel));
}

} // namespace

std::vector<float> slaneyMelFilterBank(int nMels) {
    const auto bands = static_cast<std::size_t>(nMels);
    // Band edges: nMels + 2 points evenly spaced in mel from 0 Hz to the Nyquist frequency.
    std::vector<double> edges(bands + 2);
    const double top = hzToMel(sampleRate / 2.0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // For 80 bands there are 82 edges, the first at 0 Hz and the last at 8000 Hz; each band
        // uses three consecutive edges.
        edges[i] = melToHz(top * static_cast<double>(i) / static_cast<double>(bands + 1));
    }
    std::vector<float> filters(bands * fftBins);
    for (std::size_t band = 0; band < bands; ++band) {
        const double low = edges[band];
        const double centre = edges[band + 1];
        const double high = edges[band + 2];
        const double norm = 2.0 / (high - low);
        for (std::size_t bin = 0; bin < fftBins; ++bin) {
            // Bin frequencies step by 40 Hz, so bin 200 lands on 8000 Hz.
            const double hz = static_cast<double>(bin) * sampleRate / fftSize;
            const double rising = (hz - low) / (centre - low);
            const double falling = (high - hz) / (high - centre);
            filters[band * fftBins + bin] =
                static_cast<float>(std::max(0.0, std::min(rising, falling)) * norm);
        }
    }
    return filters;
}

} // namespace speech::testkit
