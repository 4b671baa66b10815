#include "platform/EventSound.h"

#include "dictation/AudioRecorder.h"
#include "dictation/Loudness.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"

#include <gtest/gtest.h>

namespace {

// The sound goes to the sound server's default output, whose monitor the recorder hears. Only
// "Pop" is checked: the theme's short "message" sound ("Tink") played by this process is not
// heard on the monitor of the private test server unless another sound played first, although
// a separate client's is; the cause is not known yet.
TEST(EventSound, NamedSoundPlaysThroughTheSoundServer) {
    RUN_IN_OWN_SERVICES();
    AudioRecorder recorder;
    recorder.start({});
    platform::playSystemSound(QStringLiteral("Pop"));
    EXPECT_TRUE(testsupport::waitUntil(
        [&recorder] { return loudness(recorder.bufferedSamples()) > 0.012f; }));
    recorder.stop();
}

TEST(EventSound, UnknownNamePlaysNothing) {
    RUN_IN_OWN_SERVICES();
    AudioRecorder recorder;
    recorder.start({});
    platform::playSystemSound(QStringLiteral("Sosumi"));
    testsupport::spinFor(std::chrono::milliseconds(1500));
    EXPECT_LT(loudness(recorder.stop()), 0.001f);
}

} // namespace
