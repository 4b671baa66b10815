#pragma once

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace speech {

class WavFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a 16 kHz mono 16-bit PCM WAV file as samples in [-1, 1) (int16 / 32768).
// Throws WavFormatError for another format or a damaged file, std::system_error when unreadable.
std::vector<float> readWav16kMono(const std::filesystem::path& path);

} // namespace speech
