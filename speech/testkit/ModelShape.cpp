/*
 * Holds the published Whisper shapes in a constant table and checks any shape against the limits
 * the generator supports. dims builds a shape whose text side mirrors the audio side and leaves
 * both contexts at their defaults of 1500 and 448. preset and presetNames search and list that
 * table, and validate throws on the first rule a shape breaks.
 */
#include "speech/testkit/ModelShape.h"

#include <array>
#include <stdexcept>

namespace speech::testkit {
namespace {

struct NamedShape {
    std::string_view name;
    ModelShape shape;
};

constexpr ModelShape dims(int vocab, int state, int heads, int encoderLayers, int decoderLayers,
                          int mels) {
    ModelShape shape;
    shape.nVocab = vocab;
    shape.nAudioState = state;
    shape.nAudioHead = heads;
    shape.nAudioLayer = encoderLayers;
    shape.nTextState = state;
    shape.nTextHead = heads;
    shape.nTextLayer = decoderLayers;
    shape.nMels = mels;
    return shape;
}

// These are the three vocabulary sizes validate accepts: English-only, multilingual, and the
// larger one of the v3 presets.
constexpr int multilingualVocab = 51865;
constexpr int englishVocab = 51864;
constexpr int v3Vocab = 51866;

// Only large-v3-turbo has fewer decoder than encoder layers, 4 against 32, and only the v3 shapes
// use 128 mel bins.
constexpr std::array presets{
    NamedShape{"tiny", dims(multilingualVocab, 384, 6, 4, 4, 80)},
    NamedShape{"tiny.en", dims(englishVocab, 384, 6, 4, 4, 80)},
    NamedShape{"base", dims(multilingualVocab, 512, 8, 6, 6, 80)},
    NamedShape{"base.en", dims(englishVocab, 512, 8, 6, 6, 80)},
    NamedShape{"small", dims(multilingualVocab, 768, 12, 12, 12, 80)},
    NamedShape{"small.en", dims(englishVocab, 768, 12, 12, 12, 80)},
    NamedShape{"medium", dims(multilingualVocab, 1024, 16, 24, 24, 80)},
    NamedShape{"medium.en", dims(englishVocab, 1024, 16, 24, 24, 80)},
    NamedShape{"large-v3", dims(v3Vocab, 1280, 20, 32, 32, 128)},
    NamedShape{"large-v3-turbo", dims(v3Vocab, 1280, 20, 32, 4, 128)},
};

void require(bool condition, const std::string& what) {
    if (!condition) {
        throw std::invalid_argument("invalid model shape: " + what);
    }
}

} // namespace

// A linear search; an unknown name gives nullopt rather than throwing.
std::optional<ModelShape> ModelShape::preset(std::string_view name) {
    for (const auto& entry : presets) {
        if (entry.name == name) {
            return entry.shape;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ModelShape::presetNames() {
    std::vector<std::string> names;
    for (const auto& entry : presets) {
        names.emplace_back(entry.name);
    }
    return names;
}

ModelShape ModelShape::compact() {
    return dims(multilingualVocab, 64, 2, 2, 2, 80);
}

// Checks run in order and the first failure throws, so a shape with several faults reports only
// the first. Since multilingual() tests nVocab >= 51865, the v3 size counts as multilingual.
void ModelShape::validate() const {
    require(nVocab == englishVocab || nVocab == multilingualVocab || nVocab == v3Vocab,
            "the vocabulary size must be 51864, 51865 or 51866");
    require(nMels == 80 || nMels == 128, "the mel bins must be 80 or 128");
    require(nAudioCtx > 0 && nAudioCtx <= 1500, "the audio context must be 1..1500");
    require(nTextCtx >= 8 && nTextCtx <= 448, "the text context must be 8..448");
    // An even state lets sinusoids split each row into equal sine and cosine halves without
    // leaving a value unwritten.
    require(nAudioState > 0 && nAudioState % 2 == 0, "the audio state must be positive and even");
    require(nTextState == nAudioState, "the text state must equal the audio state");
    require(nAudioHead > 0 && nAudioState % nAudioHead == 0,
            "the audio heads must divide the audio state");
    require(nTextHead > 0 && nTextState % nTextHead == 0,
            "the text heads must divide the text state");
    require(nAudioLayer > 0 && nTextLayer > 0, "there must be at least one layer of each");
}

} // namespace speech::testkit
