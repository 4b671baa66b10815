// The application as a user meets it: the real binary on its own X server, sound server and
// buses, with fresh XDG folders, driven through XTest and read through the screen and AT-SPI.
#include "X11Desktop.h"
#include "core/AppSettings.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"

#include <QProcess>
#include <gtest/gtest.h>

using testsupport::AppProcess;
using testsupport::waitUntil;

namespace {

constexpr QSize mainWindowSize(1000, 660);
const QString pushButton = QStringLiteral("push button");
const QString getStarted = QStringLiteral("Get started");

std::optional<X11Desktop::Window> mainWindowOf(const X11Desktop& desktop, qint64 pid) {
    for (const X11Desktop::Window& window : desktop.windowsOf(pid)) {
        if (window.frame.size() == mainWindowSize) {
            return window;
        }
    }
    return std::nullopt;
}

bool showsMainWindow(const X11Desktop& desktop, qint64 pid) {
    return mainWindowOf(desktop, pid).has_value();
}

} // namespace

TEST(AppShell, AFirstRunOpensTheWindowAndAStartWhileRunningBringsItBack) {
    RUN_IN_OWN_SERVICES();
    X11Desktop desktop;
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return showsMainWindow(desktop, app.pid()); }));
    // On the welcome step.
    const testsupport::AccessibilityTree tree = app.accessibility();
    ASSERT_TRUE(tree.waitForShowing(pushButton, getStarted))
        << testsupport::AccessibilityTree::describe(tree.snapshot()).toStdString();
    testsupport::saveScreenshot(QStringLiteral("shell-first-run-window"));

    // On to the next step.
    ASSERT_TRUE(tree.press(pushButton, getStarted));
    ASSERT_TRUE(waitUntil([&] { return tree.showing(pushButton, getStarted).isEmpty(); }));

    // Closing the window leaves the application running in the tray.
    desktop.requestClose(mainWindowOf(desktop, app.pid())->id);
    ASSERT_TRUE(waitUntil([&] { return !showsMainWindow(desktop, app.pid()); }));
    testsupport::spinFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(app.isRunning());

    // A second start hands over to the running copy and ends at once.
    // It hands on the token its launcher gave it, so the window may take the focus for it.
    QProcessEnvironment launched = QProcessEnvironment::systemEnvironment();
    launched.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher-1_TIME42"));
    AppProcess second({}, launched);
    EXPECT_EQ(second.waitForExit(), 0) << second.output().toStdString();
    EXPECT_TRUE(waitUntil([&] { return showsMainWindow(desktop, app.pid()); }));
    EXPECT_TRUE(app.isRunning());
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<X11Desktop::Window> window = mainWindowOf(desktop, app.pid());
        return window && desktop.textProperty(window->id, "_NET_STARTUP_ID") == "launcher-1_TIME42";
    }));
    // The onboarding starts again at its first step.
    EXPECT_TRUE(tree.waitForShowing(pushButton, getStarted).has_value());
}

TEST(AppShell, OnceOnboardedOnlyTheTrayShowsUntilTheApplicationIsOpenedAgain) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    X11Desktop desktop;
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    testsupport::spinFor(std::chrono::seconds(1));
    EXPECT_FALSE(showsMainWindow(desktop, app.pid()));

    AppProcess second;
    EXPECT_EQ(second.waitForExit(), 0) << second.output().toStdString();
    EXPECT_TRUE(waitUntil([&] { return showsMainWindow(desktop, app.pid()); }));
}
