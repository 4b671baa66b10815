// The generated model files against the reference fixtures (layout, filter bank, vocabulary,
// sizes) and the engine's own reader and dequantizer.

#include "speech/testkit/ModelGenerator.h"

#include "speech/Kernels.h"
#include "speech/ModelFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace {

using speech::testkit::GeneratorOptions;
using speech::testkit::ModelShape;
using speech::testkit::TensorType;

// Model files the layout test compares the generator's output against, under the shared fixtures
// root.
const std::filesystem::path fixtureModels =
    std::filesystem::path(BRISSELWAND_FIXTURES_DIR) / "whisper/models";

// A fresh directory for each use: mkdtemp replaces the XXXXXX with a unique suffix and creates the
// directory, and the destructor removes it with everything inside. Copying is deleted so only one
// object removes it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "generator-XXXXXX");
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Joins a file name onto the directory path; nothing is created.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Default generator options with only the tensor type and seed changed; the seed defaults to 1.
GeneratorOptions options(TensorType type, std::uint64_t seed = 1) {
    GeneratorOptions result;
    result.type = type;
    result.seed = seed;
    return result;
}

GeneratorOptions withPhrase(std::string phrase) {
    GeneratorOptions result;
    result.phrase = std::move(phrase);
    return result;
}

// Reads the whole file as bytes for a byte-for-byte comparison.
std::vector<char> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The compact preset with vocabulary size, mel count and decoder layers set to a fixture's values.
ModelShape fixtureShape(int vocab, int mels, int decoderLayers) {
    auto shape = ModelShape::compact();
    shape.nVocab = vocab;
    shape.nMels = mels;
    shape.nTextLayer = decoderLayers;
    return shape;
}

struct FixtureModel {
    std::string file;
    ModelShape shape;
    TensorType type;
};

std::ostream& operator<<(std::ostream& out, const FixtureModel& model) {
    return out << model.file;
}

class GeneratorLayout : public testing::TestWithParam<FixtureModel> {};

// The fixtures were written by an established implementation's tools: a generated file of the
// same shape and type must have the same header, filter bank, vocabulary, tensor names, shapes,
// types and size (the weights differ).
TEST_P(GeneratorLayout, MatchesTheReferenceFileOfTheSameShapeAndType) {
    const auto& model = GetParam();
    const TempDir dir;
    // Only type and shape come from the fixture; the seed stays 1 and every other option keeps its
    // default.
    auto generatorOptions = options(model.type);
    generatorOptions.shape = model.shape;
    speech::testkit::generateModel(generatorOptions, dir / "model.bin");

    const speech::ModelFile generated(dir / "model.bin");
    const speech::ModelFile reference(fixtureModels / model.file);
    const auto& ours = generated.hyperParameters();
    const auto& theirs = reference.hyperParameters();
    // Comparing the hyperparameters as one tuple reports all of them in a single failure message.
    EXPECT_EQ(std::tie(ours.nVocab, ours.nAudioCtx, ours.nAudioState, ours.nAudioHead,
                       ours.nAudioLayer, ours.nTextCtx, ours.nTextState, ours.nTextHead,
                       ours.nTextLayer, ours.nMels, ours.ftype),
              std::tie(theirs.nVocab, theirs.nAudioCtx, theirs.nAudioState, theirs.nAudioHead,
                       theirs.nAudioLayer, theirs.nTextCtx, theirs.nTextState, theirs.nTextHead,
                       theirs.nTextLayer, theirs.nMels, theirs.ftype));
    ASSERT_EQ(generated.melFilters().size(), reference.melFilters().size());
    for (std::size_t i = 0; i < reference.melFilters().size(); ++i) {
        // The filter bank must agree within 1e-7 at every coefficient.
        ASSERT_NEAR(generated.melFilters()[i], reference.melFilters()[i], 1e-7) << "at " << i;
    }
    EXPECT_EQ(generated.tokens(), reference.tokens());
    ASSERT_EQ(generated.tensors().size(), reference.tensors().size());
    // The counts are equal, so finding each reference tensor under its name also rules out extra
    // names in the generated file; type and dimensions must match as well.
    for (const auto& [name, tensor] : reference.tensors()) {
        const auto found = generated.tensors().find(name);
        ASSERT_NE(found, generated.tensors().end()) << name;
        EXPECT_EQ(found->second.type, tensor.type) << name;
        EXPECT_EQ(found->second.ne, tensor.ne) << name;
    }
    // With equal header, vocabulary, tensor types and shapes, the file sizes must also be equal.
    EXPECT_EQ(generated.fileSize(), reference.fileSize());
}

