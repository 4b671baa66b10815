// Window properties read from an X server of the test's own: the helper's type and format checks,
// and the tray's announced text colour read through it.
#include "platform/X11Property.h"

#include "platform/TrayColors.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <string>

// Xlib's macros (None, Status...) must not reach the headers above.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace {

class X11PropertyTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().isEmpty());
        display = XOpenDisplay(server.display().toLatin1().constData());
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    void setCardinals(const char* name, std::vector<long> items, Atom type = XA_CARDINAL) const {
        XChangeProperty(display, window, XInternAtom(display, name, False), type, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        XSync(display, False);
    }

    const PrivateXServer server;
    Display* display = nullptr;
    Window window = None;
};

TEST_F(X11PropertyTest, ReadsThirtyTwoBitItemsOfTheAskedTypeOnly) {
    setCardinals("BRISSELWAND_NUMBERS", {7, 65535, 3});
    setCardinals("BRISSELWAND_WINDOW", {42}, XA_WINDOW);
    const std::string text = "not numbers";
    XChangeProperty(display, window, XInternAtom(display, "BRISSELWAND_TEXT", False), XA_CARDINAL,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    XSync(display, False);

    struct Case {
        const char* property;
        Atom type;
        long maxItems;
        std::vector<unsigned long> expected;
    };
    const Case cases[] = {
        {"BRISSELWAND_NUMBERS", XA_CARDINAL, 12, {7, 65535, 3}},
        {"BRISSELWAND_NUMBERS", XA_CARDINAL, 2, {7, 65535}},
        {"BRISSELWAND_NUMBERS", XA_WINDOW, 12, {}}, // another type
        {"BRISSELWAND_WINDOW", XA_WINDOW, 1, {42}},
        {"BRISSELWAND_TEXT", XA_CARDINAL, 12, {}},    // bytes, not 32-bit items
        {"BRISSELWAND_MISSING", XA_CARDINAL, 12, {}}, // a name no client interned
        {"WM_NAME", XA_CARDINAL, 12, {}},             // interned, but not on the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(platform::windowProperty32(display, window, c.property, c.type, c.maxItems),
                  c.expected);
    }
}

TEST_F(X11PropertyTest, TrayForegroundIsTheFirstColourTheTrayAnnounces) {
    const ScopedEnvironment privateDisplay("DISPLAY", server.display().toLatin1());
    EXPECT_EQ(platform::trayForegroundColor(), std::nullopt); // no tray

    XSetSelectionOwner(display, XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False), window,
                       CurrentTime);
    XSync(display, False);
    EXPECT_EQ(platform::trayForegroundColor(), std::nullopt); // a tray that announces no colours

    // Foreground, error, warning and success, three 16-bit channels each.
    setCardinals("_NET_SYSTEM_TRAY_COLORS",
                 {0xffff, 0x8000, 0x0000, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0});
    EXPECT_EQ(platform::trayForegroundColor(), QColor::fromRgba64(0xffff, 0x8000, 0x0000));
}

} // namespace
