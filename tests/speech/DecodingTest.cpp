// Decoding rules on a fixture model with random weights: its text is improbable at every
// temperature, which exercises the fallback, the no-speech rule and seeded sampling.

#include "speech/WavFile.h"
#include "speech/WhisperEngine.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const std::filesystem::path fixtures = std::filesystem::path(BRISSELWAND_FIXTURES_DIR) / "whisper";

// One engine and one clip are loaded once for the whole suite, so tests share the engine's state,
// including its cumulative timings and any reused encoding.
class Decoding : public testing::Test {
protected:
    static void SetUpTestSuite() {
        engine = std::make_unique<speech::WhisperEngine>(fixtures / "models/m-tiny-f32.bin",
                                                         speech::EngineOptions{2});
        hello = speech::readWav16kMono(fixtures / "audio/a-hello.wav");
    }
    // Releases the engine when the suite ends rather than leaving it to static destruction.
    static void TearDownTestSuite() { engine.reset(); }

    static speech::DecodeOptions shortOptions() {
        speech::DecodeOptions options;
        options.language = "en";
        // Caps each window at 12 tokens, which keeps decoding short and bounds the token counts
        // checked below.
        options.sampleLength = 12;
        return options;
    }

    // Expects exactly one window with a result. If the window was dropped, it returns an empty
    // vector so the test goes on with the failure recorded.
    static std::vector<int> tokensOf(const speech::DecodeOptions& options) {
        const auto windows = engine->decodeWindows(hello, options);
        EXPECT_EQ(windows.size(), 1u);
        EXPECT_TRUE(windows.front().has_value());
        return windows.front() ? windows.front()->tokens : std::vector<int>{};
    }

    static inline std::unique_ptr<speech::WhisperEngine> engine;
    static inline std::vector<float> hello;
};

TEST_F(Decoding, ImprobableTextFallsBackToTheHighestTemperatureWithSeededSampling) {
    speech::DecodeOptions options = shortOptions();
    const auto windows = engine->decodeWindows(hello, options);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(windows[0].has_value());
    const speech::WindowDecoding& window = *windows[0];
    EXPECT_FLOAT_EQ(window.temperature, 1.0f); // 0, 0.2, ... 1.0: five fallbacks
    // The text stays improbable even after the last fallback.
    EXPECT_LT(window.averageLogProb, options.logProbThreshold);
    EXPECT_LE(window.tokens.size(), 12u);
    const speech::Vocabulary& vocabulary = engine->model().vocabulary();
    // Only text tokens are kept in the window's tokens.
    for (const int token : window.tokens)
        EXPECT_FALSE(vocabulary.isSpecial(token)) << token;
    EXPECT_EQ(window.text, vocabulary.text(window.tokens));

    // Sampling is seeded, so decoding again with the same seed repeats the sample exactly.
    EXPECT_EQ(tokensOf(options), window.tokens) << "same seed, same sample";
    options.seed = 99;
    EXPECT_NE(tokensOf(options), window.tokens) << "another seed, another sample";
}

TEST_F(Decoding, LenientThresholdsKeepGreedyDecoding) {
    speech::DecodeOptions options = shortOptions();
    // These thresholds are so lenient that no fallback is triggered. Decoding stays greedy and
    // fills all 12 tokens, and the seed then has no effect.
    options.logProbThreshold = -1000.0f;
    options.firstTokenLogProbThreshold = -1000.0f;
    options.compressionRatioThreshold = 1000.0f;
    const std::vector<int> greedy = tokensOf(options);
    EXPECT_EQ(greedy.size(), 12u);
    options.seed = 99;
    EXPECT_EQ(tokensOf(options), greedy);
}

