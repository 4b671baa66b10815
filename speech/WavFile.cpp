/*
 * Reads a whole WAV file into memory and checks its RIFF/WAVE header. It then walks the chunk
 * list, validating each chunk's size against the bytes left. The first data chunk is converted to
 * float samples, but only after a format chunk has confirmed 16 kHz mono 16-bit PCM. Chunks with
 * any other tag are skipped.
 */
#include "speech/WavFile.h"

#include "speech/FileContents.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace speech {

namespace {

// memcpy reads a value at any byte offset, whatever its alignment.
template <typename T> T load(const std::byte* at) {
    T value{};
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

std::vector<float> readWav16kMono(const std::filesystem::path& path) {
    const FileContents file(path);
    const std::span<const std::byte> bytes = file.bytes();
    const auto tag = [&](std::size_t at) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data() + at), 4);
    };
    if (bytes.size() < 12 || tag(0) != "RIFF" || tag(8) != "WAVE")
        throw WavFormatError(path.string() + " is not a WAV file");
    bool formatSeen = false;
    // Each chunk starts with an 8-byte header: a 4-byte tag, then a 32-bit body size.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const auto size = load<std::uint32_t>(bytes.data() + at + 4);
        const std::size_t body = at + 8;
        // The size is compared with the bytes left, rather than added to the offset, so a huge
        // size cannot overflow the sum.
        if (size > bytes.size() - body)
            throw WavFormatError(path.string() + " is truncated");
        if (tag(at) == "fmt ") {
            if (size < 16)
                throw WavFormatError(path.string() + " has a damaged format chunk");
            const auto format = load<std::uint16_t>(bytes.data() + body);
            const auto channels = load<std::uint16_t>(bytes.data() + body + 2);
            const auto rate = load<std::uint32_t>(bytes.data() + body + 4);
            // Offsets 8 to 13 of the format body hold the byte rate and block align, which are not
            // checked.
            const auto bits = load<std::uint16_t>(bytes.data() + body + 14);
            if (format != 1 || channels != 1 || rate != 16000 || bits != 16)
                throw WavFormatError(path.string() + " is not 16 kHz mono 16-bit PCM");
            formatSeen = true;
        } else if (tag(at) == "data") {
            if (!formatSeen)
                throw WavFormatError(path.string() + " has no format before its data");
            // An odd trailing byte is dropped: a 5-byte body gives 2 samples.
            std::vector<float> samples(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] =
                    static_cast<float>(load<std::int16_t>(bytes.data() + body + 2 * i)) / 32768.0f;
            return samples;
        }
        // Chunk bodies are padded to even length: a 5-byte body puts the next chunk at body + 6.
        at = body + size + (size & 1U);
    }
    // Reached when the chunks end without a data chunk.
    throw WavFormatError(path.string() + " holds no audio data");
}

} // namespace speech
