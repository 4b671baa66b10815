// The decoder's single-token steps split their work differently for every number of threads:
// the logits come out the same whatever the split.

#include "speech/WavFile.h"
#include "speech/WhisperEngine.h"

#include <gtest/gtest.h>

namespace {

const std::filesystem::path fixtures = std::filesystem::path(BRISSELWAND_FIXTURES_DIR) / "whisper";

std::vector<std::vector<float>> stepLogits(const std::string& model, int threads) {
    speech::WhisperEngine engine(fixtures / "models" / (model + ".bin"),
                                 speech::EngineOptions{threads});
    const std::vector<float> hello = speech::readWav16kMono(fixtures / "audio/a-hello.wav");
    engine.encodeWindow(engine.logMel(hello), 0);
    const speech::Vocabulary& vocabulary = engine.model().vocabulary();
    std::vector<int> tokens{vocabulary.startOfTranscript(), vocabulary.languageToken(0),
                            vocabulary.transcribe(), vocabulary.noTimestamps()};
    for (int text = 0; text < 40; ++text) // past a slice of cached rows
        tokens.push_back(100 + 37 * text);
    return engine.forcedLogits(tokens, 0);
}

// Float weights give the same logits up to the order of the sums. Quantized weights multiply
// activations rounded to 8 bits, where the tiniest difference can flip a rounding, so that the
// logits move by as much as that rounding does (inside what the fixtures allow).
TEST(DecoderThreads, StepsGiveTheSameLogitsWithOneThreeAndEightThreads) {
    struct Case {
        std::string model;
        double relative, absolute;
    };
    for (const Case& c : {Case{"m-tiny-f32", 1e-4, 1e-4}, Case{"m-v3-f16", 1e-4, 1e-4},
                          Case{"m-v3-q5_0", 0.0, 5e-2}}) {
        SCOPED_TRACE(c.model);
        const std::vector<std::vector<float>> alone = stepLogits(c.model, 1);
        for (const int threads : {3, 8}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const std::vector<std::vector<float>> split = stepLogits(c.model, threads);
            ASSERT_EQ(split.size(), alone.size());
            for (std::size_t p = 0; p < alone.size(); ++p)
                for (std::size_t v = 0; v < alone[p].size(); ++v)
                    ASSERT_NEAR(split[p][v], alone[p][v],
                                c.absolute + c.relative * std::abs(alone[p][v]))
                        << "position " << p << ", token " << v;
        }
    }
}

} // namespace
