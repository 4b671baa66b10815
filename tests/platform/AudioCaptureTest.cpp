// Starting a capture against a sound server that takes the connection and never answers.
#include "platform/AudioCapture.h"

#include "platform/AudioSources.h"
#include "support/SilentSoundServer.h"

#include <gtest/gtest.h>

namespace {

// Without a bound on each wait, these would wait for the server for ever, and with them the
// main thread (the shortcut included) that starts a recording or lists the devices.
TEST(AudioCapture, AServerThatNeverAnswersFailsTheStartInsteadOfHoldingItUp) {
    const SilentSoundServer hung;
    ASSERT_TRUE(hung.isListening());
    try {
        const platform::AudioCapture capture(
            QString(), [](const platform::CaptureFormat&) {}, [](const float*, std::size_t) {},
            [] {});
        ADD_FAILURE() << "a capture started without a server";
    } catch (const platform::AudioCaptureError& error) {
        EXPECT_STREQ(error.what(), "The sound server does not answer.");
    }
    EXPECT_TRUE(platform::audioSources().isEmpty());
}

} // namespace
