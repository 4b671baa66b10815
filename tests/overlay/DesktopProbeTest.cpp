// What the overlay reads from the X desktop: the active window and a running compositor.
#include "overlay/DesktopProbe.h"

#include "PrivateXRun.h"
#include "X11Client.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Every test here skips unless the Qt platform is xcb, because the probe reads the X desktop.
class DesktopProbeTest : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server";
        }
    }
};

TEST_F(DesktopProbeTest, ActiveWindowIsTheOneTheWindowManagerAnnounces) {
    // Outside a private X server the test returns with no checks made, so it passes.
    if (!inPrivateXServer()) {
        return;
    }
    X11Client client;
    // With no window announced the probe reports no frame. After the announcement it reports
    // exactly the created rectangle.
    EXPECT_EQ(DesktopProbe::activeWindowFrame(), std::nullopt);
    const auto window = client.createWindow(QRect(40, 60, 200, 120));
    client.announceActive(window);
    EXPECT_EQ(DesktopProbe::activeWindowFrame(), QRect(40, 60, 200, 120));
}

TEST_F(DesktopProbeTest, CompositorIsSeenByItsSelection) {
    if (!inPrivateXServer()) {
        return;
    }
    X11Client client;
    // No compositor is seen until a window of this client claims the compositing selection.
    EXPECT_FALSE(DesktopProbe::hasCompositor());
    client.claimCompositing(client.createWindow(QRect(0, 0, 1, 1)));
    EXPECT_TRUE(DesktopProbe::hasCompositor());
}

} // namespace