INSTANTIATE_TEST_SUITE_P(
    FixtureModels, GeneratorLayout,
    testing::Values(FixtureModel{"m-tiny-f32.bin", fixtureShape(51865, 80, 2), TensorType::F32},
                    FixtureModel{"m-v3-f16.bin", fixtureShape(51866, 128, 3), TensorType::F16},
                    FixtureModel{"m-v3-q4_0.bin", fixtureShape(51866, 128, 3), TensorType::Q4_0},
                    FixtureModel{"m-v3-q5_0.bin", fixtureShape(51866, 128, 3), TensorType::Q5_0},
                    FixtureModel{"m-v3-q8_0.bin", fixtureShape(51866, 128, 3), TensorType::Q8_0}),
    [](const auto& info) {
        // Drops the leading "m-" and the ".bin" ending, six characters in all, and turns hyphens
        // into underscores: m-v3-q4_0.bin becomes v3_q4_0.
        auto name = info.param.file.substr(2, info.param.file.size() - 6);
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// Every type written by the generator reads back through the engine's dequantizer within its
// rounding error (a misplaced nibble or high bit is off by many steps).
TEST(GeneratorEncoding, EveryTypeReadsBackWithinItsRoundingError) {
    struct Case {
        TensorType type;
        float steps; // quantization steps across [-max |x|, max |x|]; 0: a float type
        float error; // in steps: the symmetric 4- and 5-bit types clamp the far end by a step
    };
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 0.05f);
    std::vector<float> values(256);
    for (auto& value : values) {
        value = normal(random);
    }
    // Value 5 makes the first block's largest magnitude 0.4, far above the rest; values 64 to 95
    // form the third block, all zero.
    values[5] = 0.4f;                                          // one outlier block
    std::fill(values.begin() + 64, values.begin() + 96, 0.0f); // an all-zero block

    for (const auto [type, steps, error] :
         {Case{TensorType::F32, 0, 0}, Case{TensorType::F16, 0, 0}, Case{TensorType::Q4_0, 16, 1},
          Case{TensorType::Q4_1, 15, 0.5}, Case{TensorType::Q5_0, 32, 1},
          Case{TensorType::Q5_1, 31, 0.5}, Case{TensorType::Q8_0, 254, 0.5}}) {
        SCOPED_TRACE(std::string(speech::testkit::tensorTypeName(type)));
        std::vector<std::byte> encoded;
        speech::testkit::encodeValues(type, values, encoded);
        ASSERT_EQ(encoded.size(), speech::testkit::encodedSize(type, values.size()));
        // The generator's type is mapped to the engine's through the numeric type code; value()
        // throws if the engine has no type for that code.
        const auto engineType =
            speech::tensorTypeFromCode(speech::testkit::tensorTypeCode(type)).value();
        std::vector<float> decoded(values.size());
        // All 256 values are decoded as one row of eight 32-value blocks.
        speech::kernels::dequantizeRow(engineType, encoded.data(), decoded.data(),
                                       static_cast<std::int64_t>(values.size()));

        for (std::size_t start = 0; start < values.size(); start += 32) {
            const auto [low, high] =
                std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(start),
                                    values.begin() + static_cast<std::ptrdiff_t>(start + 32));
            // The rounding allowed is the block's span divided into its steps, times the error in
            // steps, plus 1%. For Q4_0 on the first block the span is 2 * 0.4 = 0.8, 0.8 / 16 =
            // 0.05, and the bound is 0.0505; for Q8_0 it is 0.8 / 254 * 0.5 * 1.01 ≈ 0.0016.
            const float span = 2.0f * std::max(std::fabs(*low), std::fabs(*high));
            const float rounding = steps > 0 ? span / steps * error * 1.01f : 0.0f;
            for (std::size_t i = start; i < start + 32; ++i) {
                // A relative 1e-3 covers the float types, since F16 rounds a normal value by at
                // most 2^-11, about 4.9e-4. The all-zero block gets a bound of zero, so it must
                // decode to exact zeros.
                const float bound = rounding + std::fabs(values[i]) * 1e-3f;
                ASSERT_NEAR(decoded[i], values[i], bound) << "value " << i;
            }
        }
    }
}

