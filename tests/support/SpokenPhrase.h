#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// A generated Whisper-shaped model file whose transcription of any speech is `phrase`.
QByteArray phraseModel(const QString& phrase);

// Speaks `text` with espeak-ng into the microphone of the test's sound server (the null sink
// that tools/test sets up as the default source's speaker); true when it was played in full.
bool speakIntoMicrophone(const QString& text);

} // namespace testsupport
