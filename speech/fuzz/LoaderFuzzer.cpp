// libFuzzer target: any byte string handed to the engine as a model file must either open or be
// refused with ModelFormatError. Anything else (a crash, a sanitizer report, another exception,
// an oversized allocation, a hang) is a fault.

#include "speech/Whisper.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The engine opens files by path, so every input goes through a file of its own (one per process,
// so parallel fuzzing jobs do not share it).
const std::filesystem::path& inputFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("speech-loader-fuzz-" + std::to_string(getpid()) + ".bin");
    return path;
}

struct RemoveInputAtExit {
    ~RemoveInputAtExit() {
        std::error_code ignored;
        std::filesystem::remove(inputFile(), ignored);
    }
} removeInputAtExit;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(inputFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            return -1;
        }
    }
    try {
        speech::Engine::open(inputFile(), {.threads = 1});
    } catch (const speech::ModelFormatError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