// Seed 3 twice must give identical bytes, while seed 4 must give a file of the same size with
// different contents.
TEST(ModelGenerator, SameSeedGivesTheSameFileAndAnotherSeedOtherWeights) {
    const TempDir dir;
    speech::testkit::generateModel(options(TensorType::Q5_1, 3), dir / "a.bin");
    speech::testkit::generateModel(options(TensorType::Q5_1, 3), dir / "b.bin");
    speech::testkit::generateModel(options(TensorType::Q5_1, 4), dir / "c.bin");
    const auto a = readFile(dir / "a.bin");
    EXPECT_EQ(a, readFile(dir / "b.bin"));
    const auto c = readFile(dir / "c.bin");
    EXPECT_EQ(a.size(), c.size());
    EXPECT_NE(a, c);
}

TEST(ModelGenerator, PresetsHaveThePublishedShapes) {
    struct Expected {
        std::string name;
        int vocab, state, encoderLayers, decoderLayers, mels;
    };
    for (const auto& expected :
         {Expected{"tiny.en", 51864, 384, 4, 4, 80}, Expected{"small", 51865, 768, 12, 12, 80},
          Expected{"large-v3", 51866, 1280, 32, 32, 128},
          Expected{"large-v3-turbo", 51866, 1280, 32, 4, 128}}) {
        // preset gives an empty result for an unknown name, which fails here before the shape is
        // read.
        const auto shape = ModelShape::preset(expected.name);
        ASSERT_TRUE(shape) << expected.name;
        EXPECT_EQ(std::tie(shape->nVocab, shape->nAudioState, shape->nAudioLayer, shape->nTextLayer,
                           shape->nMels),
                  std::tie(expected.vocab, expected.state, expected.encoderLayers,
                           expected.decoderLayers, expected.mels))
            << expected.name;
        // Each preset must also pass validate without throwing.
        EXPECT_NO_THROW(shape->validate());
    }
}

TEST(ModelGenerator, EnglishOnlyVocabularyStopsBelowItsEndOfText) {
    const TempDir dir;
    auto english = GeneratorOptions{};
    // A vocabulary size of 51864 must give a file with 50256 token strings.
    english.shape.nVocab = 51864;
    speech::testkit::generateModel(english, dir / "en.bin");
    EXPECT_EQ(speech::ModelFile(dir / "en.bin").tokens().size(), 50256u);
}

TEST(ModelGenerator, RefusesOptionsThatMakeNoModelAndLeavesNoFile) {
    // Two phrases the generator must refuse: seventy distinct words and 230 one-letter words. The
    // shape cases set both states to 48, the vocabulary to 50000 or the text heads to 3.
    std::string manyWords;
    for (int i = 0; i < 70; ++i) {
        manyWords += " w" + std::to_string(i);
    }
    std::string tooLong;
    for (int i = 0; i < 230; ++i) {
        tooLong += " a";
    }
    auto badState = options(TensorType::Q4_0);
    badState.shape.nAudioState = badState.shape.nTextState = 48;
    auto badVocab = GeneratorOptions{};
    badVocab.shape.nVocab = 50000;
    auto badHeads = GeneratorOptions{};
    badHeads.shape.nTextHead = 3;
    for (const auto& invalid :
         {badState, badVocab, badHeads, withPhrase(tooLong), withPhrase(manyWords)}) {
        // Each case gets its own directory, so a file left by one case cannot hide another's.
        const TempDir dir;
        EXPECT_THROW(speech::testkit::generateModel(invalid, dir / "model.bin"),
                     std::invalid_argument);
        // A refused model leaves neither the output file nor its .partial companion behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "model.bin"));
        EXPECT_FALSE(std::filesystem::exists(dir / "model.bin.partial"));
    }
    // A folder that does not exist gives a system error rather than an invalid argument.
    EXPECT_THROW(speech::testkit::generateModel({}, "/nonexistent-folder/model.bin"),
                 std::system_error);
}

} // namespace
