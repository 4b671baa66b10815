// brisselwand-whisper-gen: writes a generated Whisper model file (see --help).

#include "speech/testkit/ModelGenerator.h"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace speech::testkit;

// The help text. The %PRESETS% marker stands where usageText() puts the list of preset names.
constexpr std::string_view usage = R"(usage: brisselwand-whisper-gen [options] --out FILE

Writes a Whisper model in the ggml format with deterministic random weights.

  --out FILE           the model file to write (replaced only once complete)
  --preset NAME        the shape of a published model (default: a compact test shape):
                       %PRESETS%
  --type TYPE          the matrices' type: f32, f16 (default), q4_0, q4_1, q5_0, q5_1, q8_0
  --seed N             the seed of the random weights (default 1)
  --phrase TEXT        the decoder spells TEXT whatever the audio: greedy decoding with the
                       task prompt gives exactly TEXT, and language identification gives "en"
  --vocab N            vocabulary size: 51864 (English-only), 51865 or 51866
  --mels N             mel bins: 80 or 128
  --state N            audio and text state (model width)
  --heads N            attention heads of the encoder and the decoder
  --encoder-layers N   encoder blocks
  --decoder-layers N   decoder blocks
  --audio-ctx N        encoder positions (1500 for 30 s windows)
  --text-ctx N         decoder positions (448)

Example: brisselwand-whisper-gen --preset tiny --type q5_0 --seed 1 --out tiny.bin \
             --phrase "hello world"
)";

// Joins the preset names with ", ", for example "tiny" and "base" give "tiny, base". It then swaps
// them in for the marker; the 9 is the length of "%PRESETS%".
std::string usageText() {
    std::string names;
    for (const auto& name : ModelShape::presetNames()) {
        names += (names.empty() ? "" : ", ") + name;
    }
    std::string text(usage);
    text.replace(text.find("%PRESETS%"), 9, names);
    return text;
}

// from_chars must use up the whole text. "12x" stops at 'x' and is refused, and so are an empty
// text and a value too large for Number. The error is an invalid_argument, so main() adds its "Try
// --help." hint.
template <typename Number> Number parseNumber(std::string_view option, std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(std::string(option) + " needs a number, not \"" +
                                    std::string(text) + "\"");
    }
    return value;
}

struct CommandLine {
    GeneratorOptions options;
    std::string out;
};

// Reads options and values in pairs. Anything not set keeps the default GeneratorOptions, or the
// chosen preset's shape.
CommandLine parse(const std::vector<std::string_view>& args) {
    CommandLine line;
    std::map<std::string_view, int ModelShape::*> dimensions{
        {"--vocab", &ModelShape::nVocab},
        {"--mels", &ModelShape::nMels},
        {"--audio-ctx", &ModelShape::nAudioCtx},
        {"--text-ctx", &ModelShape::nTextCtx},
        {"--encoder-layers", &ModelShape::nAudioLayer},
        {"--decoder-layers", &ModelShape::nTextLayer},
    };
    // The preset comes first, whatever the order given, so that dimensions can refine it.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        // Steps one argument at a time, so "--preset" is found wherever it stands. A later
        // "--preset" overrides an earlier one.
        if (args[i] == "--preset") {
            const auto shape = ModelShape::preset(args[i + 1]);
            if (!shape) {
                throw std::invalid_argument("unknown preset \"" + std::string(args[i + 1]) + "\"");
            }
            line.options.shape = *shape;
        }
    }
    auto& shape = line.options.shape;
    // Steps by two, so every option must be followed by its value. Later options override earlier
    // ones. "--state 512 --preset tiny" still gives width 512, because the preset was applied in
    // the first pass.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const auto option = args[i];
        // Help exits at once with success, even when --out is missing. Any error in the options
        // before it is still thrown first.
        if (option == "--help" || option == "-h") {
            std::cout << usageText();
            std::exit(EXIT_SUCCESS);
        }
        // An option in the last position has no value to read.
        if (i + 1 >= args.size()) {
            throw std::invalid_argument(std::string(option) + " needs a value");
        }
        const auto value = args[i + 1];
        if (option == "--out") {
            line.out = value;
        } else if (option == "--preset") {
            // Already applied in the first pass; the i += 2 step skips its value.
            continue;
        } else if (option == "--type") {
            const auto type = tensorTypeFromName(value);
            if (!type) {
                throw std::invalid_argument("unknown type \"" + std::string(value) + "\"");
            }
            line.options.type = *type;
        } else if (option == "--seed") {
            line.options.seed = parseNumber<std::uint64_t>(option, value);
        } else if (option == "--phrase") {
            line.options.phrase = std::string(value);
        } else if (option == "--state") {
            // One width for both sides: the audio and text state are always set equal here.
            shape.nAudioState = shape.nTextState = parseNumber<int>(option, value);
        } else if (option == "--heads") {
            // The encoder and decoder head counts are also always set equal.
            shape.nAudioHead = shape.nTextHead = parseNumber<int>(option, value);
        } else if (const auto field = dimensions.find(option); field != dimensions.end()) {
            // The map's member pointer picks which ModelShape field the number goes to.
            shape.*(field->second) = parseNumber<int>(option, value);
        } else {
            throw std::invalid_argument("unknown option " + std::string(option));
        }
    }
    // Checked only after every option is read, so --help works without --out.
    if (line.out.empty()) {
        throw std::invalid_argument("--out FILE is required");
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // argv + 1 skips the program name. The views point into argv, which outlives parse().
        const auto line = parse(std::vector<std::string_view>(argv + 1, argv + argc));
        generateModel(line.options, line.out);
        return EXIT_SUCCESS;
    } catch (const std::invalid_argument& error) {
        // Only errors in the command line get the hint to try --help.
        std::cerr << "brisselwand-whisper-gen: " << error.what() << "\n"
                  << "Try --help.\n";
    } catch (const std::exception& error) {
        // Other failures, such as those thrown while writing the model, print only their message.
        // Both error paths return EXIT_FAILURE.
        std::cerr << "brisselwand-whisper-gen: " << error.what() << "\n";
    }
    return EXIT_FAILURE;
}
