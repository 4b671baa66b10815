#pragma once

#include <vector>

namespace speech::testkit {

// The Slaney-style mel filter bank Whisper uses: 16 kHz audio, a 400-point FFT (201 bins),
// triangular filters from 0 Hz to 8 kHz, each normalised to constant energy per band.
// Returned row-major, [nMels][201].
std::vector<float> slaneyMelFilterBank(int nMels);

inline constexpr int fftBins = 201;

} // namespace speech::testkit
