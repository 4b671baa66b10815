#include "dictation/HotkeyManager.h"

#include "core/AppSettings.h"
#include "platform/KeyEvent.h"
#include "platform/PreferencesStore.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"
#include "support/X11Peer.h"
#include "support/XTestKeyboard.h"

#include <gtest/gtest.h>
#include <thread>
// Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace Flag = platform::ModifierFlag;
namespace Keycode = platform::Keycode;

constexpr unsigned leftShift = 50;
constexpr unsigned leftCtrl = 37;
constexpr unsigned letterA = 38;

// One step of a scripted keyboard: a modifier key going down or up with the flags after it, an
// ordinary key going down, or time passing (the pending hold's timer gets to run).
struct Step {
    enum Kind { flags, key, wait } kind;
    unsigned keycode = 0;
    std::uint64_t after = 0;
};

Step modifier(unsigned keycode, std::uint64_t flagsAfter) {
    return {Step::flags, keycode, flagsAfter};
}
Step key(unsigned keycode) {
    return {Step::key, keycode, 0};
}
const Step pause{Step::wait};

struct HoldCase {
    const char* name;
    HoldKey holdKey;
    std::vector<Step> steps;
    const char* expected; // the callbacks in order
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

// Logs every callback of the manager by name.
void logCallbacks(HotkeyManager& manager, QStringList& log) {
    const auto entry = [&log](const char* name) {
        return [&log, name] { log << QString::fromLatin1(name); };
    };
    manager.setOnToggle(entry("toggle"));
    manager.setOnHoldStart(entry("start"));
    manager.setOnHoldEnd(entry("end"));
    manager.setOnHoldCancel(entry("cancel"));
    manager.setOnEscape(entry("escape"));
}

const std::uint64_t rightAltDown = Flag::option | Flag::rightOption;

class HoldKeyMachine : public testing::TestWithParam<HoldCase> {};

// A zero delay lets the pending hold begin exactly when the event loop runs, so "held for
// 0.18 s" is a pause step and "released within 0.18 s" is no pause in between.
TEST_P(HoldKeyMachine, ReportsHoldsByTheTable) {
    const HoldCase& c = GetParam();
    AppSettings::shared().setHoldKey(c.holdKey);
    HotkeyManager manager(std::chrono::milliseconds(0));
    QStringList log;
    logCallbacks(manager, log);
    for (const Step& step : c.steps) {
        switch (step.kind) {
        case Step::flags:
            manager.dispatchEvent(
                {platform::KeyEvent::Type::flagsChanged, step.keycode, step.after});
            break;
        case Step::key:
            manager.dispatchEvent({platform::KeyEvent::Type::keyDown, step.keycode, 0});
            break;
        case Step::wait:
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            break;
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(log.join(u','), QString::fromUtf8(c.expected));
    EXPECT_FALSE(manager.isHoldPending());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HoldKeyMachine,
    testing::Values(
        HoldCase{"QuickTap",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown), modifier(Keycode::rightAlt, 0), pause},
                 ""},
        HoldCase{"Hold",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown), pause, modifier(Keycode::rightAlt, 0)},
                 "start,end"},
        HoldCase{"ShiftHeldFirstBlocks",
                 HoldKey::rightOption,
                 {modifier(leftShift, Flag::shift),
                  modifier(Keycode::rightAlt, rightAltDown | Flag::shift), pause,
                  modifier(Keycode::rightAlt, Flag::shift), modifier(leftShift, 0)},
                 ""},
        HoldCase{"ShiftDuringTheWaitCancels",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown),
                  modifier(leftShift, rightAltDown | Flag::shift), pause,
                  modifier(leftShift, rightAltDown), pause, modifier(Keycode::rightAlt, 0)},
                 ""},
        HoldCase{"ShiftDuringTheHoldChangesNothing",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown), pause,
                  modifier(leftShift, rightAltDown | Flag::shift),
                  modifier(leftShift, rightAltDown), modifier(Keycode::rightAlt, 0)},
                 "start,end"},
        HoldCase{"KeyDuringTheHoldCancels",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown), pause, key(letterA),
                  modifier(Keycode::rightAlt, 0)},
                 "start,cancel"},
        HoldCase{"EscapeDuringTheHold",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown), pause, key(Keycode::escape),
                  modifier(Keycode::rightAlt, 0)},
                 "start,escape,cancel"},
        HoldCase{"KeyDuringTheWaitPrevents",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown), key(letterA), pause,
                  modifier(Keycode::rightAlt, 0)},
                 ""},
        HoldCase{"LeftPartnerDoesNotBlock",
                 HoldKey::rightCommand,
                 {modifier(leftCtrl, Flag::command),
                  modifier(Keycode::rightCtrl, Flag::command | Flag::rightCommand), pause,
                  modifier(Keycode::rightCtrl, Flag::command)},
                 "start,end"},
        HoldCase{"MenuAlone",
                 HoldKey::function,
                 {modifier(Keycode::menu, Flag::function), pause, modifier(Keycode::menu, 0)},
                 "start,end"},
        HoldCase{"MenuWithCtrl",
                 HoldKey::function,
                 {modifier(leftCtrl, Flag::command),
                  modifier(Keycode::menu, Flag::function | Flag::command), pause,
                  modifier(Keycode::menu, Flag::command)},
                 ""},
        HoldCase{"CapsLockNeverBlocks",
                 HoldKey::rightOption,
                 {modifier(Keycode::rightAlt, rightAltDown | Flag::capsLock), pause,
                  modifier(Keycode::rightAlt, Flag::capsLock)},
                 "start,end"},
        HoldCase{"OffIgnoresModifiersButNotEscape",
                 HoldKey::off,
                 {modifier(Keycode::rightAlt, rightAltDown), pause, key(Keycode::escape),
                  modifier(Keycode::rightAlt, 0)},
                 "escape"}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST(ShortcutKeycaps, FollowTheStoredShortcut) {
    const QString key = ShortcutStore::preferencesKey(QStringLiteral("toggleRecording"));
    EXPECT_EQ(shortcutKeycaps(),
              (QStringList{QStringLiteral("⌘"), QStringLiteral("⇧"), QStringLiteral("Space")}));
    EXPECT_EQ(platform::PreferencesStore::standard().string(key),
              QStringLiteral(R"({"carbonKeyCode":49,"carbonModifiers":768})"));

    // Control-Option-K.
    ShortcutStore::shared().setShortcut(toggleRecording(), Shortcut{40, 0x1000 | 0x800});
    EXPECT_EQ(shortcutKeycaps(),
              (QStringList{QStringLiteral("⌥"), QStringLiteral("⌃"), QStringLiteral("K")}));

    // Clearing a shortcut with a default remembers that it was cleared.
    ShortcutStore::shared().setShortcut(toggleRecording(), std::nullopt);
    EXPECT_TRUE(shortcutKeycaps().isEmpty());
    EXPECT_EQ(platform::PreferencesStore::standard().object(key), platform::PreferenceValue(false));
    ShortcutStore::shared().declare(toggleRecording());
    EXPECT_TRUE(shortcutKeycaps().isEmpty());

    // A stored value of another form reads as no shortcut.
    platform::PreferencesStore::standard().set(key, QStringLiteral("{\"carbonKeyCode\":\"x\"}"));
    EXPECT_TRUE(shortcutKeycaps().isEmpty());
}

