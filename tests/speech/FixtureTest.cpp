// The engine against reference values computed by an established Whisper implementation on the
// shared fixture models and recordings, within tolerances that allow for float32 arithmetic.

#include "speech/WavFile.h"
#include "speech/WhisperEngine.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Root of the shared fixtures, taken from a build definition: models/ holds the model files,
// audio/ the recordings and ref/<pair name>/ the reference outputs for each model and recording.
const std::filesystem::path fixtures = std::filesystem::path(BRISSELWAND_FIXTURES_DIR) / "whisper";

// Bounds on absolute differences from the reference, one per check; margin works differently: a
// reference decision such as a greedy token or a language is only checked when its lead over the
// runner-up exceeds it.
struct Tolerance {
    double mel = 2e-4;
    double encoderMax, encoderRms, logits, logSumExp, margin;
};

constexpr Tolerance plain{2e-4, 5e-3, 1e-3, 5e-3, 2e-4, 0.01};
// Quantized models get bounds ten to fifteen times wider on the encoder, logits and log-sum-exp,
// and a margin of 0.1 instead of 0.01; the mel bound is the same for both.
constexpr Tolerance quantized{2e-4, 5e-2, 1e-2, 6e-2, 3e-3, 0.1};

// One model run on one recording; its name, such as m-tiny-f32__a-hello, names the reference
// folder and, once characters are replaced, the test instance.
struct Pair {
    std::string model;
    std::string audio;
    Tolerance tolerance;

    std::string name() const { return model + "__" + audio; }
    std::filesystem::path ref(const std::string& file) const {
        return fixtures / "ref" / name() / file;
    }
};

// Lets the test framework print a parameter by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Pair& pair) {
    return out << pair.name();
}

// Opened at the end so tellg gives the file size, which is divided by four to size the vector; the
// floats are read raw in the machine's byte order. A 320-byte file gives 80 values, and bytes past
// the last whole float are not read.
std::vector<float> readFloats(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<float> values(static_cast<std::size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(float)));
    return values;
}

nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

struct Deviation {
    double max = 0.0;
    double rms = 0.0;
};

// A length mismatch fails the test, but the common prefix is still compared. The root mean square
// divides by the expected length, at least 1, so an empty reference gives 0: differences 0.3 and
// 0.4 over two values give max 0.4 and rms sqrt(0.25 / 2) ≈ 0.354.
Deviation deviation(const std::vector<float>& actual, const std::vector<float>& expected) {
    EXPECT_EQ(actual.size(), expected.size());
    Deviation d;
    double squares = 0.0;
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        const double delta = std::abs(static_cast<double>(actual[i]) - expected[i]);
        d.max = std::max(d.max, delta);
        squares += delta * delta;
    }
    d.rms = std::sqrt(squares / static_cast<double>(std::max<std::size_t>(expected.size(), 1)));
    return d;
}

class Fixture : public testing::TestWithParam<Pair> {
protected:
    // Each test gets its own engine, built from the pair's model with default options, and its own
    // samples, read from the pair's WAV file.
    void SetUp() override {
        engine = std::make_unique<speech::WhisperEngine>(
            fixtures / "models" / (GetParam().model + ".bin"), speech::EngineOptions{});
        samples = speech::readWav16kMono(fixtures / "audio" / (GetParam().audio + ".wav"));
    }

    const Tolerance& tolerance() const { return GetParam().tolerance; }

    std::unique_ptr<speech::WhisperEngine> engine;
    std::vector<float> samples;
};

// The log-mel of the whole recording is computed, and only its first window is compared with the
// reference.
TEST_P(Fixture, LogMelOfTheFirstWindowUsesWholeRecordingNormalisation) {
    const Deviation d =
        deviation(engine->logMel(samples).window(0), readFloats(GetParam().ref("mel.f32")));
    RecordProperty("mel_max", std::to_string(d.max));
    EXPECT_LE(d.max, tolerance().mel);
}

TEST_P(Fixture, EncoderOutput) {
    const auto& encoded = engine->encodeWindow(engine->logMel(samples), 0);
    const Deviation d = deviation(encoded, readFloats(GetParam().ref("encoder.f32")));
    RecordProperty("encoder_max", std::to_string(d.max));
    RecordProperty("encoder_rms", std::to_string(d.rms));
    EXPECT_LE(d.max, tolerance().encoderMax);
    EXPECT_LE(d.rms, tolerance().encoderRms);
}

