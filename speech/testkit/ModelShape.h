#pragma once

// The hyper-parameters of a Whisper model, as the file header stores them, and the named shapes
// of the published models.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace speech::testkit {

struct ModelShape {
    int nVocab = 51865;
    int nAudioCtx = 1500;
    int nAudioState = 384;
    int nAudioHead = 6;
    int nAudioLayer = 4;
    int nTextCtx = 448;
    int nTextState = 384;
    int nTextHead = 6;
    int nTextLayer = 4;
    int nMels = 80;

    // The shape of a published model ("tiny", "small.en", "large-v3-turbo", ...).
    static std::optional<ModelShape> preset(std::string_view name);
    static std::vector<std::string> presetNames();

    // A shape small enough for fast tests: two layers of 64 channels, a full vocabulary.
    static ModelShape compact();

    bool multilingual() const { return nVocab >= 51865; }

    // Throws std::invalid_argument when a field is out of range or the dimensions disagree.
    void validate() const;

    bool operator==(const ModelShape&) const = default;
};

} // namespace speech::testkit