TEST(HotkeyManager, SeesKeysOnTheRealServerWithoutTakingThemFromOtherApplications) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setHoldKey(HoldKey::rightOption);
    HotkeyManager& manager = HotkeyManager::shared();
    QStringList log;
    logCallbacks(manager, log);
    manager.start();

    X11Peer other = X11Peer::textField();
    ASSERT_FALSE(other.waitForLine(QStringLiteral("focused")).isEmpty());
    testsupport::XTestKeyboard keyboard;

    // The toggle fires on release, once per press, also while the key repeats.
    for (int press = 1; press <= 2; ++press) {
        keyboard.press(XK_Control_L);
        keyboard.press(XK_Shift_L);
        keyboard.press(XK_space);
        testsupport::spinFor(std::chrono::milliseconds(press == 1 ? 50 : 1200));
        EXPECT_EQ(log.count(QStringLiteral("toggle")), press - 1);
        keyboard.release(XK_space);
        keyboard.release(XK_Shift_L);
        keyboard.release(XK_Control_L);
        EXPECT_TRUE(testsupport::waitUntil(
            [&log, press] { return log.count(QStringLiteral("toggle")) == press; }));
    }
    log.clear();

    // A hold of right Alt, then Escape.
    keyboard.pressCode(Keycode::rightAlt);
    const auto logReaches = [&log](const char* expected) {
        return testsupport::waitUntil(
            [&log, expected] { return log.join(u',') == QString::fromLatin1(expected); });
    };
    EXPECT_TRUE(logReaches("start"));
    keyboard.releaseCode(Keycode::rightAlt);
    EXPECT_TRUE(logReaches("start,end"));
    keyboard.press(XK_Escape);
    keyboard.release(XK_Escape);
    EXPECT_TRUE(logReaches("start,end,escape"));

    // Typing still reaches the focused application.
    keyboard.press(XK_o);
    keyboard.release(XK_o);
    keyboard.press(XK_k);
    keyboard.release(XK_k);
    EXPECT_EQ(other.waitForLine(QStringLiteral("text ok")), QStringLiteral("text ok"));
    EXPECT_EQ(log.size(), 3);
}

