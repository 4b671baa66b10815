#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

// Token texts and the special tokens, whose ids follow from the vocabulary size.
class Vocabulary {
public:
    // tokens: the stored token bytes (ids 0 .. tokens.size()-1); nVocab: all ids.
    Vocabulary(int nVocab, std::vector<std::string_view> tokens);

    int size() const { return nVocab_; }
    bool multilingual() const { return multilingual_; }

    int endOfText() const { return eot_; }
    int startOfTranscript() const { return eot_ + 1; }
    int translate() const { return translate_; }
    int transcribe() const { return translate_ + 1; }
    int startOfLm() const { return translate_ + 2; }
    int previous() const { return translate_ + 3; }
    int noSpeech() const { return translate_ + 4; }
    int noTimestamps() const { return translate_ + 5; }
    int timestampBegin() const { return translate_ + 6; }

    // Languages the model can name: the slots between sot and translate (none for English-only
    // models).
    int languageCount() const;
    std::string_view languageCode(int index) const;
    std::optional<int> languageIndex(std::string_view code) const;
    int languageToken(int index) const { return startOfTranscript() + 1 + index; }

    // sot, language, transcribe, notimestamps (English-only: sot, notimestamps).
    std::vector<int> taskPrompt(std::optional<int> languageIndex) const;

    bool isSpecial(int token) const { return token >= eot_; }
    // The bytes a text token stands for; empty for special and unknown ids.
    std::string_view text(int token) const;
    std::string text(std::span<const int> tokens) const;

private:
    int nVocab_;
    bool multilingual_;
    int eot_;
    int translate_;
    std::vector<std::string_view> tokens_;
};

} // namespace speech
