// The second half of a dictation: from the stopped recording to text in the focused window.
#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/TranscriptionError.h"
#include "core/TranscriptionService.h"
#include "dictation/DictationIO.h"
#include "dictation/DictationMessages.h"
#include "dictation/HallucinationFilter.h"
#include "dictation/Loudness.h"
#include "dictation/RecordingCoordinator.h"
#include "overlay/NotchController.h"

#include <exception>

namespace {

// How long, in seconds, the done overlay stays on screen.
constexpr double resultSeconds = 1.5;

// Trims blanks and tabs, keeping line breaks that start or end the text.
QString trimBlanks(const QString& text) {
    // Tabs and Unicode space separators count as blank. Newline is a control character and the
    // line and paragraph separators fall in other categories, so all of them survive. Example: "\t
    // hello \n" becomes "hello \n".
    const auto isBlank = [](QChar c) {
        return c == u'\t' || c.category() == QChar::Separator_Space;
    };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first])) {
        ++first;
    }
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first);
}

} // namespace

// Each non-silent path ends in exactly one of showModelNotReady, nothingHeard, the
// couldn't-transcribe message or deliver. The phase then returns to idle and the idle release is
// scheduled. If the coordinator is destroyed during an await, the coroutine returns without
// touching any state.
QCoro::Task<> RecordingCoordinator::transcribe(std::vector<float> samples, QDateTime start,
                                               QDateTime end, double duration, bool micLost) {
    const QPointer self(this);
    // Streamed chunks are typed before the final text, never after it.
    if (const MainTaskHandle streaming = streamingTask_) {
        co_await streaming->waitFinished();
        if (!self) {
            co_return;
        }
    }

    // NaN loudness fails the gate as well.
    if (samples.size() < minSamples || !(loudness(samples) >= silencePeak)) {
        nothingHeard(end, duration);
    } else {
        const QString modelId = services_.settings.selectedModelId();
        TranscriptionService& transcription = services_.transcription;
        QString text;
        // The failure is stored and inspected only after the QPointer check, so no member is
        // touched once the coordinator is gone.
        std::exception_ptr failure;
        try {
            co_await ensureModelLoaded(modelId);
            const QString language = co_await resolveLanguage(samples, recordingNumber_);
            text = co_await transcription.transcribe(samples, language);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (failure) {
            // Rethrowing sorts the stored exception by type. modelNotReady shows the model
            // message, any other TranscriptionError counts as nothing heard, and only an unknown
            // error keeps the samples for the retry action.
            try {
                std::rethrow_exception(failure);
            } catch (const TranscriptionError& error) {
                if (error.kind() == TranscriptionError::Kind::modelNotReady) {
                    showModelNotReady(modelId);
                } else {
                    nothingHeard(end, duration);
                }
            } catch (...) {
                lastFailed_ = FailedRecording{std::move(samples), start, duration};
                showMessage(DictationMessages::couldntTranscribe());
            }
        } else if (const std::optional<QString> cleaned = HallucinationFilter::clean(text)) {
            deliver(*cleaned, end, micLost, duration);
        } else {
            nothingHeard(end, duration);
        }
    }
    setPhase(Phase::idle());
    scheduleIdleUnload();
}

// A fixed language setting skips detection entirely. For "auto", a stale recording number neither
// reads nor writes the cache, so a streaming pass from a cancelled recording pays for its own
// detection.
QCoro::Task<QString> RecordingCoordinator::resolveLanguage(std::vector<float> samples,
                                                           std::uint64_t recording) {
    const QString setting = services_.settings.effectiveLanguageCode();
    if (setting != QStringLiteral("auto")) {
        co_return setting;
    }
    if (recordingLanguage_ && recording == recordingNumber_) {
        // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the field.
        co_return QString(*recordingLanguage_);
    }
    const QPointer self(this);
    const QString detected = co_await services_.transcription.detectLanguage(std::move(samples));
    if (self && recording == recordingNumber_) {
        recordingLanguage_ = detected;
    }
    co_return detected;
}

// Chunks already typed during streaming still reach history and the done overlay, so an empty
// final pass does not hide them.
void RecordingCoordinator::nothingHeard(const QDateTime& end, double duration) {
    const QString streamed = trimBlanks(streamedText_);
    if (streamed.isEmpty()) {
        showMessage(DictationMessages::didntCatchThat());
        return;
    }
    services_.history.add(streamed, duration);
    recordLatency(end);
    services_.notch.show(NotchContent::done(streamed), resultSeconds);
}

// Only the final text is typed, because streamed chunks are already in the window, while history
// and the overlay get the whole dictation. History and latency are recorded whatever the insertion
// outcome.
void RecordingCoordinator::deliver(const QString& text, const QDateTime& end, bool micLost,
                                   double duration) {
    const QString whole = trimBlanks(streamedText_ + text);
    const InsertOutcome outcome = services_.io.insertText(text);
    services_.history.add(whole, duration);
    recordLatency(end);
    switch (outcome) {
    case InsertOutcome::typed:
        if (micLost) {
            showMessage(DictationMessages::microphoneDisconnected());
        } else {
            services_.notch.show(NotchContent::done(whole), resultSeconds);
        }
        break;
    case InsertOutcome::copied:
        showMessage(DictationMessages::copiedOnly());
        break;
    case InsertOutcome::secure:
        showMessage(DictationMessages::passwordFieldSkipped());
        break;
    }
}

void RecordingCoordinator::recordLatency(const QDateTime& end) {
    // Seconds from the recording's end to now on the overlay clock: 1234 ms gives 1.234. The tick
    // rises on every dictation, so listeners notice even when the latency repeats.
    const double latency = static_cast<double>(end.msecsTo(services_.clock.now())) / 1000.0;
    if (lastLatency_ != latency) {
        lastLatency_ = latency;
        emit lastLatencyChanged();
    }
    ++dictationTick_;
    emit dictationTickChanged();
}