// Raw key events must keep coming while a keyboard grab is active, our own shortcut grab as much
// as another client's: a modifier released while the shortcut's key is down would otherwise stay
// down for the hold-key logic and block every later hold.
TEST(HotkeyManager, FollowsKeysDuringKeyboardGrabs) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setHoldKey(HoldKey::rightOption);
    HotkeyManager& manager = HotkeyManager::shared();
    QStringList log;
    logCallbacks(manager, log);
    manager.start();
    testsupport::XTestKeyboard keyboard;
    const auto logReaches = [&log](const QString& expected) {
        return testsupport::waitUntil([&log, expected] { return log.join(u',') == expected; });
    };

    const QList<QList<unsigned long>> releaseOrders{
        {XK_space, XK_Shift_L, XK_Control_L},
        {XK_Control_L, XK_Shift_L, XK_space},
        {XK_Shift_L, XK_space, XK_Control_L},
        {XK_Control_L, XK_space, XK_Shift_L},
    };
    for (const QList<unsigned long>& order : releaseOrders) {
        log.clear();
        keyboard.press(XK_Control_L);
        keyboard.press(XK_Shift_L);
        keyboard.press(XK_space);
        testsupport::spinFor(std::chrono::milliseconds(50));
        for (const unsigned long keysym : order) {
            keyboard.release(keysym);
        }
        EXPECT_TRUE(logReaches(QStringLiteral("toggle")));
        keyboard.pressCode(Keycode::rightAlt);
        EXPECT_TRUE(logReaches(QStringLiteral("toggle,start")))
            << "release order starting with keysym " << order.front();
        keyboard.releaseCode(Keycode::rightAlt);
        EXPECT_TRUE(logReaches(QStringLiteral("toggle,start,end")));
    }

    // Escape is seen while another application holds the keyboard.
    log.clear();
    X11Peer other = X11Peer::keyboardGrab();
    ASSERT_FALSE(other.waitForLine(QStringLiteral("grabbed")).isEmpty());
    keyboard.press(XK_Escape);
    keyboard.release(XK_Escape);
    EXPECT_TRUE(logReaches(QStringLiteral("escape")));
}

// Types Escape, then the toggle shortcut, from another client that holds the X server for a
// moment meanwhile. The keys are delivered while it holds it, but a connection that must ask the
// server something before it can hand a key on (the monitor's, after a keyboard mapping change)
// waits, while the shortcut's grab, which only reads, goes on.
std::jthread typeWhileHoldingTheServer() {
    return std::jthread([] {
        Display* display = XOpenDisplay(nullptr);
        KeySym unused = XK_F35;
        XChangeKeyboardMapping(display, 255, 1, &unused, 1);
        XSync(display, False);
        XGrabServer(display);
        const auto tap = [display](std::initializer_list<KeySym> keysyms) {
            for (const KeySym keysym : keysyms) {
                XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, 0);
            }
            for (const KeySym keysym : keysyms) {
                XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, 0);
            }
            XSync(display, False);
        };
        tap({XK_Escape});
        tap({XK_Control_L, XK_Shift_L, XK_space});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        XUngrabServer(display);
        XCloseDisplay(display);
    });
}

// The shortcut and the other keys come on connections of their own; an Escape typed before the
// shortcut must still reach the coordinator first, or it would cancel the recording the shortcut
// just started.
TEST(HotkeyManager, AnEscapeTypedBeforeTheToggleIsReportedBeforeIt) {
    RUN_IN_OWN_SERVICES();
    HotkeyManager& manager = HotkeyManager::shared();
    QStringList log;
    logCallbacks(manager, log);
    manager.start();
    {
        const std::jthread typing = typeWhileHoldingTheServer();
        EXPECT_TRUE(testsupport::waitUntil([&] { return log.size() == 2; }));
    }
    EXPECT_EQ(log.join(u','), QStringLiteral("escape,toggle"));
}

} // namespace