TEST_F(Decoding, TranscriptionAfterDetectionReusesTheFirstWindowsEncoding) {
    speech::DecodeOptions options = shortOptions();
    // Without fallbacks, each window is decoded once after its one encoding.
    options.temperatureFallbackCount = 0;
    // The counter is cumulative across the suite, so only differences from start are compared.
    const auto encoded = [] { return engine->timings().encodedWindows; };

    const auto start = encoded();
    engine->detectLanguage(hello);
    const auto reused = engine->transcribe(hello, options);
    // Detecting the language and then transcribing the same audio encodes it only once.
    EXPECT_EQ(encoded() - start, 1);

    // Dropping one sample makes the audio differ. Detection encodes it, and transcribing hello
    // then needs a fresh encoding, for three in all.
    engine->detectLanguage(std::vector<float>(hello.begin(), hello.end() - 1)); // other audio
    const auto fresh = engine->transcribe(hello, options);
    EXPECT_EQ(encoded() - start, 3);
    ASSERT_EQ(reused.size(), 1u);
    ASSERT_EQ(fresh.size(), 1u);
    // The reused encoding gives the same text as a fresh one.
    EXPECT_EQ(reused[0].text, fresh[0].text);
}

TEST_F(Decoding, ProbableSilenceWithImprobableTextGivesNoResult) {
    speech::DecodeOptions options = shortOptions();
    options.noSpeechThreshold = 0.0f; // any no-speech probability counts as silence
    // The window is dropped because silence is probable and the text is improbable, so transcribe
    // returns nothing.
    EXPECT_FALSE(engine->decodeWindows(hello, options).front().has_value());
    EXPECT_TRUE(engine->transcribe(hello, options).empty());

    options.logProbThreshold = -1000.0f; // the text is probable enough: it is kept
    const auto results = engine->transcribe(hello, options);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].text.empty());
}

TEST_F(Decoding, TooShortAudioHasNoWindowButStillAGuessOfTheLanguage) {
    // 800 samples at 16 kHz last 50 ms.
    const std::vector<float> blip(800, 0.1f); // 50 ms
    EXPECT_TRUE(engine->transcribe(blip, shortOptions()).empty());
    EXPECT_TRUE(engine->transcribe({}, shortOptions()).empty());
    // Even with no audio, detection returns all 99 languages with probabilities sorted from
    // highest to lowest and summing to 1.
    const auto languages = engine->detectLanguage({});
    EXPECT_EQ(languages.size(), 99u);
    float total = 0.0f;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        total += languages[i].probability;
        if (i > 0) {
            EXPECT_GE(languages[i - 1].probability, languages[i].probability);
        }
    }
    EXPECT_NEAR(total, 1.0f, 1e-4);
}

TEST_F(Decoding, UnknownLanguageCodeIsRejected) {
    speech::DecodeOptions options = shortOptions();
    options.language = "xx";
    EXPECT_THROW(engine->transcribe(hello, options), std::invalid_argument);
    options.language = "yue"; // the hundredth language, which this 99-language model lacks
    EXPECT_THROW(engine->transcribe(hello, options), std::invalid_argument);
}

// The codes the application may pass whichever model is open: those of this 99-language model.
TEST_F(Decoding, TheSharedLanguageCodesAreTheOlderModelsLanguages) {
    std::vector<std::string> named;
    for (const speech::LanguageProbability& language : engine->detectLanguage({})) {
        named.push_back(language.code);
    }
    // Both lists are sorted so they compare as sets.
    std::vector<std::string> shared(speech::sharedLanguageCodes().begin(),
                                    speech::sharedLanguageCodes().end());
    std::ranges::sort(named);
    std::ranges::sort(shared);
    EXPECT_EQ(named, shared);
}

TEST(CompressionRatio, IsHighOnlyForRepetitiveText) {
    std::string repeated;
    for (int i = 0; i < 40; ++i)
        repeated += " the same words again";
    // Text that repeats itself compresses well and lands above 2.4, while varied text lands below
    // it. An empty string gives 0.
    EXPECT_GT(speech::compressionRatio(repeated), 2.4);
    EXPECT_LT(speech::compressionRatio(" hello world, this is a dictation test."), 2.4);
    EXPECT_EQ(speech::compressionRatio(""), 0.0);
}

} // namespace
