#pragma once

#include "core/SpeechEngine.h"

// Opens the application's own Whisper engine. Its header stays out of the test files that use
// the coordinator harness, whose `speech()` samples share a name with the engine's namespace.
SpeechEngineOpener whisperEngineOpener();
