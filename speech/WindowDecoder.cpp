/*
 * Decodes one window's text from the decoder's logits. decode resets the decoder, feeds the
 * prompt, takes the no-speech probability from the first logits, then picks one token per step
 * with choose (greedy or top-k sampling) until end-of-text or a length limit. It also gathers the
 * log probabilities and the compression ratio. decodeWithFallback repeats decode at rising
 * temperatures and judges each result. The decoder and the vocabulary are shared references, so
 * every decode call overwrites the decoder's cache.
 */
#include "speech/WindowDecoder.h"

#include "speech/Kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <zlib.h>

namespace speech {

namespace {

constexpr float suppressed = -std::numeric_limits<float>::infinity();

// The largest of the values. Once or twice per token over the whole vocabulary, so in eight
// independent lanes that become vector maxima, where a single running maximum would compare
// one value at a time.
float largest(const std::vector<float>& values) {
    // The loop covers whole groups of eight, and the tail loop takes the rest; for 203 values that
    // is 25 groups and 3 leftovers.
    constexpr std::size_t lanes = 8;
    float lane[lanes];
    std::fill(lane, lane + lanes, suppressed);
    std::size_t i = 0;
    for (; i + lanes <= values.size(); i += lanes)
        for (std::size_t l = 0; l < lanes; ++l)
            lane[l] = std::max(lane[l], values[i + l]);
    float top = *std::max_element(lane, lane + lanes);
    for (; i < values.size(); ++i)
        top = std::max(top, values[i]);
    return top;
}

// log sum exp(values), suppressed values adding nothing; in vector arithmetic, in `scratch`.
double logSumExp(const std::vector<float>& values, std::vector<float>& scratch) {
    // Shifting by the maximum keeps every exponent at or below zero, so the sum cannot overflow;
    // the maximum is added back after the log.
    const float maximum = largest(values);
    scratch = values;
    const float sum = kernels::bestKernels().exponentiate(
        scratch.data(), static_cast<std::int64_t>(scratch.size()), maximum);
    return maximum + std::log(static_cast<double>(sum));
}

} // namespace

double compressionRatio(const std::string& text) {
    // Empty text gives 0 rather than dividing by the size of an empty compression; a failed
    // compress2 gives 0 as well.
    if (text.empty())
        return 0.0;
    // compress2 overwrites size with the real compressed length, so the ratio divides by bytes
    // used, not by the bound; 100 bytes compressing to 40 give 2.5.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> compressed(size);
    if (compress2(compressed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0.0;
    return static_cast<double>(text.size()) / static_cast<double>(size);
}

WindowDecoder::WindowDecoder(const Vocabulary& vocabulary, Decoder& decoder)
    : vocabulary_(vocabulary)
    , decoder_(decoder) {
    // Takes the first id below end-of-text whose text is a single space; if there is none, blank_
    // stays empty and step 0 suppresses only end-of-text.
    for (int token = 0; token < vocabulary.endOfText(); ++token)
        if (vocabulary.text(token) == " ") {
            blank_ = token;
            break;
        }
}

int WindowDecoder::choose(const std::vector<float>& logits, float temperature, int topK,
                          std::mt19937_64& random) const {
    if (temperature <= 0.0f || topK <= 1) { // greedy; ties go to the lowest id
        const auto top = std::find(logits.begin(), logits.end(), largest(logits));
        return top == logits.end() ? 0 : static_cast<int>(top - logits.begin()); // 0: all NaN
    }
    // Sorts only the k best ids by descending logit, leaving the rest of order unsorted.
    std::vector<int> order(logits.size());
    std::iota(order.begin(), order.end(), 0);
    const auto k = std::min<std::size_t>(static_cast<std::size_t>(topK), order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](int a, int b) {
                          return logits[static_cast<std::size_t>(a)] >
                                 logits[static_cast<std::size_t>(b)];
                      });
    std::vector<double> weights(k);
    const double top = logits[static_cast<std::size_t>(order[0])];
    for (std::size_t i = 0; i < k; ++i) {
        const float logit = logits[static_cast<std::size_t>(order[i])];
        // Weights are exp of the gap to the best logit over the temperature, and
        // discrete_distribution normalises them; at temperature 0.5, logits 2 and 1 give weights 1
        // and about 0.135. Suppressed entries get weight 0, so they are never drawn.
        weights[i] = logit == suppressed ? 0.0 : std::exp((logit - top) / temperature);
    }
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    return order[pick(random)];
}

WindowDecoding WindowDecoder::decode(std::span<const int> prompt, float temperature,
                                     const DecodeOptions& options, std::mt19937_64& random) {
    WindowDecoding result;
    result.temperature = temperature;
    decoder_.reset();
    const std::vector<float>* logits = &decoder_.feed(prompt);
    std::vector<float> scratch;
    {
        // noSpeechProb is the softmax probability of the no-speech token over the raw logits after
        // the prompt, before any suppression.
        const double total = logSumExp(*logits, scratch);
        result.noSpeechProb =
            std::exp((*logits)[static_cast<std::size_t>(vocabulary_.noSpeech())] - total);
    }
    const int eot = vocabulary_.endOfText();
    const std::int64_t room = decoder_.capacity() - decoder_.position();
    // The last sampled token is never fed (see the break below), so one more token than the cache
    // has room for can be sampled.
    const std::int64_t limit = std::min<std::int64_t>(options.sampleLength, room + 1);
    double sumLogProb = 0.0;
    std::vector<float> adjusted;
    for (std::int64_t step = 0; step < limit; ++step) {
        adjusted = *logits;
        // Only text and end-of-text may follow: never special tokens or timestamps.
        std::fill(adjusted.begin() + eot + 1, adjusted.end(), suppressed);
        // On the first step, end-of-text and the lone space are both barred, so the text cannot be
        // empty or start with a bare space.
        if (options.suppressBlank && step == 0) {
            adjusted[static_cast<std::size_t>(eot)] = suppressed;
            if (blank_)
                adjusted[static_cast<std::size_t>(*blank_)] = suppressed;
        }
        const int token = choose(adjusted, temperature, options.topK, random);
        // The log probability comes from the suppressed logits without temperature, so it is
        // renormalised over the allowed tokens only.
        const double logProb =
            adjusted[static_cast<std::size_t>(token)] - logSumExp(adjusted, scratch);
        if (step == 0)
            result.firstLogProb = logProb;
        sumLogProb += logProb;
        if (token == eot) {
            result.endedByEot = true;
            break;
        }
        result.tokens.push_back(token);
        if (step + 1 == limit)
            break;
        // Feeding only the newest token works because the decoder's cache already holds the prompt
        // and every earlier token.
        logits = &decoder_.feed(std::span<const int>(&result.tokens.back(), 1));
    }
    result.text = vocabulary_.text(result.tokens);
    // The denominator counts the text tokens plus one; for three text tokens ended by end-of-text,
    // the four log probabilities are divided by 4.
    result.averageLogProb = sumLogProb / static_cast<double>(result.tokens.size() + 1);
    result.compressionRatio = compressionRatio(result.text);
    return result;
}

std::optional<WindowDecoding> WindowDecoder::decodeWithFallback(std::span<const int> prompt,
                                                                const DecodeOptions& options,
                                                                std::mt19937_64& random) {
    const auto silent = [&](const WindowDecoding& d) {
        return d.noSpeechProb > options.noSpeechThreshold &&
               d.averageLogProb < options.logProbThreshold;
    };
    WindowDecoding result;
    // Makes temperatureFallbackCount + 1 attempts; a negative count still gives one. With
    // temperature 0 and increment 0.2, the attempts run at 0, 0.2, 0.4 and so on.
    for (int attempt = 0; attempt <= std::max(options.temperatureFallbackCount, 0); ++attempt) {
        const float temperature =
            options.temperature + static_cast<float>(attempt) * options.temperatureIncrement;
        result = decode(prompt, temperature, options, random);
        const bool doubtful = result.compressionRatio > options.compressionRatioThreshold ||
                              result.averageLogProb < options.logProbThreshold ||
                              result.firstLogProb < options.firstTokenLogProbThreshold;
        // A silent result stops the retries at once, since a hotter attempt would not turn silence
        // into speech.
        if (!doubtful || silent(result))
            break;
    }
    // Only the last attempt is judged here. If every attempt was doubtful, the last one is still
    // returned unless it is silent.
    if (silent(result))
        return std::nullopt;
    return result;
}

} // namespace speech