// Tokens are the prompt followed by every forced token but the last, and logits are requested from
// the prompt's last position. The returned rows must be as many as the reference's positions. Row
// 0 is compared whole with logits0.f32, and every row is checked at the reference's ten top
// entries, at the end-of-text logit and by its log-sum-exp.
TEST_P(Fixture, TeacherForcedLogits) {
    const nlohmann::json ref = readJson(GetParam().ref("logits.json"));
    const auto prompt = ref["prompt"].get<std::vector<int>>();
    std::vector<int> tokens = prompt;
    const auto forced = ref["forced_tokens"].get<std::vector<int>>();
    tokens.insert(tokens.end(), forced.begin(), forced.end() - 1);
    // Run only for its effect on the engine, ahead of the decoder call; the returned encoding is
    // not used here.
    engine->encodeWindow(engine->logMel(samples), 0);
    const auto positions = engine->forcedLogits(tokens, prompt.size() - 1);
    ASSERT_EQ(positions.size(), ref["positions"].size());

    const Deviation first = deviation(positions[0], readFloats(GetParam().ref("logits0.f32")));
    RecordProperty("logits0_max", std::to_string(first.max));
    RecordProperty("logits0_rms", std::to_string(first.rms));
    EXPECT_LE(first.max, tolerance().logits);
    const int eot = ref["eot"];
    for (std::size_t p = 0; p < positions.size(); ++p) {
        SCOPED_TRACE("position " + std::to_string(p));
        const auto& expected = ref["positions"][p];
        const std::vector<float>& logits = positions[p];
        for (const auto& entry : expected["top10"])
            EXPECT_NEAR(logits[entry[0].get<std::size_t>()], entry[1].get<double>(),
                        tolerance().logits);
        EXPECT_NEAR(logits[static_cast<std::size_t>(eot)], expected["eot_logit"].get<double>(),
                    tolerance().logits);
        // Log-sum-exp shifted by the largest logit so the exponentials cannot overflow: logits
        // 1000 and 999 give 1000 + log(1 + e^-1) ≈ 1000.313.
        const float top = *std::max_element(logits.begin(), logits.end());
        double sum = 0.0;
        for (const float logit : logits)
            sum += std::exp(static_cast<double>(logit) - top);
        EXPECT_NEAR(top + std::log(sum), expected["logsumexp"].get<double>(),
                    tolerance().logSumExp);
        // The greedy token is checked only where the reference's lead exceeds the margin; the
        // argmax range ends one past eot, so eot itself can still be chosen.
        if (expected["sup_margin"].get<double>() > tolerance().margin) {
            const auto text = logits.begin() + eot + 1; // everything after eot is suppressed
            EXPECT_EQ(std::max_element(logits.begin(), text) - logits.begin(),
                      expected["greedy_next"].get<int>());
        }
    }
}

TEST_P(Fixture, GreedyTokensOfEveryWindow) {
    const nlohmann::json ref = readJson(GetParam().ref("greedy.json"));
    // Settings are fixed for the comparison; a no-speech threshold above any probability keeps
    // every window, so each decoded window must hold a value.
    speech::DecodeOptions options;
    options.language = "en";
    options.sampleLength = 41;
    options.temperatureFallbackCount = 0;
    options.noSpeechThreshold = 2.0f; // never skip a window
    const auto windows = engine->decodeWindows(samples, options);
    ASSERT_EQ(windows.size(), ref["windows"].size());
    for (std::size_t w = 0; w < windows.size(); ++w) {
        SCOPED_TRACE("window " + std::to_string(w));
        const auto& expected = ref["windows"][w];
        ASSERT_TRUE(windows[w].has_value());
        const std::vector<int>& tokens = windows[w]->tokens;
        EXPECT_EQ(tokens.size(), expected["tokens"].size());
        // The no-speech probability has a fixed bound of 1e-3 for every model type.
        EXPECT_NEAR(windows[w]->noSpeechProb, expected["no_speech_prob"].get<double>(), 1e-3);
        // Compare while the reference's choice was clear; at the first close call either of the
        // close candidates is right and everything after depends on that choice.
        for (std::size_t i = 0; i < std::min(tokens.size(), expected["steps"].size()); ++i) {
            const auto& step = expected["steps"][i];
            // A clear step must match exactly; the first unclear step only needs one of the two
            // leading candidates, and the comparison stops there.
            if (step["margin"].get<double>() > tolerance().margin) {
                ASSERT_EQ(tokens[i], step["token"].get<int>()) << "step " << i;
                continue;
            }
            EXPECT_TRUE(tokens[i] == step["top1"].get<int>() ||
                        tokens[i] == step["top2"].get<int>())
                << "step " << i;
            break;
        }
    }
}

// Every language logit is compared in vocabulary order; each reference entry holds the language
// code at index 0 and its logit at index 2.
TEST_P(Fixture, LanguageLogits) {
    const nlohmann::json ref = readJson(GetParam().ref("lang.json"));
    engine->encodeWindow(engine->logMel(samples), 0);
    const std::vector<float> logits = engine->languageLogits();
    const speech::Vocabulary& vocabulary = engine->model().vocabulary();
    ASSERT_EQ(static_cast<int>(logits.size()), vocabulary.languageCount());
    for (std::size_t i = 0; i < logits.size(); ++i) {
        const auto& entry = ref["all_logits"][i];
        EXPECT_EQ(vocabulary.languageCode(static_cast<int>(i)), entry[0].get<std::string>());
        EXPECT_NEAR(logits[i], entry[2].get<double>(), tolerance().logits) << entry[0];
    }
    const auto& top5 = ref["top5"];
    // Detection is compared only when the reference's top two logits differ by more than the
    // margin, using the first result detectLanguage returns.
    if (top5[0]["logit"].get<double>() - top5[1]["logit"].get<double>() > tolerance().margin) {
        EXPECT_EQ(engine->detectLanguage(samples).front().code,
                  ref["argmax"]["code"].get<std::string>());
    }
}

// Seven pairs: both recordings with the two unquantized models, and only a-hello with the three
// quantized ones.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Fixture,
    testing::Values(Pair{"m-tiny-f32", "a-hello", plain}, Pair{"m-tiny-f32", "a-long", plain},
                    Pair{"m-v3-f16", "a-hello", plain}, Pair{"m-v3-f16", "a-long", plain},
                    Pair{"m-v3-q4_0", "a-hello", quantized},
                    Pair{"m-v3-q5_0", "a-hello", quantized},
                    Pair{"m-v3-q8_0", "a-hello", quantized}),
    [](const testing::TestParamInfo<Pair>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': m-tiny-f32__a-hello gives m_tiny_f32__a_hello.
        std::string name = info.param.name();
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

} // namespace
