/*
 * Builds the vocabulary a generated model stores: the special token ids for a given vocabulary
 * size, and ordinary entries up to eot with the phrase's words among them. The constructor splits
 * the phrase into pieces and gives each distinct multi-byte piece its own id after the 256 byte
 * tokens. It also records the token sequence the phrase encodes to, then pads with filler entries.
 */
#include "speech/testkit/Vocabulary.h"

#include <map>

namespace speech::testkit {
namespace {

constexpr int byteTokens = 256;
constexpr int multilingualVocabulary = 51865;
constexpr int timestampTokens = 1501; // 0.00 s to 30.00 s in steps of 20 ms

// A word with the space before it ("hello", " world,"); a lone space stays a piece of its own.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + 1;
        // For "hi  there" the pieces are "hi", then the first space alone because a space follows
        // it, then " there".
        if (text[start] != ' ' || (end < text.size() && text[end] != ' ')) {
            while (end < text.size() && text[end] != ' ') {
                ++end;
            }
        }
        result.push_back(text.substr(start, end - start));
        start = end;
    }
    return result;
}

} // namespace

SpecialTokens SpecialTokens::forVocabularySize(int nVocab) {
    const bool multilingual = nVocab >= multilingualVocabulary;
    SpecialTokens tokens;
    tokens.endOfText = multilingual ? 50257 : 50256;
    tokens.startOfTranscript = tokens.endOfText + 1;
    // Timestamps take the last 1501 ids, and the other specials sit just below them. For 51865,
    // timestampBegin is 50364, noTimestamps 50363, transcribe 50359 and translate 50358.
    tokens.timestampBegin = nVocab - timestampTokens;
    tokens.noTimestamps = tokens.timestampBegin - 1;
    tokens.noSpeech = tokens.timestampBegin - 2;
    tokens.previous = tokens.timestampBegin - 3;
    tokens.startOfLm = tokens.timestampBegin - 4;
    tokens.transcribe = tokens.timestampBegin - 5;
    tokens.translate = tokens.timestampBegin - 6;
    return tokens;
}

Vocabulary::Vocabulary(int nVocab, std::string_view phrase)
    : special_(SpecialTokens::forVocabularySize(nVocab)) {
    entries_.reserve(static_cast<std::size_t>(special_.endOfText));
    for (int byte = 0; byte < byteTokens; ++byte) {
        entries_.emplace_back(1, static_cast<char>(byte));
    }
    std::map<std::string_view, int> ids;
    for (const auto piece : pieces(phrase)) {
        // A one-byte piece is its byte's own token, since entry b is that byte: a lone space is
        // 32.
        if (piece.size() == 1) {
            phraseTokens_.push_back(static_cast<unsigned char>(piece.front()));
            continue;
        }
        // A repeated piece keeps the id of its first appearance; the map's keys are views into
        // phrase, which outlives the loop.
        const auto [it, added] = ids.try_emplace(piece, static_cast<int>(entries_.size()));
        if (added) {
            entries_.emplace_back(piece);
        }
        phraseTokens_.push_back(it->second);
    }
    // A multilingual vocabulary keeps the English end-of-text slot below its own eot, empty.
    const int fillers = special_.endOfText - (nVocab >= multilingualVocabulary ? 1 : 0);
    while (static_cast<int>(entries_.size()) < fillers) {
        // Each filler is named by its own index, so fillers differ from one another.
        entries_.push_back(" t" + std::to_string(entries_.size()));
    }
    // Entries stop at eot, and special tokens have no entry. For a multilingual vocabulary this
    // appends the one empty slot at 50256; for English-only the size already matches.
    entries_.resize(static_cast<std::size_t>(special_.endOfText));
}

} // namespace speech::testkit
