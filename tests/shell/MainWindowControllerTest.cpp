#include "shell/MainWindowController.h"

#include "shell/ActivationPolicy.h"
#include "shell/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns the top-left corner that the window's frame, decorations included, would have if centred
// in the primary screen's available area.
QPoint centredOrigin(const QWidget& window) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    return frame.topLeft();
}

} // namespace

// The controller creates its window on the first show and keeps it afterwards. It recentres the
// window only when it was hidden, and it follows the window's visibility with the activation
// policy: regular while shown, accessory after close.
TEST(MainWindowController, MakesOneWindowCentresItOnlyWhenHiddenAndFollowsThePolicy) {
    MainWindowController controller;
    EXPECT_EQ(controller.window(), nullptr);

    controller.show();
    MainWindow* const window = controller.window();
    ASSERT_NE(window, nullptr);
    // Waits until the window is exposed, so that its frame geometry and position are settled
    // before they are compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(1000, 660));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brisselwand"));
    EXPECT_EQ(window->pos(), centredOrigin(*window));
    EXPECT_EQ(ActivationPolicy::shared().policy(), ActivationPolicy::Policy::regular);

    // A visible window that the user moved stays where it is.
    const QPoint moved = window->pos() + QPoint(-120, 40);
    window->move(moved);
    // Showing an already visible window leaves it where the user moved it.
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(window->pos(), moved);

    // Closing hides the same window and returns to the tray-only policy.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ActivationPolicy::shared().policy(), ActivationPolicy::Policy::accessory);

    // Reopening after close reuses the same window and centres it again.
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), centredOrigin(*window));
    EXPECT_EQ(ActivationPolicy::shared().policy(), ActivationPolicy::Policy::regular);
}
