#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// A generated Whisper-shaped model file whose transcription of any speech is `phrase`.
QByteArray phraseModel(const QString& phrase);

// Writes `text` as espeak-ng speaks it into the WAV file at `path`; true when it was written.
bool writeSpeech(const QString& text, const QString& path);

// Plays a sound file into the microphone of the test's sound server (the null sink that
// tools/test sets up as the default source's speaker) while the event loop runs, so that the
// code under test keeps working; true when it was played in full.
bool playIntoMicrophone(const QString& file);

// Speaks `text` with espeak-ng into that microphone; true when it was played in full.
bool speakIntoMicrophone(const QString& text);

} // namespace testsupport
