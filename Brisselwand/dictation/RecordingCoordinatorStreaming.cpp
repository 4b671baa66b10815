// Typing the dictation in chunks while the user is still speaking.
#include "core/AppSettings.h"
#include "core/TranscriptionService.h"
#include "dictation/DictationIO.h"
#include "dictation/HallucinationFilter.h"
#include "dictation/Loudness.h"
#include "dictation/RecordingCoordinator.h"

namespace {

// The least buffered audio (1.5 s) from which a pass cuts a chunk.
constexpr std::size_t minimumBuffered = 24000;
// The cut lies in the quietest spot of the last 1.2 s.
constexpr double cutLookbackSeconds = 1.2;

} // namespace

QCoro::Task<> RecordingCoordinator::streamingLoop(MainTask& task) {
    const QPointer self(this);
    DictationIO& io = services_.io;
    TranscriptionService& transcription = services_.transcription;
    // A pass may outlive a cancelled recording; the number tells it whether the state is its own.
    const std::uint64_t recording = recordingNumber_;
    while (self && !task.isCancelled()) {
        co_await task.sleep(services_.clock, services_.settings.streamChunkInterval());
        if (!self || task.isCancelled() || phase_.kind != Phase::Kind::recording) {
            co_return;
        }
        const std::vector<float> buffered = io.bufferedSamples();
        if (buffered.size() < minimumBuffered) {
            continue;
        }
        // The chunk leaves the buffer even when it is too quiet to transcribe.
        const std::vector<float> chunk = io.takeSamples(quietSplit(buffered, cutLookbackSeconds));
        if (!(loudness(chunk) >= silencePeak)) {
            continue;
        }
        // Once a chunk is being transcribed it is typed even if the recording stops meanwhile.
        QString text;
        try {
            co_await ensureModelLoaded(services_.settings.selectedModelId());
            const QString language = co_await resolveLanguage(chunk, recording);
            text = co_await transcription.transcribe(chunk, language);
        } catch (...) {
            // A pass that fails is dropped; the final transcription reports problems.
            continue;
        }
        if (!self) {
            co_return;
        }
        if (const std::optional<QString> cleaned = HallucinationFilter::clean(text)) {
            const QString piece = *cleaned + u' ';
            if (io.insertText(piece) == InsertOutcome::typed && recording == recordingNumber_) {
                streamedText_ += piece;
            }
        }
    }
}
