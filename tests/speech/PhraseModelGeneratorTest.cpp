// Phrase models through the real engine: whatever the audio, the transcript is the phrase.

#include "speech/WavFile.h"
#include "speech/Whisper.h"
#include "speech/testkit/ModelGenerator.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using speech::testkit::ModelShape;
using speech::testkit::TensorType;

const std::filesystem::path fixtureAudio =
    std::filesystem::path(BRISSELWAND_FIXTURES_DIR) / "whisper/audio";

// One instantiation: the tensor type and vocabulary size of the generated model, the language
// passed to decoding (none lets the engine detect it) and the phrase the model is built to emit.
struct PhraseCase {
    std::string name;
    TensorType type;
    int vocab;
    std::optional<std::string> language; // none: detected first
    std::string phrase;
};

// gtest prints a parameter through this, so failures show the case name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PhraseCase& phraseCase) {
    return out << phraseCase.name;
}

class PhraseModel : public testing::TestWithParam<PhraseCase> {
protected:
    std::filesystem::path writeModel() const {
        const auto& param = GetParam();
        auto shape = ModelShape::compact();
        shape.nVocab = param.vocab;
        // The process id in the name keeps concurrent test processes from writing the same file.
        const auto file = std::filesystem::temp_directory_path() /
                          ("phrase-" + param.name + "-" + std::to_string(getpid()) + ".bin");
        speech::testkit::writePhraseModel(file, param.phrase, param.type, shape);
        return file;
    }
};

TEST_P(PhraseModel, TranscribesSpeechAndSilenceAsThePhrase) {
    const auto& param = GetParam();
    const auto file = writeModel();
    // The file is removed right after opening, so transcription below runs with no model file on
    // disk.
    const auto engine = speech::Engine::open(file, {.threads = 2});
    std::filesystem::remove(file);
    const auto speech = speech::readWav16kMono(fixtureAudio / "a-hello.wav");
    // Three seconds of silence at 16000 samples per second: 48000 zeros.
    const std::vector<float> silence(16000 * 3, 0.0f);
    speech::DecodeOptions options;
    options.language = param.language;

    // Speech and silence must each give exactly one result whose text is the phrase byte for byte,
    // doubled spaces and non-ASCII letters included.
    for (const auto& samples : {speech, silence}) {
        const auto results = engine->transcribe(samples, options);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front().text, param.phrase);
    }
}

// Vocabulary sizes 51864, 51865 and 51866 vary the generated vocabulary alongside f16 and the four
// quantized types.
INSTANTIATE_TEST_SUITE_P(Cases, PhraseModel,
                         testing::Values(PhraseCase{"f16_detected", TensorType::F16, 51865,
                                                    std::nullopt, "hello world"},
                                         PhraseCase{"q5_0_english", TensorType::Q5_0, 51865, "en",
                                                    "hello world, this is a dictation test."},
                                         PhraseCase{"q4_0_german_v3", TensorType::Q4_0, 51866, "de",
                                                    "Grüße aus Köln, grüße!"},
                                         PhraseCase{"q4_1_english_only", TensorType::Q4_1, 51864,
                                                    std::nullopt, "Hello  world  again"},
                                         PhraseCase{"q8_0_repeats", TensorType::Q8_0, 51865,
                                                    std::nullopt, "one two one two three"}),
                         [](const auto& info) { return info.param.name; });

TEST(PhraseModelLanguage, IsIdentifiedAsEnglish) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("phrase-language-" + std::to_string(getpid()) + ".bin");
    // Default type and shape; only the detected language is checked here.
    speech::testkit::writePhraseModel(file, "hello");
    const auto engine = speech::Engine::open(file, {.threads = 2});
    std::filesystem::remove(file);
    const auto languages =
        engine->detectLanguage(speech::readWav16kMono(fixtureAudio / "a-hello.wav"));
    ASSERT_FALSE(languages.empty());
    EXPECT_EQ(languages.front().code, "en");
    EXPECT_GT(languages.front().probability, 0.99f);
}

} // namespace
