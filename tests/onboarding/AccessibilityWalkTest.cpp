// The accessibility page in the application binary follows the X server that the session names
// (DISPLAY): without XTest nothing can type for the user, and once a server with XTest is there
// the page moves on by itself, once. An application shown on a server without XTest is out of
// reach of the test's XTest keys and clicks; there it is driven through AT-SPI alone.
#include "OnboardingWalk.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/FileManagerService.h"
#include "support/OwnServices.h"
#include "support/PrivateXServer.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace onboardingwalk;
using testsupport::AccessibilityTree;
using testsupport::AppProcess;
using testsupport::saveScreenshot;
using testsupport::spinFor;
using testsupport::waitUntil;

namespace {

// Room for the whole main window in screenshots.
const QStringList noXTest{QStringLiteral("-extension"), QStringLiteral("XTEST"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x900x24")};

const QString waitingLine = QStringLiteral("Waiting for an X11 session with XTest…");

QProcessEnvironment withDisplay(const QString& display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

// A display name no X server uses yet, far above the numbers that servers choosing their own
// take first.
QString unusedDisplay() {
    for (int number = 200 + getpid() % 500;; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
            return QStringLiteral(":%1").arg(number);
        }
    }
}

// How the user goes from the welcome page to the accessibility page: with Return through XTest,
// or, where XTest cannot reach the window, pressing the buttons over AT-SPI.
enum class Walk { keyboard, screenReader };

void walkToTypingPage(const AccessibilityTree& tree, Walk walk) {
    const auto press = [&](const QString& name) {
        if (walk == Walk::keyboard) {
            pressReturn();
        } else {
            EXPECT_TRUE(tree.press(button, name)) << name.toStdString();
        }
    };
    expectPage(tree, welcomeTitle, "first run");
    press(QStringLiteral("Get started"));
    expectPage(tree, microphoneTitle, "the welcome page's main button");
    press(QStringLiteral("Continue"));
}

// The application alone on an X server of its own without XTest, walked to the accessibility
// page.
class AccessibilityWithoutXTest : public testing::Test {
protected:
    AccessibilityTree openTypingPage() {
        server.emplace(noXTest);
        EXPECT_FALSE(server->display().isEmpty());
        app.emplace(QStringList{}, withDisplay(server->display()));
        EXPECT_TRUE(app->waitUntilRunning()) << app->output().toStdString();
        const AccessibilityTree tree = app->accessibility();
        walkToTypingPage(tree, Walk::screenReader);
        return tree;
    }

    std::optional<PrivateXServer> server; // first: it outlives the application shown on it
    std::optional<AppProcess> app;
};

TEST_F(AccessibilityWithoutXTest, ThePageAsksForAnX11Session) {
    RUN_IN_OWN_SERVICES();
    const AccessibilityTree tree = openTypingPage();
    expectPage(tree, typingTitle, "a server without XTest");
    expectNamed(tree, {QStringLiteral("ACCESSIBILITY"), QStringLiteral("Ctrl, V, Paste, off"),
                       QStringLiteral("Log out"), QStringLiteral("Typing needs an X11 session"),
                       QStringLiteral("Log in with X11"), QStringLiteral("Back"),
                       QStringLiteral("Later"), QStringLiteral("Open Settings")});
    EXPECT_FALSE(shows(tree, label, waitingLine));
    saveScreenshot(QStringLiteral("onboarding-accessibility-missing"), server->display());

    // X11 has no prompt to show: the first press only makes the page wait, and says so.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Open Settings")));
    ASSERT_TRUE(tree.waitForShowing(label, waitingLine));
    expectNamed(tree, {QStringLiteral("Ctrl, V, Paste, waiting")});
    saveScreenshot(QStringLiteral("onboarding-accessibility-missing-requested"), server->display());

    ASSERT_TRUE(tree.press(button, QStringLiteral("Later")));
    EXPECT_TRUE(waitUntil([&] { return !shows(tree, label, typingTitle); }, 10s));
}

TEST(AccessibilityWalk, AServerWithXTestMovesThePageOnOnce) {
    RUN_IN_OWN_SERVICES();
    // The window shows on the run's server, where the test's keys reach it (Qt's -display);
    // typing would go to the server that DISPLAY names, where none runs yet. The server started
    // there later outlives the application, which looks at it every 1.5 s.
    const QString typingDisplay = unusedDisplay();
    std::optional<PrivateXServer> typingServer;
    AppProcess app({QStringLiteral("-display"), qEnvironmentVariable("DISPLAY")},
                   withDisplay(typingDisplay));
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const AccessibilityTree tree = app.accessibility();

    walkToTypingPage(tree, Walk::keyboard);
    expectPage(tree, typingTitle, "no X server to type into");
    expectNamed(tree, {QStringLiteral("Ctrl, V, Paste, off")});

    typingServer.emplace(QStringList{typingDisplay});
    ASSERT_EQ(typingServer->display(), typingDisplay);
    ASSERT_TRUE(waitUntil([&] { return !shows(tree, label, typingTitle); }, 10s));
    spinFor(1500ms);
    // One step on, Back returns to this page, now with typing allowed.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")))
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    expectPage(tree, typingTitle, "Back from the next step");
    expectNamed(tree, {QStringLiteral("Ctrl, V, Paste, allowed"),
                       QStringLiteral("Pasting works in this X11 session")});
}

TEST_F(AccessibilityWithoutXTest, TrustLostSinceAnEarlierRunShowsTheAppInFiles) {
    RUN_IN_OWN_SERVICES();
    {
        // On the run's own server, which offers XTest, typing works: that is remembered.
        AppProcess first;
        ASSERT_TRUE(first.waitUntilRunning()) << first.output().toStdString();
        const AccessibilityTree tree = first.accessibility();
        walkToTypingPage(tree, Walk::keyboard);
        expectPage(tree, typingTitle, "a server with XTest");
        expectNamed(tree, {QStringLiteral("Ctrl, V, Paste, allowed")});
    }

    const FileManagerService files;
    ASSERT_TRUE(files.isRegistered());
    const AccessibilityTree tree = openTypingPage();
    expectPage(tree, staleTypingTitle, "a server without XTest after one with it");
    expectNamed(tree, {QStringLiteral("ACCESSIBILITY · NEEDS X11"),
                       QStringLiteral("Ctrl, V, Paste, no XTest"), QStringLiteral("Log out"),
                       QStringLiteral("This session cannot take typed keys"),
                       QStringLiteral("Come back here"), QStringLiteral("We check on our own"),
                       waitingLine, QStringLiteral("Back"), QStringLiteral("Show in Files"),
                       QStringLiteral("Open Settings")});
    EXPECT_FALSE(shows(tree, button, QStringLiteral("Later")));
    saveScreenshot(QStringLiteral("onboarding-accessibility-stale"), server->display());

    ASSERT_TRUE(tree.press(button, QStringLiteral("Show in Files")));
    ASSERT_TRUE(waitUntil([&] { return !files.shown.isEmpty(); }, 10s));
    EXPECT_EQ(files.shown, QStringList{QUrl::fromLocalFile(
                                           QFileInfo(AppProcess::programPath()).canonicalFilePath())
                                           .toString()});
}

} // namespace
