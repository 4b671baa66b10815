/*
 * Reads a whole audio file into memory with libsndfile, averages its channels into one, and
 * resamples it with libsamplerate when the file's rate differs from the requested one. readMono
 * decodes and down-mixes, and fills the caller's SF_INFO so that readAudioFile can compare rates
 * afterwards. Open and read failures raise AudioFileError; layouts or rate ratios that cannot be
 * handled raise AudioConversionError.
 */
#include "platform/AudioFile.h"

#include <QFile>
#include <cmath>
#include <limits>
#include <memory>
#include <samplerate.h>
#include <sndfile.h>

namespace platform {

namespace {

// Lets the unique_ptr close the file on every exit from readMono, throws included.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

std::vector<float> readMono(const QString& path, SF_INFO& info) {
    const QByteArray encoded = QFile::encodeName(path);
    SndfilePtr file(sf_open(encoded.constData(), SFM_READ, &info));
    if (!file) {
        // With no handle yet, sf_strerror(nullptr) gives the reason the last open failed.
        throw AudioFileError(sf_strerror(nullptr));
    }
    // The whole file lives in one buffer whose length must fit a 32-bit frame count.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 ||
        info.frames > std::numeric_limits<int32_t>::max() / info.channels) {
        throw AudioConversionError("unsupported audio layout");
    }
    // Holds every channel of every frame: 1000 stereo frames take 2000 floats.
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(file.get(), interleaved.data(), info.frames);
    if (read < 0 || sf_error(file.get()) != SF_ERR_NO_ERROR) {
        throw AudioFileError(sf_strerror(file.get()));
    }
    // Sized by the frames actually read, which may be fewer than the header's count.
    std::vector<float> mono(static_cast<size_t>(read));
    for (size_t frame = 0; frame < mono.size(); ++frame) {
        float sum = 0;
        for (int channel = 0; channel < info.channels; ++channel) {
            sum += interleaved[frame * info.channels + channel];
        }
        // Averages the channels rather than summing them, so that full-scale input stays in range:
        // a left sample of 0.5 and a right sample of -0.5 give 0.
        mono[frame] = sum / static_cast<float>(info.channels);
    }
    return mono;
}

} // namespace

std::vector<float> readAudioFile(const QString& path, int sampleRate) {
    SF_INFO info{};
    std::vector<float> mono = readMono(path, info);
    // Empty audio has nothing to resample and is returned as is, at whatever rate was asked.
    if (info.samplerate == sampleRate || mono.empty()) {
        return mono;
    }
    // A 48000 Hz file read at 44100 Hz gives a ratio of 0.91875.
    const double ratio = static_cast<double>(sampleRate) / info.samplerate;
    if (src_is_valid_ratio(ratio) == 0) {
        throw AudioConversionError("unsupported sample rate");
    }
    // Allows 1024 frames beyond the expected length: 48000 input frames at 0.91875 get room for
    // 44100 + 1024 frames.
    std::vector<float> out(static_cast<size_t>(std::ceil(mono.size() * ratio)) + 1024);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    // Converts the whole buffer in one call, as a single channel.
    if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1); error != 0) {
        throw AudioConversionError(src_strerror(error));
    }
    // Keeps only the frames the converter produced.
    out.resize(static_cast<size_t>(data.output_frames_gen));
    return out;
}

} // namespace platform
