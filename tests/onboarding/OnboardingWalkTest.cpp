// A new user walks the first onboarding pages in the application binary itself, on X, sound and
// D-Bus servers of the test's own: keys and clicks through XTest, what a screen reader finds
// over AT-SPI.
#include "OnboardingWalk.h"

#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace onboardingwalk;
using testsupport::AccessibilityTree;
using testsupport::AppProcess;
using testsupport::saveScreenshot;

namespace {

TEST(OnboardingWalk, ReturnClicksBackAndLaterMoveOneStepEach) {
    RUN_IN_OWN_SERVICES();
    AppProcess app;
    // The application's output is printed if it fails to start.
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const AccessibilityTree tree = app.accessibility();

    expectPage(tree, welcomeTitle, "first run");
    expectNamed(tree, {QStringLiteral("Get started"), QStringLiteral("0:04"),
                       QStringLiteral("Any app"), QStringLiteral("Wherever there is a cursor"),
                       QStringLiteral("Your voice never leaves this computer")});
    // The welcome page has no way back.
    EXPECT_FALSE(shows(tree, button, QStringLiteral("Back")));
    saveScreenshot(QStringLiteral("onboarding-welcome"));

    // The press goes through XTest to whichever widget has keyboard focus.
    pressReturn();
    expectPage(tree, microphoneTitle, "Return on the welcome page");
    // The microphone is already allowed here, and Later is still offered next to Continue.
    expectNamed(tree, {QStringLiteral("Continue"), QStringLiteral("Later"), QStringLiteral("Back"),
                       QStringLiteral("MICROPHONE"), QStringLiteral("Mic, allowed"),
                       QStringLiteral("Microphone is ready: the sound server answers")});
    saveScreenshot(QStringLiteral("onboarding-microphone-granted"));

    // A real pointer click, unlike tree.press, which acts through the accessibility interface.
    clickOn(tree, button, QStringLiteral("Continue"));
    expectPage(tree, typingTitle, "a click on Continue");
    expectNamed(tree, {QStringLiteral("Continue"), QStringLiteral("Back"),
                       QStringLiteral("Ctrl, V, Paste, allowed"),
                       QStringLiteral("Pasting works in this X11 session")});
    // On the typing page, once pasting is allowed, there is no Later.
    EXPECT_FALSE(shows(tree, button, QStringLiteral("Later")));
    saveScreenshot(QStringLiteral("onboarding-accessibility-granted"));

    // Each Back or Later must move exactly one step; the hold in expectPage would catch a second
    // move.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, microphoneTitle, "Back on the accessibility page");
    ASSERT_TRUE(tree.press(button, QStringLiteral("Later")));
    expectPage(tree, typingTitle, "Later on the microphone page");
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, microphoneTitle, "Back again");
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, welcomeTitle, "Back on the microphone page");

    // Return from the welcome page twice lands two steps on, one per press.
    pressReturn();
    expectPage(tree, microphoneTitle, "Return");
    pressReturn();
    expectPage(tree, typingTitle, "Return again");
    // Return on the typing page must leave it within ten seconds without the application exiting.
    pressReturn();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shows(tree, label, typingTitle); }, 10s));
    EXPECT_TRUE(app.isRunning());
}

} // namespace
