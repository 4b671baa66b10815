// speech_bench: the engine's speed and memory on generated models with the shapes of the
// published ones, against the machine's own sgemm throughput and memory bandwidth.
//
//   speech_bench [--models small-f16,large-v3-q5_0,...] [--threads N] [--cache DIR]
//
// Models are generated once into the cache folder (default ~/.cache/brisselwand/bench-models)
// and reused. Their decoders spell a fixed phrase, so the end-to-end figure is a dictation of
// realistic length rather than a window of random tokens with every temperature fallback.

#include "MachineBaseline.h"
#include "PeakMemory.h"
#include "speech/ModelFile.h"
#include "speech/WavFile.h"
#include "speech/WhisperEngine.h"
#include "speech/testkit/ModelGenerator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using speech::testkit::TensorType;
using Clock = std::chrono::steady_clock;

constexpr std::string_view phrase = "hello world, this is a dictation test.";
constexpr int sampleRate = 16000;
constexpr double speechSeconds = 10.0;

// Targets the engine is held to.
constexpr double encoderShareOfSgemm = 0.60;
constexpr double decoderOverBandwidthBound = 1.5;
constexpr double peakOverFileSize = 1.25;

struct BenchModel {
    std::string preset;
    TensorType type;

    std::string name() const {
        return preset + "-" + std::string(speech::testkit::tensorTypeName(type));
    }
};

const std::vector<BenchModel> allModels{
    {"small", TensorType::F16},          {"small", TensorType::Q5_0},
    {"large-v3-turbo", TensorType::F16}, {"large-v3-turbo", TensorType::Q5_0},
    {"large-v3", TensorType::F16},       {"large-v3", TensorType::Q5_0},
};

struct Options {
    std::vector<BenchModel> models = allModels;
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    std::filesystem::path cache;
};

template <typename Work> double seconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::filesystem::path defaultCache() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "brisselwand/bench-models";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".cache/brisselwand/bench-models";
}

Options parse(int argc, char** argv) {
    Options options;
    options.cache = defaultCache();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--threads") {
            options.threads = std::stoi(value);
        } else if (option == "--cache") {
            options.cache = value;
        } else if (option == "--models") {
            options.models.clear();
            std::istringstream names(value);
            for (std::string name; std::getline(names, name, ',');) {
                for (const auto& model : allModels) {
                    if (model.name() == name) {
                        options.models.push_back(model);
                    }
                }
            }
        } else {
            throw std::invalid_argument("unknown option " + std::string(option));
        }
    }
    if (argc % 2 == 0) {
        throw std::invalid_argument(
            "usage: speech_bench [--models small-f16,...] [--threads N] [--cache DIR]");
    }
    return options;
}

std::filesystem::path cachedModel(const BenchModel& model, const std::filesystem::path& cache) {
    const auto file = cache / (model.name() + ".bin");
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(cache);
        std::cout << "generating " << file.string() << " ..." << std::flush;
        const double took = seconds([&] {
            speech::testkit::writePhraseModel(file, phrase, model.type,
                                              *speech::testkit::ModelShape::preset(model.preset));
        });
        std::printf(" %.1f s\n", took);
    }
    return file;
}

// Weight bytes the decoder reads for one token: every decoder matrix but the cross-attention
// keys and values (computed once per window), and the token embedding for the logits.
double decoderBytesPerToken(const speech::ModelFile& file) {
    double bytes = 0.0;
    for (const auto& [name, tensor] : file.tensors()) {
        const bool perWindow = name.find("cross_attn.key") != std::string::npos ||
                               name.find("cross_attn.value") != std::string::npos;
        if (name.starts_with("decoder.") && !perWindow &&
            name.find("positional_embedding") == std::string::npos) {
            bytes += static_cast<double>(tensor.bytes);
        }
    }
    return bytes;
}

// Steps timed one by one from the prompt's end on: a dictation's tokens sit at these positions.
constexpr int timedSteps = 96;
constexpr int promptTokens = 4;

// Cached keys and values (half precision) one step reads besides the weights: the audio's for
// cross-attention, and on average half the timed steps' own for self-attention.
double cacheBytesPerToken(const speech::HyperParameters& h) {
    constexpr double halfBytes = 2.0;
    const double selfRows = promptTokens + timedSteps / 2.0;
    return h.nTextLayer * 2.0 * (h.nAudioCtx + selfRows) * h.nTextState * halfBytes;
}

// Multiply-adds of one 30 s window: both convolutions, then per block the four attention
// projections, the two attention products and the MLP.
double encoderFlops(const speech::HyperParameters& h) {
    const double n = h.nAudioCtx;
    const double d = h.nAudioState;
    const double conv = 2.0 * (2.0 * n) * 3.0 * h.nMels * d + 2.0 * n * 3.0 * d * d;
    const double block =
        2.0 * n * d * d * 4.0 + 2.0 * 2.0 * n * n * d + 2.0 * n * d * 4.0 * d * 2.0;
    return conv + h.nAudioLayer * block;
}

// The median time of one single-token decoder step, measured after a full untimed pass so that
// caches, buffers and pages are warm. Each step attends to all earlier positions, so the range
// covers short and long contexts alike.
double decoderStepSeconds(speech::WhisperEngine& engine) {
    const auto& special = engine.model().vocabulary();
    const std::array<int, promptTokens> prompt{special.startOfTranscript(),
                                               special.languageToken(0), special.transcribe(),
                                               special.noTimestamps()};
    speech::Decoder& decoder = engine.decoder();
    std::vector<double> steps;
    for (int pass = 0; pass < 2; ++pass) {
        steps.clear();
        decoder.reset();
        decoder.feed(prompt);
        for (int text = 0; text < timedSteps; ++text) {
            const int token = 1000 + text;
            steps.push_back(seconds([&] { decoder.feed(std::span(&token, 1)); }));
        }
    }
    std::ranges::nth_element(steps, steps.begin() + timedSteps / 2);
    return steps[timedSteps / 2];
}

