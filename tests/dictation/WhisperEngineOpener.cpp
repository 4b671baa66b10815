/*
 * Hands callers the Whisper engine's static open function as the opener.
 */
#include "WhisperEngineOpener.h"

#include "core/WhisperSpeechEngine.h"

SpeechEngineOpener whisperEngineOpener() {
    return &WhisperSpeechEngine::open;
}
