// Key grabs on an X server of the test's own: the answer for a combination another client holds,
// which must not depend on how the grab's reading thread and the caller's thread interleave, and
// the releases of a combination that was grabbed.
#include "platform/KeyGrabber.h"

#include "support/EventLoopWait.h"
#include "support/OtherClientKeyGrab.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/XTestKeyboard.h"

#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Xlib's macros (None, Status...) must not reach the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

namespace {

using platform::GrabResult;
using platform::KeyGrabber;

constexpr unsigned ctrlAlt = ControlMask | Mod1Mask;

class KeyGrabberTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(server.display().isEmpty()); }

    const PrivateXServer server;
    const ScopedEnvironment display{"DISPLAY", server.display().toLatin1()};
    // As a desktop's own shortcut would be.
    const testsupport::OtherClientKeyGrab other{XK_j, ctrlAlt};
};

// Other clients that keep rewriting an unused key's mapping, so that every connection, the grab's
// own among them, keeps receiving events (MappingNotify) while it works.
class KeymapChurn {
public:
    KeymapChurn() {
        for (int i = 0; i < 3; ++i) {
            threads_.emplace_back([this] {
                Display* display = XOpenDisplay(nullptr);
                KeySym symbol = XK_F35;
                while (!stop_) {
                    XChangeKeyboardMapping(display, 255, 1, &symbol, 1);
                    XSync(display, False);
                }
                XCloseDisplay(display);
            });
        }
    }
    ~KeymapChurn() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    KeymapChurn(const KeymapChurn&) = delete;
    KeymapChurn& operator=(const KeymapChurn&) = delete;

private:
    std::atomic<bool> stop_ = false;
    std::vector<std::thread> threads_;
};

// Each refusal comes back as an X error while the grab's reading thread also reads the
// connection; it must reach the grab that caused it, not the reading thread a moment too late.
TEST_F(KeyGrabberTest, SaysInUseEveryTimeForACombinationAnotherClientHolds) {
    constexpr int attempts = 3000;
    int missedByANewGrabber = 0; // as the shortcut store's probe of a new combination
    int missedByOneGrabber = 0;  // as a stored combination taken again
    {
        const KeymapChurn churn;
        KeyGrabber kept;
        for (int i = 0; i < attempts; ++i) {
            missedByANewGrabber += KeyGrabber().grab({XK_j, ctrlAlt}) != GrabResult::inUse;
            missedByOneGrabber += kept.grab({XK_j, ctrlAlt}) != GrabResult::inUse;
        }
    }
    EXPECT_EQ(missedByANewGrabber, 0) << "of " << attempts;
    EXPECT_EQ(missedByOneGrabber, 0) << "of " << attempts;
}

TEST_F(KeyGrabberTest, AfterARefusalAFreeCombinationIsGrabbedAndEachReleaseReported) {
    KeyGrabber grabber;
    ASSERT_EQ(grabber.grab({XK_j, ctrlAlt}), GrabResult::inUse);
    ASSERT_EQ(grabber.grab({XK_k, ctrlAlt}), GrabResult::grabbed);
    QSignalSpy released(&grabber, &KeyGrabber::released);
    testsupport::XTestKeyboard keyboard;
    for (int press = 1; press <= 3; ++press) {
        keyboard.chord({XK_Control_L, XK_Alt_L, XK_k});
        ASSERT_TRUE(testsupport::waitUntil([&] { return released.count() >= press; }));
    }
    EXPECT_EQ(released.count(), 3);
}

} // namespace
