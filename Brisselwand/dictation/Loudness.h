#pragma once

#include <cstddef>
#include <span>

// Analysis of 16 kHz mono sample buffers in windows of 1,600 samples (0.1 s).

// The largest root-mean-square value over consecutive, non-overlapping windows; the whole
// buffer's when it is shorter than one window; 0 when it is empty. Speech lies above 0.012.
float loudness(std::span<const float> samples);

// A cut index in the middle of the quietest window (windows overlapping by half) that lies wholly
// within the last `lookbackSeconds`; the earliest wins a tie. samples.size() when none fits.
std::size_t quietSplit(std::span<const float> samples, double lookbackSeconds);
