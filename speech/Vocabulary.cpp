/*
 * Derives the special-token ids from the vocabulary size alone, and maps language codes to the
 * language tokens that follow start-of-transcript. The engine uses it to build the task prompt
 * that opens each window's decoding and to turn sampled ids back into bytes. Only ids below eot
 * have text; every special id sits in one contiguous range above it.
 */
#include "speech/Vocabulary.h"

#include "speech/Whisper.h"

#include <algorithm>
#include <array>

namespace speech {

namespace {

// The order in which Whisper's language tokens follow the start-of-transcript token.
constexpr std::array<std::string_view, 100> languageCodes = {
    "en", "zh", "de", "es",  "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl", "ar", "sv",
    "it", "id", "hi", "fi",  "vi", "he", "uk", "el", "ms", "cs", "ro", "da", "hu", "ta", "no",
    "th", "ur", "hr", "bg",  "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv", "bn", "sr",
    "az", "sl", "kn", "et",  "mk", "br", "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",
    "gl", "mr", "pa", "si",  "km", "sn", "yo", "so", "af", "oc", "ka", "be", "tg", "sd", "gu",
    "am", "yi", "lo", "uz",  "fo", "ht", "ps", "tk", "nn", "mt", "sa", "lb", "my", "bo", "tl",
    "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue"};

// The English-only vocabulary has 51864 ids; the multilingual ones 51865 (99 languages) and
// 51866 (100). The special tokens close the vocabulary: translate is followed by five more
// special tokens and the 1501 timestamps.
constexpr int tokensAfterTranslate = 1 + 5 + 1501;

} // namespace

std::span<const std::string_view> sharedLanguageCodes() {
    // Only the last code, "yue", needs the larger vocabulary.
    return std::span(languageCodes).first(languageCodes.size() - 1);
}

// For nVocab 51865: eot is 50257, translate is 51865 - 1507 = 50358, and the timestamps begin at
// 50364.
Vocabulary::Vocabulary(int nVocab, std::vector<std::string_view> tokens)
    : nVocab_(nVocab)
    , multilingual_(nVocab >= 51865)
    , eot_(multilingual_ ? 50257 : 50256)
    , translate_(nVocab - tokensAfterTranslate)
    , tokens_(std::move(tokens)) {}

// The count is the gap between sot and translate. For nVocab 51865 that is 50358 - 50258 - 1 = 99,
// and for 51866 it is 100, which admits "yue".
int Vocabulary::languageCount() const {
    return multilingual_ ? translate_ - startOfTranscript() - 1 : 0;
}

std::string_view Vocabulary::languageCode(int index) const {
    return languageCodes.at(static_cast<std::size_t>(index));
}

std::optional<int> Vocabulary::languageIndex(std::string_view code) const {
    const auto* found = std::find(languageCodes.begin(), languageCodes.end(), code);
    const auto index = static_cast<int>(found - languageCodes.begin());
    // The bound of at least 1 lets an English-only model, which has no language slots, still
    // accept "en" as index 0. Any other code is rejected for it.
    if (found == languageCodes.end() || index >= std::max(languageCount(), 1))
        return std::nullopt;
    return index;
}

std::vector<int> Vocabulary::taskPrompt(std::optional<int> languageIndex) const {
    // English-only models have no language or task tokens, so the language index is ignored here.
    if (!multilingual_)
        return {startOfTranscript(), noTimestamps()};
    // A missing index falls back to language 0, which is "en".
    return {startOfTranscript(), languageToken(languageIndex.value_or(0)), transcribe(),
            noTimestamps()};
}

std::string_view Vocabulary::text(int token) const {
    // Ids at or above eot, and ids past the stored entries, give an empty view rather than
    // failing.
    if (token < 0 || isSpecial(token) || static_cast<std::size_t>(token) >= tokens_.size())
        return {};
    return tokens_[static_cast<std::size_t>(token)];
}

// Special tokens add nothing, so the result holds only text bytes.
std::string Vocabulary::text(std::span<const int> tokens) const {
    std::string joined;
    for (const int token : tokens)
        joined += text(token);
    return joined;
}

} // namespace speech
