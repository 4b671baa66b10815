#pragma once

#include "dictation/InsertOutcome.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

// What the recording coordinator drives outside the application: the microphone, text
// insertion into the focused window, the event sounds and the microphone access request.
// The application serves it with AudioRecorder, TextInserter and the desktop's sound theme
// (DictationIO::system); the coordinator's own tests script it.
class DictationIO {
public:
    virtual ~DictationIO() = default;

    // Throws when the microphone does not start.
    virtual void startRecorder(const QString& deviceUID) = 0;
    // Every buffered sample; the recorder is stopped and its buffer empty afterwards.
    virtual std::vector<float> stopRecorder() = 0;
    // Removes and returns up to `count` samples from the front of the buffer.
    virtual std::vector<float> takeSamples(std::size_t count) = 0;
    virtual std::vector<float> bufferedSamples() = 0;
    // The recorder's level (0…1) and interruption reports, on the main thread.
    virtual void setRecorderHandlers(std::function<void(float)> onLevel,
                                     std::function<void()> onInterrupted) = 0;

    virtual InsertOutcome insertText(const QString& text) = 0;
    // "Tink" or "Pop"; a sound the desktop lacks plays nothing.
    virtual void playSound(const QString& name) = 0;
    // Asks for audio capture access; true when granted.
    virtual bool requestMicrophoneAccess() = 0;

    static DictationIO& system();
};
