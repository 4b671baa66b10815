/*
 * Supplies the application's DictationIO. Each call forwards to the shared AudioRecorder, to
 * TextInserter, to the platform sound player or to the platform's microphone request. system hands
 * out the same instance every time.
 */
#include "dictation/DictationIO.h"

#include "dictation/AudioRecorder.h"
#include "dictation/TextInserter.h"
#include "platform/EventSound.h"
#include "platform/MicrophoneAccess.h"

namespace {

class SystemDictationIO final : public DictationIO {
public:
    void startRecorder(const QString& deviceUID) override {
        // Exceptions from AudioRecorder::start reach the caller unchanged, as DictationIO's
        // contract expects.
        AudioRecorder::shared().start(deviceUID);
    }
    std::vector<float> stopRecorder() override { return AudioRecorder::shared().stop(); }
    std::vector<float> takeSamples(std::size_t count) override {
        return AudioRecorder::shared().take(count);
    }
    std::vector<float> bufferedSamples() override {
        return AudioRecorder::shared().bufferedSamples();
    }
    void setRecorderHandlers(std::function<void(float)> onLevel,
                             std::function<void()> onInterrupted) override {
        // The handlers replace any set before, since all of them live on the one shared recorder.
        AudioRecorder::shared().setOnLevel(std::move(onLevel));
        AudioRecorder::shared().setOnInterrupted(std::move(onInterrupted));
    }
    InsertOutcome insertText(const QString& text) override { return TextInserter::insert(text); }
    void playSound(const QString& name) override { platform::playSystemSound(name); }
    bool requestMicrophoneAccess() override {
        // Any authorization other than granted counts as false.
        return platform::requestMicrophoneAccess() == platform::MicrophoneAuthorization::granted;
    }
};

} // namespace

DictationIO& DictationIO::system() {
    static SystemDictationIO io;
    return io;
}
