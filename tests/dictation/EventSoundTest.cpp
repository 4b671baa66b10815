#include "platform/EventSound.h"

#include "dictation/AudioRecorder.h"
#include "dictation/Loudness.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"

#include <gtest/gtest.h>

namespace {

// Each case runs in a fresh process with its own sound server, so the sound is the first the
// process plays and the server's output starts from idle, as when a recording begins. The
// recorder hears the server's default output. "Tink" is a click of a few milliseconds: heard
// only in part, its loudest tenth of a second stays far below the bar.
class FirstEventSound : public testing::TestWithParam<const char*> {};

TEST_P(FirstEventSound, IsHeardWhileRecording) {
    RUN_IN_OWN_SERVICES();
    AudioRecorder recorder;
    recorder.start({});
    platform::playSystemSound(QString::fromLatin1(GetParam()));
    EXPECT_TRUE(testsupport::waitUntil([&recorder] {
        return loudness(recorder.bufferedSamples()) > 0.04f;
    })) << "loudest: "
        << loudness(recorder.bufferedSamples());
    recorder.stop();
}

INSTANTIATE_TEST_SUITE_P(EventSound, FirstEventSound, testing::Values("Tink", "Pop"));

TEST(EventSound, UnknownNamePlaysNothing) {
    RUN_IN_OWN_SERVICES();
    AudioRecorder recorder;
    recorder.start({});
    platform::playSystemSound(QStringLiteral("Sosumi"));
    testsupport::spinFor(std::chrono::milliseconds(1500));
    EXPECT_LT(loudness(recorder.stop()), 0.001f);
}

} // namespace
