// A model file changed in place on disk while the engine has it open, as a user copying another
// model over it by hand or a sync tool rewriting the folder does: the open engine goes on
// transcribing with what it read; a new open reads what the file now holds.

#include "speech/WavFile.h"
#include "speech/Whisper.h"
#include "speech/testkit/ModelGenerator.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using speech::testkit::TensorType;

const std::filesystem::path fixtureAudio =
    std::filesystem::path(BRISSELWAND_FIXTURES_DIR) / "whisper/audio";

struct FileChange {
    std::string name;
    // Changes the file in place (same inode, as truncate(1) and cp(1) do).
    std::function<void(const std::filesystem::path&)> apply;
    // What an engine opened afterwards transcribes; none: the file is refused.
    std::optional<std::string> reopened;
};

std::ostream& operator<<(std::ostream& out, const FileChange& change) {
    return out << change.name;
}

std::filesystem::path tempModel(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("changed-" + name + "-" + std::to_string(getpid()) + ".bin");
}

std::string transcript(speech::Engine& engine) {
    speech::DecodeOptions options;
    options.language = "en";
    std::string text;
    for (const auto& result :
         engine.transcribe(speech::readWav16kMono(fixtureAudio / "a-hello.wav"), options))
        text += result.text;
    return text;
}

// Copies a smaller phrase model over the file the way cp does: truncated, then written.
void copySmallerModelOver(const std::filesystem::path& file) {
    const auto smaller = tempModel("smaller");
    speech::testkit::writePhraseModel(smaller, "good bye", TensorType::Q4_0);
    ASSERT_LT(std::filesystem::file_size(smaller), std::filesystem::file_size(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << std::ifstream(smaller, std::ios::binary).rdbuf();
    std::filesystem::remove(smaller);
}

class ChangedModelFile : public testing::TestWithParam<FileChange> {};

TEST_P(ChangedModelFile, LeavesTheOpenEngineTranscribingAsBefore) {
    const auto file = tempModel(GetParam().name);
    speech::testkit::writePhraseModel(file, "hello world");
    const auto engine = speech::Engine::open(file, {.threads = 2});
    ASSERT_EQ(transcript(*engine), "hello world");

    ASSERT_NO_FATAL_FAILURE(GetParam().apply(file));
    EXPECT_EQ(transcript(*engine), "hello world");

    if (GetParam().reopened) {
        EXPECT_EQ(transcript(*speech::Engine::open(file, {.threads = 2})), GetParam().reopened);
    } else {
        EXPECT_THROW(speech::Engine::open(file), speech::ModelFormatError);
    }
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedModelFile,
    testing::Values(FileChange{"Truncated",
                               [](const auto& file) { std::filesystem::resize_file(file, 100000); },
                               std::nullopt},
                    FileChange{"OverwrittenBySmallerModel", copySmallerModelOver, "good bye"}),
    [](const auto& info) { return info.param.name; });

} // namespace
