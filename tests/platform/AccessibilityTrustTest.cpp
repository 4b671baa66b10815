/*
 * Checks isAccessibilityTrusted on three displays: true on the shared one, false on a private
 * server started with XTEST disabled, and false with DISPLAY unset. Each ScopedEnvironment
 * restores DISPLAY when its block ends.
 */
#include "platform/AccessibilityTrust.h"

#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

TEST(AccessibilityTrust, FollowsTheXTestExtensionOfTheDisplay) {
    // The shared test display is a stock Xvfb, which offers XTest.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    EXPECT_TRUE(platform::isAccessibilityTrusted());

    const PrivateXServer withoutXTest({QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_FALSE(withoutXTest.display().isEmpty());
    {
        const ScopedEnvironment display("DISPLAY", withoutXTest.display().toLatin1());
        EXPECT_FALSE(platform::isAccessibilityTrusted());
    }
    {
        const ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
        EXPECT_FALSE(platform::isAccessibilityTrusted());
    }
}