struct Figures {
    double fileBytes, load, mel, encoder, decoderPerToken, endToEnd, peakBytes;
    double encoderFlops, decoderBytes, cacheBytes;
    std::string text;
};

Figures measure(const std::filesystem::path& path, int threads, const std::vector<float>& audio) {
    Figures figures{};
    {
        const speech::ModelFile file(path);
        figures.fileBytes = static_cast<double>(file.fileSize());
        figures.encoderFlops = encoderFlops(file.hyperParameters());
        figures.decoderBytes = decoderBytesPerToken(file);
        figures.cacheBytes = cacheBytesPerToken(file.hyperParameters());
    }
    bench::PeakMemory::reset();
    std::unique_ptr<speech::WhisperEngine> engine;
    figures.load = seconds([&] {
        engine = std::make_unique<speech::WhisperEngine>(path, speech::EngineOptions{threads});
    });
    std::optional<speech::LogMel> mel;
    figures.mel = seconds([&] { mel.emplace(engine->logMel(audio)); });
    engine->encodeWindow(*mel, 0); // warm-up: weights paged in, buffers grown
    figures.encoder = seconds([&] { engine->encodeWindow(*mel, 0); });

    figures.decoderPerToken = decoderStepSeconds(*engine);

    speech::DecodeOptions options;
    options.language = "en";
    figures.endToEnd = seconds([&] {
        for (const auto& result : engine->transcribe(audio, options)) {
            figures.text += result.text;
        }
    });
    figures.peakBytes = static_cast<double>(bench::PeakMemory::bytes());
    return figures;
}

constexpr double giga = 1e9;
constexpr double mega = 1024.0 * 1024.0;

void report(const BenchModel& model, const Figures& f, const bench::MachineBaseline& machine) {
    const double encoderShare = f.encoderFlops / f.encoder / machine.sgemmFlops;
    const double decoderBound = f.decoderBytes / machine.copyBandwidth;
    const double decoderRatio = f.decoderPerToken / decoderBound;
    const double peakRatio = f.peakBytes / f.fileBytes;
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("%s  (file %.0f MB)\n", model.name().c_str(), f.fileBytes / mega);
    std::printf("  load                 %8.3f s\n", f.load);
    std::printf("  mel (%.0f s audio)     %8.3f s\n", speechSeconds, f.mel);
    std::printf("  encoder per window   %8.3f s  %6.1f GFLOP/s = %5.1f %% of sgemm "
                "(target >= %.0f %%: %s)\n",
                f.encoder, f.encoderFlops / f.encoder / giga, 100.0 * encoderShare,
                100.0 * encoderShareOfSgemm, verdict(encoderShare >= encoderShareOfSgemm));
    std::printf("  decoder per token    %8.2f ms  (median of %d steps) reads %.0f MB: %.1f GB/s = "
                "%.2f x the "
                "bandwidth bound %.2f ms (target <= %.1f x: %s)\n",
                1e3 * f.decoderPerToken, timedSteps, f.decoderBytes / mega,
                f.decoderBytes / f.decoderPerToken / giga, decoderRatio, 1e3 * decoderBound,
                decoderOverBandwidthBound, verdict(decoderRatio <= decoderOverBandwidthBound));
    const double readRate = (f.decoderBytes + f.cacheBytes) / f.decoderPerToken;
    std::printf("                       with the cached keys and values (%.0f MB): %.1f GB/s = "
                "%.0f %% of the read bandwidth\n",
                f.cacheBytes / mega, readRate / giga, 100.0 * readRate / machine.readBandwidth);
    std::printf("  end to end (%.0f s)    %8.3f s  \"%s\"\n", speechSeconds, f.endToEnd,
                f.text.c_str());
    std::printf("  peak memory          %8.0f MB = %.2f x the file (target <= %.2f x: %s)\n",
                f.peakBytes / mega, peakRatio, peakOverFileSize,
                verdict(peakRatio <= peakOverFileSize));
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto options = parse(argc, argv);
        auto audio = speech::readWav16kMono(std::filesystem::path(BRISSELWAND_FIXTURES_DIR) /
                                            "whisper/audio/a-long.wav");
        audio.resize(static_cast<std::size_t>(speechSeconds * sampleRate));

        std::vector<std::filesystem::path> files;
        for (const auto& model : options.models) {
            files.push_back(cachedModel(model, options.cache));
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Measured again beside each model: on a shared machine the baseline drifts.
            const auto machine = bench::MachineBaseline::measure(options.threads);
            std::printf(
                "\nmachine: %d threads, sgemm %.1f GFLOP/s (OpenBLAS, 3072 x 3072), "
                "copy bandwidth %.1f GB/s (1 GiB, read + write), read bandwidth %.1f GB/s\n",
                options.threads, machine.sgemmFlops / giga, machine.copyBandwidth / giga,
                machine.readBandwidth / giga);
            report(options.models[i], measure(files[i], options.threads, audio), machine);
            std::fflush(stdout);
        }
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "speech_bench: " << error.what() << "\n";
        return EXIT_FAILURE;
    }
}
