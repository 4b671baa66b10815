/*
 * Checks that speech::Model loads each fixture model with the expected shape and vocabulary, and
 * that speech::Engine::open rejects damaged files with a ModelFormatError naming the fault. Each
 * damage in the table reads the q5_0 fixture into memory and changes or cuts its bytes, at offsets
 * taken from the file layout or found by searching for a tensor name. The damaged bytes go to a
 * temporary file, which the engine then opens. readFixture must succeed first, since the damages
 * write at fixed offsets that a short file does not have.
 */
#include "speech/Model.h"
#include "speech/Whisper.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iterator>
#include <system_error>

namespace {

const std::filesystem::path modelsDir =
    std::filesystem::path(BRISSELWAND_FIXTURES_DIR) / "whisper/models";

using Bytes = std::vector<char>;

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields no bytes, which readFixture then
    // reports.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::filesystem::path writeTemp(const Bytes& bytes, const std::string& name) {
    // One file per damage name, so cases in the table do not overwrite each other's files.
    const auto path = std::filesystem::temp_directory_path() / ("loader-" + name + ".bin");
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void putInt(Bytes& bytes, std::size_t offset, std::int32_t value) {
    // Writes the int in the machine's byte order over four bytes at that offset; the offset must
    // leave four bytes inside the vector.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Offset of a tensor's name in the file; its header fields sit just before it.
std::size_t nameOffset(const Bytes& bytes, std::string_view name) {
    const auto found = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    // An absent name is reported as a non-fatal failure, and the end offset is returned.
    EXPECT_NE(found, bytes.end()) << name;
    return static_cast<std::size_t>(found - bytes.begin());
}

// Offset of the index-th 4-byte hyper-parameter after the 4-byte magic: index 0 is at 4, index 10
// at 44.
constexpr std::size_t hparam(int index) {
    return 4 + 4 * static_cast<std::size_t>(index);
}
// End of the mel filter bank in a 128-band file: 4 bytes of magic, eleven 4-byte hyper-parameters,
// 8 more bytes, then 128 × 201 four-byte values, 102968 bytes in all; the vocabulary count starts
// here.
constexpr std::size_t filtersEnd = 4 + 11 * 4 + 8 + 128 * 201 * 4;

// The bytes of a fixture model. A missing or cut fixture fails the test here, before a damage
// writes at offsets the bytes do not have.
void readFixture(const std::filesystem::path& path, Bytes& bytes) {
    bytes = readFile(path);
    // ASSERT returns only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too; the 1000-byte margin covers the deepest fixed-offset damage, which
    // truncates at filtersEnd + 1000.
    ASSERT_GT(bytes.size(), filtersEnd + 1000)
        << "The fixture " << path << " is missing or too short to damage.";
}

// One table row: name becomes the test suffix and temporary file name, apply damages the bytes in
// place, and message must appear in the error's what().
struct Damage {
    std::string name;
    std::function<void(Bytes&)> apply;
    std::string message;
};

class ModelLoaderDamage : public testing::TestWithParam<Damage> {};

TEST(ModelLoader, OpensEveryFixtureModelWithItsShape) {
    struct Expected {
        std::string file;
        int nVocab, nMels, textLayers;
        bool multilingual;
        int languages;
    };
    // The tiny f32 fixture has 80 mel bands and 99 languages; the v3 fixtures, one per tensor
    // type, share 128 bands, 100 languages and three decoder layers.
    for (const Expected& e : {Expected{"m-tiny-f32", 51865, 80, 2, true, 99},
                              Expected{"m-v3-f16", 51866, 128, 3, true, 100},
                              Expected{"m-v3-q4_0", 51866, 128, 3, true, 100},
                              Expected{"m-v3-q5_0", 51866, 128, 3, true, 100},
                              Expected{"m-v3-q8_0", 51866, 128, 3, true, 100}}) {
        const speech::Model model(modelsDir / (e.file + ".bin"));
        EXPECT_EQ(model.hyperParameters().nVocab, e.nVocab) << e.file;
        EXPECT_EQ(model.hyperParameters().nMels, e.nMels) << e.file;
        EXPECT_EQ(model.decoderLayers.size(), static_cast<std::size_t>(e.textLayers)) << e.file;
        EXPECT_EQ(model.vocabulary().languageCount(), e.languages) << e.file;
        EXPECT_EQ(model.vocabulary().text(600), " t600") << e.file;
        // The no-timestamps token exists in the vocabulary but has no text.
        EXPECT_TRUE(model.vocabulary().text(model.vocabulary().noTimestamps()).empty());
    }
}

TEST(ModelLoader, MissingFileIsASystemError) {
    // A file that cannot be opened raises std::system_error, not ModelFormatError.
    EXPECT_THROW(speech::Engine::open(modelsDir / "no-such-model.bin"), std::system_error);
}

TEST(ModelLoader, DamageTableFailsWithAMessageWhenItsFixtureIsMissing) {
    // Expects readFixture's fatal failure with its message, so a missing fixture in the table is
    // reported as missing rather than as a write past the end.
    EXPECT_FATAL_FAILURE(
        {
            Bytes bytes;
            readFixture(modelsDir / "no-such-model.bin", bytes);
        },
        "is missing or too short");
}

TEST_P(ModelLoaderDamage, IsRejectedWithAClearMessage) {
    Bytes bytes;
    ASSERT_NO_FATAL_FAILURE(readFixture(modelsDir / "m-v3-q5_0.bin", bytes));
    GetParam().apply(bytes);
    const auto path = writeTemp(bytes, GetParam().name);
    // Only ModelFormatError is caught; any other exception escapes to gtest and fails the test.
    try {
        speech::Engine::open(path);
        ADD_FAILURE() << "accepted a damaged file";
    } catch (const speech::ModelFormatError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
    std::filesystem::remove(path);
}

void truncate(Bytes& bytes, std::size_t size) {
    bytes.resize(size);
}

// Truncations cut each section in turn: 10 bytes lies inside the hyper-parameters, which end at
// 48, and 5000 inside the filter values, which start at 56. One byte short of the end lies inside
// decoder.ln.bias, the last tensor, so one extra trailing byte is read as the start of another
// tensor header.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelLoaderDamage,
    testing::Values(
        Damage{"Empty", [](Bytes& b) { truncate(b, 0); }, "empty"},
        Damage{"InsideHeader", [](Bytes& b) { truncate(b, 10); }, "hyper-parameters"},
        Damage{"InsideFilters", [](Bytes& b) { truncate(b, 5000); }, "mel filter bank"},
        Damage{"InsideVocabulary", [](Bytes& b) { truncate(b, filtersEnd + 1000); }, "vocabulary"},
        Damage{"InsideTensorHeader",
               [](Bytes& b) { truncate(b, nameOffset(b, "decoder.ln.bias") - 6); },
               "tensor header"},
        Damage{"InsideTensorData", [](Bytes& b) { truncate(b, b.size() - 1); },
               "data of tensor decoder.ln.bias"},
        Damage{"BadMagic", [](Bytes& b) { b[0] = 'x'; }, "magic"},
        Damage{"UnknownVocabularySize", [](Bytes& b) { putInt(b, hparam(0), 1000); },
               "vocabulary size"},
        Damage{"HugeLayerCount", [](Bytes& b) { putInt(b, hparam(4), 1 << 30); }, "layer count"},
        Damage{"HeadsNotDividingState", [](Bytes& b) { putInt(b, hparam(3), 3); }, "head count"},
        Damage{"UnknownMelCount", [](Bytes& b) { putInt(b, hparam(9), 81); }, "mel band"},
        Damage{"UnknownFileType", [](Bytes& b) { putInt(b, hparam(10), 2004); }, "file type"},
        Damage{"NegativeVocabularyCount", [](Bytes& b) { putInt(b, filtersEnd, -5); },
               "vocabulary holds"},
        Damage{"HugeVocabularyCount", [](Bytes& b) { putInt(b, filtersEnd, 1 << 30); },
               "vocabulary holds"},
        Damage{"HugeTokenLength", [](Bytes& b) { putInt(b, filtersEnd + 4, 1 << 30); },
               "vocabulary"},
        Damage{"HugeDimension",
               [](Bytes& b) { putInt(b, nameOffset(b, "encoder.ln_post.weight") - 4, 1 << 30); },
               "dimension"},
        Damage{"WrongTensorShape",
               [](Bytes& b) {
                   // For this one-dimensional tensor, the header holds the dimension count at name
                   // − 16, the type at name − 8 and the single dimension at name − 4.
                   const std::size_t name = nameOffset(b, "encoder.ln_post.weight");
                   // Two rows of 32 instead of 64 values: same bytes, wrong shape.
                   putInt(b, name - 16, 2);
                   // Four zero bytes inserted at the name make room for a second dimension; the
                   // name itself moves to name + 4 unchanged.
                   b.insert(b.begin() + static_cast<std::ptrdiff_t>(name), 4, '\0');
                   // The former dimension slot now holds 32 and the new one 2: 32 × 2 = 64 values
                   // keep the data size while the shape differs.
                   putInt(b, name - 4, 32);
                   putInt(b, name, 2);
               },
               "encoder.ln_post.weight is 32 x 2, expected 64"},
        Damage{"WrongTensorSize",
               [](Bytes& b) { putInt(b, nameOffset(b, "decoder.ln.bias") - 4, 65); },
               "file ends inside the data of tensor decoder.ln.bias"},
        Damage{"MissingTensor", [](Bytes& b) { b[nameOffset(b, "decoder.ln.weight") + 16] = 'x'; },
               "decoder.ln.weight is missing"},
        Damage{"UnknownTensorType",
               [](Bytes& b) { putInt(b, nameOffset(b, "encoder.ln_post.weight") - 8, 5); },
               "unknown type 5"},
        Damage{"BlocksNotFillingRow",
               [](Bytes& b) {
                   // For this two-dimensional tensor, name − 8 holds the first dimension, so each
                   // row becomes 30 values long.
                   putInt(b, nameOffset(b, "encoder.blocks.0.attn.query.weight") - 8, 30);
               },
               "whole q5_0 blocks"},
        Damage{"TrailingGarbage", [](Bytes& b) { b.push_back('\1'); }, "tensor header"}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

} // namespace
