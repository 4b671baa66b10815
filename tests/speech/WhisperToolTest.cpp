// brisselwand-whisper as the benchmarks and people use it: exit status, one error line, output.

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

namespace {

const std::string tool = std::string(BRISSELWAND_BINARY_DIR) + "/speech/cli/brisselwand-whisper";
const std::string fixtures = std::string(BRISSELWAND_FIXTURES_DIR) + "/whisper";
// Each option string starts with a space, so arguments join by plain concatenation.
const std::string model = " --model " + fixtures + "/models/m-tiny-f32.bin";
const std::string audio = " --audio " + fixtures + "/audio/a-hello.wav";

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

ToolRun run(const std::string& arguments) {
    const auto errFile = std::filesystem::temp_directory_path() / "whisper-tool-stderr";
    ToolRun result;
    // The command runs through the shell: stdout is read from the pipe, and stderr goes to a fixed
    // temporary file that is read back after the process has closed.
    FILE* pipe = ::popen((tool + arguments + " 2>" + errFile.string()).c_str(), "r");
    char buffer[4096];
    // Reads until fread returns 0 at the end of the output.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A process ended by a signal reports status -1, which no case expects.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = slurp(errFile);
    return result;
}

TEST(WhisperTool, FailuresExitWithOneLineSayingWhatWentWrong) {
    const std::filesystem::path broken =
        std::filesystem::temp_directory_path() / "broken-model.bin";
    // Plain text, used both as a model and as audio to set off the format errors.
    std::ofstream(broken) << "not a model";
    struct Case {
        std::string arguments, message;
    };
    // Each failure must exit with 1 and write exactly one newline-terminated line to stderr that
    // contains the expected words.
    for (const Case& c :
         {Case{"", "no command"}, Case{" listen", "unknown command"},
          Case{" transcribe" + audio, "--model is required"},
          Case{" transcribe --model " + broken.string() + audio, "invalid Whisper model file"},
          Case{" detect --model /nonexistent.bin" + audio, "cannot open"},
          Case{" transcribe" + model + " --audio " + broken.string(), "not a WAV file"},
          Case{" transcribe" + model + audio + " --language xx", "unknown language"},
          Case{" logits" + model + audio + " --tokens 50258,x", "--tokens expects a number"},
          Case{" logits" + model + audio + " --tokens 50258,99999999", "out of range"}}) {
        SCOPED_TRACE(c.arguments);
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(WhisperTool, LogitsReportsEveryPositionFromTheLastPromptToken) {
    const ToolRun r =
        run(" logits" + model + audio + " --tokens 50258,50259,50359,50363,600,700 --top 3");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out);
    // Six tokens are sent and three positions are expected back.
    ASSERT_EQ(json["positions"].size(), 3u);
    for (const auto& position : json["positions"]) {
        ASSERT_EQ(position["top"].size(), 3u);
        EXPECT_GE(position["top"][0][1].get<double>(), position["top"][1][1].get<double>());
        // logsumexp over all logits exceeds the largest one whenever the other logits are finite,
        // since each adds a positive term.
        EXPECT_GT(position["logsumexp"].get<double>(), position["top"][0][1].get<double>());
    }
}

TEST(WhisperTool, MelWritesTheFirstWindowAndDetectListsEveryLanguage) {
    const auto out = std::filesystem::temp_directory_path() / "mel.f32";
    const ToolRun mel = run(" mel" + model + audio + " --out " + out.string());
    ASSERT_EQ(mel.status, 0) << mel.err;
    // 80 mel bands, as the tiny model has, times 3000 frames of 4-byte floats: 960000 bytes.
    EXPECT_EQ(std::filesystem::file_size(out), 80u * 3000u * sizeof(float));

    const ToolRun detect = run(" detect" + model + audio + " --threads 2");
    ASSERT_EQ(detect.status, 0) << detect.err;
    // One line per language: the tiny fixture has 99, as the loader test also expects.
    EXPECT_EQ(std::count(detect.out.begin(), detect.out.end(), '\n'), 99);
}

} // namespace
