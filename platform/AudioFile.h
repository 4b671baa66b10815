#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace platform {

// The file cannot be opened or read; what() is the audio library's own description.
class AudioFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's audio cannot be converted to the requested format.
class AudioConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole audio file (any format libsndfile reads) as one channel of 32-bit float
// samples at the given rate: the channels are averaged, then resampled.
std::vector<float> readAudioFile(const QString& path, int sampleRate);

} // namespace platform
