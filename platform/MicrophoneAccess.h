#pragma once

#include <chrono>

namespace platform {

// Desktop Linux has no per-application microphone permission. What stands in for it is whether
// the sound server takes our connection: a reachable server means recording can start.
enum class MicrophoneAuthorization { granted, denied };

// Connects to the PulseAudio (or PipeWire-Pulse) server and reports whether it accepted the
// connection within the timeout. Never starts a server of its own. Blocks for at most `timeout`.
MicrophoneAuthorization
microphoneAuthorization(std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

// There is no dialog to show: the request answers at once with the current authorization.
MicrophoneAuthorization requestMicrophoneAccess();

} // namespace platform
