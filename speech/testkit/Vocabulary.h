#pragma once

// The vocabulary of a generated model: the 256 single bytes, then whole pieces of the phrase the
// model is to spell, then filler strings. Ids from the stored count up are the special tokens.

#include <string>
#include <string_view>
#include <vector>

namespace speech::testkit {

struct SpecialTokens {
    int endOfText = 0;
    int startOfTranscript = 0;
    int translate = 0;
    int transcribe = 0;
    int startOfLm = 0;
    int previous = 0;
    int noSpeech = 0;
    int noTimestamps = 0;
    int timestampBegin = 0;

    // The language token for Whisper's language index (English is 0).
    int language(int index) const { return startOfTranscript + 1 + index; }

    static SpecialTokens forVocabularySize(int nVocab);
};

class Vocabulary {
public:
    Vocabulary(int nVocab, std::string_view phrase);

    // The stored token strings, ids 0 .. endOfText - 1.
    const std::vector<std::string>& entries() const { return entries_; }
    // The phrase as token ids: their strings joined give the phrase back byte for byte.
    const std::vector<int>& phraseTokens() const { return phraseTokens_; }
    const SpecialTokens& special() const { return special_; }

private:
    SpecialTokens special_;
    std::vector<std::string> entries_;
    std::vector<int> phraseTokens_;
};

} // namespace speech::testkit
