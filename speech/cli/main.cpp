// brisselwand-whisper: the speech engine on the command line, for checks and measurements.

#include "speech/WavFile.h"
#include "speech/WhisperEngine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Marks errors in the command line, as opposed to failures while running a command; main reports
// both the same way.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Arguments {
public:
    Arguments(int argc, char** argv) {
        if (argc < 2)
            throw UsageError("no command given (transcribe, detect, logits or mel)");
        command_ = argv[1];
        // Everything after the command must come as --name value pairs. A name given twice keeps
        // its last value.
        for (int i = 2; i < argc; i += 2) {
            const std::string name = argv[i];
            if (name.rfind("--", 0) != 0 || i + 1 >= argc)
                throw UsageError("expected --option value, got \"" + name + "\"");
            values_[name.substr(2)] = argv[i + 1];
        }
    }

    const std::string& command() const { return command_; }

    std::string required(const std::string& name) const {
        const auto found = values_.find(name);
        if (found == values_.end())
            throw UsageError("--" + name + " is required");
        return found->second;
    }

    std::optional<std::string> optional(const std::string& name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? std::nullopt : std::optional(found->second);
    }

    int integer(const std::string& name, int fallback) const {
        const auto text = optional(name);
        return text ? parseInt(*text, "--" + name) : fallback;
    }

    static int parseInt(const std::string& text, const std::string& what) {
        int value = 0;
        // from_chars must consume the whole text, so "12a", " 12" and "+12" are refused, and a
        // value outside int's range fails with result_out_of_range.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            throw UsageError(what + " expects a number, got \"" + text + "\"");
        return value;
    }

private:
    std::string command_;
    std::map<std::string, std::string> values_;
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Session {
    std::unique_ptr<speech::WhisperEngine> engine;
    std::vector<float> samples;
    double loadSeconds = 0.0;
};

// The model load is timed alone, so loadSeconds leaves out the time spent reading the WAV file.
Session open(const Arguments& args) {
    const auto start = Clock::now();
    Session session;
    session.engine = std::make_unique<speech::WhisperEngine>(
        args.required("model"), speech::EngineOptions{args.integer("threads", 0)});
    session.loadSeconds = secondsSince(start);
    session.samples = speech::readWav16kMono(args.required("audio"));
    return session;
}

int transcribe(const Arguments& args) {
    Session session = open(args);
    speech::DecodeOptions options;
    options.language = args.optional("language");
    const auto start = Clock::now();
    std::string text;
    // Joins the results' texts with single spaces; the timings go to stderr, so stdout holds only
    // the transcript.
    for (const auto& result : session.engine->transcribe(session.samples, options))
        text += (text.empty() ? "" : " ") + result.text;
    const double total = secondsSince(start);
    std::cout << text << '\n';
    const speech::StageTimings& t = session.engine->timings();
    std::fprintf(stderr,
                 "load %.3f s, mel %.3f s, encode %.3f s, decode %.3f s (%lld tokens, %.1f ms per "
                 "token), total %.3f s for %.2f s of audio\n",
                 session.loadSeconds, t.mel, t.encode, t.decode,
                 static_cast<long long>(t.decodedTokens),
                 t.decodedTokens ? 1000.0 * t.decode / static_cast<double>(t.decodedTokens) : 0.0,
                 total, static_cast<double>(session.samples.size()) / 16000.0);
    return 0;
}

int detect(const Arguments& args) {
    Session session = open(args);
    for (const auto& language : session.engine->detectLanguage(session.samples))
        std::printf("%s %.6f\n", language.code.c_str(), static_cast<double>(language.probability));
    return 0;
}

std::vector<int> parseTokens(const std::string& list) {
    std::vector<int> tokens;
    std::size_t start = 0;
    // Each comma ends a field, so an empty list or a trailing comma yields an empty field, which
    // parseInt refuses; "1,2" gives {1, 2}.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        tokens.push_back(Arguments::parseInt(list.substr(start, comma - start), "--tokens"));
        start = comma + 1;
    }
    return tokens;
}

