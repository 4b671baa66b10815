// The overlay's messages in the application binary as a Linux user meets them: raised by the
// real shortcut, read through AT-SPI and the screen, their actions clicked through XTest.
#include "X11Desktop.h"
#include "core/AppSettings.h"
#include "support/AppProcess.h"
#include "support/OwnServices.h"
#include "support/SettingsStandIn.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::AccessibilityTree;
using testsupport::AppProcess;

namespace {

const QString pushButton = QStringLiteral("push button");

std::string failure(AppProcess& app) {
    return app.output().toStdString() + '\n' +
           AccessibilityTree::describe(app.accessibility().snapshot()).toStdString();
}

} // namespace

// Linux has no microphone switch per application: with the sound server down the message says
// so, and its button opens the desktop's sound settings.
TEST(OverlayMessage, WithoutASoundServerTheMicrophoneMessageLeadsToTheSoundSettings) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    const QTemporaryDir dir;
    const testsupport::SettingsStandIn settings;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No sound server answers at this address.
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + dir.filePath(QStringLiteral("native")));
    environment.insert(QStringLiteral("PATH"),
                       settings.folder() + u':' + environment.value(QStringLiteral("PATH")));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    X11Desktop desktop;
    AppProcess app({}, environment);
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const AccessibilityTree tree = app.accessibility();

    // The pointer rests where the overlay appears, which keeps the message up while it is read.
    desktop.movePointer({960, 24});
    desktop.pressToggleShortcut();
    const auto button = tree.waitForShowing(pushButton, QStringLiteral("Open Settings"));
    ASSERT_TRUE(button.has_value()) << failure(app);
    desktop.movePointer(button->extents.center());
    EXPECT_TRUE(tree.waitForShowing({}, QStringLiteral("Microphone is off")).has_value());
    EXPECT_TRUE(
        tree.waitForShowing({}, QStringLiteral("Can’t reach the sound server. Check the input"))
            .has_value())
        << failure(app);
    testsupport::saveScreenshot(QStringLiteral("overlay-microphone-off"));

    desktop.click(button->extents.center());
    EXPECT_EQ(settings.waitForOpenedPage(), QByteArray("sound"));
}
