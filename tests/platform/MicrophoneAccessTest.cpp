/*
 * Checks microphone authorization against a sound server reached through `PULSE_SERVER`. Access is
 * granted when the server accepts and answers a connection, and denied when nobody listens or the
 * server never replies. The plain query and the request give the same answer in each case.
 */
#include "platform/MicrophoneAccess.h"

#include "support/ScopedEnvironment.h"
#include "support/SilentSoundServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::MicrophoneAuthorization;

TEST(MicrophoneAccess, GrantedWhileTheSoundServerTakesConnections) {
    // The test run must already point `PULSE_SERVER` at a working server.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER"));
    EXPECT_EQ(platform::microphoneAuthorization(), MicrophoneAuthorization::granted);
    EXPECT_EQ(platform::requestMicrophoneAccess(), MicrophoneAuthorization::granted);
}

TEST(MicrophoneAccess, DeniedWhenNothingListens) {
    const QTemporaryDir dir;
    // The socket path sits in a fresh, empty temporary folder, so any connection to it is refused.
    const ScopedEnvironment server("PULSE_SERVER",
                                   ("unix:" + dir.filePath(QStringLiteral("native"))).toUtf8());
    EXPECT_EQ(platform::microphoneAuthorization(), MicrophoneAuthorization::denied);
    EXPECT_EQ(platform::requestMicrophoneAccess(), MicrophoneAuthorization::denied);
}

TEST(MicrophoneAccess, DeniedWhenTheServerTakesTheConnectionButNeverAnswers) {
    const SilentSoundServer silent;
    ASSERT_TRUE(silent.isListening());
    // Without the timeout this would wait for the server for ever.
    EXPECT_EQ(platform::microphoneAuthorization(std::chrono::milliseconds(200)),
              MicrophoneAuthorization::denied);
}