int logits(const Arguments& args) {
    // The token list and --top are checked before open, so bad arguments fail without loading the
    // model.
    const std::vector<int> tokens = parseTokens(args.required("tokens"));
    const int top = args.integer("top", 10);
    if (top < 1)
        throw UsageError("--top must be at least 1");
    Session session = open(args);
    const speech::Vocabulary& vocabulary = session.engine->model().vocabulary();
    // The prompt is the run of special tokens the list starts with; report from its last one.
    const auto prompt = static_cast<std::size_t>(
        std::find_if(tokens.begin(), tokens.end(),
                     [&](int token) { return !vocabulary.isSpecial(token); }) -
        tokens.begin());
    session.engine->encodeWindow(session.engine->logMel(session.samples), 0);
    // Starting at prompt - 1 makes the first reported row the prediction after the last prompt
    // token. For [special, special, special, 123, 456], prompt is 3 and the rows come after tokens
    // 2, 3 and 4. With no leading special token, every row is reported.
    const auto positions = session.engine->forcedLogits(tokens, prompt > 0 ? prompt - 1 : 0);

    std::string json = "{\"positions\": [";
    char number[64];
    for (std::size_t p = 0; p < positions.size(); ++p) {
        const std::vector<float>& row = positions[p];
        std::vector<int> order(row.size());
        std::iota(order.begin(), order.end(), 0);
        const auto k = std::min<std::size_t>(static_cast<std::size_t>(top), order.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k),
                          order.end(), [&](int a, int b) {
                              const float x = row[static_cast<std::size_t>(a)];
                              const float y = row[static_cast<std::size_t>(b)];
                              // Equal logits are ordered by lower id, so the top list is
                              // deterministic from run to run.
                              return x > y || (x == y && a < b);
                          });
        // After the partial sort, order[0] holds the row's largest logit, which is the shift that
        // keeps the double exponentials finite.
        const float maximum = row[static_cast<std::size_t>(order[0])];
        double sum = 0.0;
        for (const float logit : row)
            sum += std::exp(static_cast<double>(logit) - maximum);
        json += p ? ", {\"top\": [" : "{\"top\": [";
        for (std::size_t i = 0; i < k; ++i) {
            // Each entry is an [id, logit] pair, and %.9g prints enough digits to round-trip a
            // float.
            std::snprintf(number, sizeof number, "%s[%d, %.9g]", i ? ", " : "", order[i],
                          static_cast<double>(row[static_cast<std::size_t>(order[i])]));
            json += number;
        }
        std::snprintf(number, sizeof number, "], \"logsumexp\": %.9g}", maximum + std::log(sum));
        json += number;
    }
    std::cout << json << "]}\n";
    return 0;
}

int mel(const Arguments& args) {
    const std::string out = args.required("out");
    Session session = open(args);
    // Writes the first window's values as raw floats in native byte order, with no header.
    const std::vector<float> window = session.engine->logMel(session.samples).window(0);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(window.data()),
               static_cast<std::streamsize>(window.size() * sizeof(float)));
    file.close();
    // Checked after close, so a failure from either the write or the close is reported.
    if (!file)
        throw std::runtime_error("cannot write " + out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Arguments args(argc, argv);
        if (args.command() == "transcribe")
            return transcribe(args);
        if (args.command() == "detect")
            return detect(args);
        if (args.command() == "logits")
            return logits(args);
        if (args.command() == "mel")
            return mel(args);
        // Every path that does not dispatch throws, so the catch below sees unknown commands too.
        throw UsageError("unknown command \"" + args.command() +
                         "\" (transcribe, detect, logits or mel)");
    } catch (const std::exception& error) {
        std::cerr << "brisselwand-whisper: " << error.what() << '\n';
    }
    // Reached only after an exception has been reported; each successful command returns 0 from
    // inside the try.
    return 1;
}
