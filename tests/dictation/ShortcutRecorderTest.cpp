#include "dictation/ShortcutRecorder.h"

#include "core/AppSettings.h"
#include "dictation/HotkeyManager.h"
#include "platform/KeyEvent.h"
#include "platform/MacKeyCodes.h"
#include "platform/PreferencesStore.h"
#include "support/EventLoopWait.h"
#include "support/OtherClientKeyGrab.h"
#include "support/OwnServices.h"
#include "support/XTestKeyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
// Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using testsupport::waitUntil;

constexpr int keyK = 40;
constexpr int keyJ = 38;
constexpr int ctrlAlt = platform::carbonCommand | platform::carbonOption;

// The recorder in an active window beside a text field, and a log of the callbacks of the
// running HotkeyManager.
class RecorderOnScreen {
public:
    RecorderOnScreen()
        : field_(new QLineEdit(&window_))
        , recorder_(new ShortcutRecorder(
              toggleRecording(),
              [this](std::optional<Shortcut> shortcut) { changes.append(shortcut); }, &window_)) {
        HotkeyManager& manager = HotkeyManager::shared();
        manager.setOnToggle([this] { log << QStringLiteral("toggle"); });
        manager.setOnHoldStart([this] { log << QStringLiteral("start"); });
        manager.setOnEscape([this] { log << QStringLiteral("escape"); });
        manager.start();
        auto* column = new QVBoxLayout(&window_);
        column->addWidget(field_);
        column->addWidget(recorder_);
        window_.show();
        window_.activateWindow();
        EXPECT_TRUE(waitUntil([this] { return window_.isActiveWindow(); }));
    }

    ShortcutRecorder& recorder() { return *recorder_; }

    // Starts recording as a click on the field does, and waits until the field has the keys.
    void startRecording() {
        recorder_->field()->click();
        ASSERT_TRUE(recorder_->isRecording());
        EXPECT_TRUE(waitUntil([this] { return recorder_->field()->hasFocus(); }));
    }

    // Presses the keys in order and releases them in reverse order, a moment later as a hand
    // does.
    void type(std::initializer_list<unsigned long> keysyms) {
        // The keys come after whatever the application has asked of the X server so far, such as
        // letting go of the recorder's keyboard grab. Its event loop runs here only in slices,
        // and a slice that ends right after a slow key handler leaves the request unsent.
        QGuiApplication::sync();
        for (const unsigned long keysym : keysyms) {
            keyboard.press(keysym);
        }
        testsupport::spinFor(std::chrono::milliseconds(50));
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it) {
            keyboard.release(*it);
        }
    }

    // Types where the recorder does not listen, as in another application.
    void typeElsewhere(std::initializer_list<unsigned long> keysyms) {
        field_->setFocus();
        type(keysyms);
    }

    // Lets every event of the keys typed so far arrive.
    void settle() { testsupport::spinFor(std::chrono::milliseconds(300)); }

    QStringList log;
    QList<std::optional<Shortcut>> changes;
    testsupport::XTestKeyboard keyboard;

private:
    QWidget window_;
    QLineEdit* field_;
    ShortcutRecorder* recorder_;
};

std::optional<Shortcut> stored() {
    return ShortcutStore::shared().shortcut(toggleRecording().name);
}

TEST(ShortcutRecorder, RecordsAShortcutThatThenStartsADictationInPlaceOfTheOldOne) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setHoldKey(HoldKey::rightOption);
    RecorderOnScreen screen;
    ShortcutRecorder& recorder = screen.recorder();
    EXPECT_EQ(recorder.field()->accessibleName(), QStringLiteral("Ctrl+Shift+Space"));

    // While recording, right Alt and the current combination reach the recorder, not the
    // dictation; recording the current combination again ends it.
    screen.startRecording();
    screen.keyboard.pressCode(platform::Keycode::rightAlt);
    screen.settle();
    screen.keyboard.releaseCode(platform::Keycode::rightAlt);
    EXPECT_TRUE(recorder.isRecording());
    screen.type({XK_Control_L, XK_Shift_L, XK_space});
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    screen.settle();
    EXPECT_TRUE(screen.log.isEmpty()) << screen.log.join(u',').toStdString();
    EXPECT_EQ(stored(), (Shortcut{49, platform::carbonCommand | platform::carbonShift}));

    // A bare letter is refused and recording goes on.
    screen.startRecording();
    screen.type({XK_k});
    screen.settle();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.field()->accessibleName(), QStringLiteral("Add Ctrl, Alt or Super"));
    screen.type({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_EQ(stored(), (Shortcut{keyK, ctrlAlt}));
    EXPECT_EQ(platform::PreferencesStore::standard().string(
                  QStringLiteral("BrisselwandShortcut_toggleRecording")),
              QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":2304})"));
    ASSERT_EQ(screen.changes.size(), 2);
    EXPECT_EQ(screen.changes.back(), (Shortcut{keyK, ctrlAlt}));
    EXPECT_EQ(recorder.field()->accessibleName(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_TRUE(waitUntil([] { return !HotkeyManager::shared().isPaused(); }));

    // The new combination toggles, the old one no longer does, and right Alt holds again.
    screen.typeElsewhere({XK_Control_L, XK_Shift_L, XK_space});
    screen.typeElsewhere({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(waitUntil([&] { return screen.log.contains(QStringLiteral("toggle")); }));
    screen.settle();
    EXPECT_EQ(screen.log, QStringList{QStringLiteral("toggle")});
    screen.keyboard.pressCode(platform::Keycode::rightAlt);
    EXPECT_TRUE(waitUntil([&] { return screen.log.contains(QStringLiteral("start")); }));
    screen.keyboard.releaseCode(platform::Keycode::rightAlt);
    screen.log.clear();

    // The current combination can be recorded again.
    screen.startRecording();
    screen.type({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_FALSE(recorder.showsInUse());
    EXPECT_EQ(stored(), (Shortcut{keyK, ctrlAlt}));
    screen.settle();
    EXPECT_TRUE(screen.log.isEmpty());

    // Escape cancels and reaches no dictation; a function key alone is a shortcut.
    screen.startRecording();
    screen.type({XK_Escape});
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    screen.settle();
    EXPECT_EQ(stored(), (Shortcut{keyK, ctrlAlt}));
    EXPECT_TRUE(screen.log.isEmpty()) << screen.log.join(u',').toStdString();
    screen.startRecording();
    screen.type({XK_F8});
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_EQ(stored(), (Shortcut{100, 0}));

    // Losing the focus cancels too.
    screen.startRecording();
    recorder.field()->clearFocus();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(HotkeyManager::shared().isPaused());

    // Clearing stores the cleared form and ends every grab.
    recorder.clearButton()->click();
    EXPECT_EQ(platform::PreferencesStore::standard().object(
                  QStringLiteral("BrisselwandShortcut_toggleRecording")),
              platform::PreferenceValue(false));
    EXPECT_EQ(screen.changes.back(), std::nullopt);
    EXPECT_EQ(recorder.field()->accessibleName(), QStringLiteral("Set shortcut"));
    EXPECT_FALSE(recorder.clearButton()->isVisible());
    screen.typeElsewhere({XK_F8});
    screen.typeElsewhere({XK_Control_L, XK_Alt_L, XK_k});
    screen.settle();
    EXPECT_TRUE(screen.log.isEmpty());
}

TEST(ShortcutRecorder, SaysInUseForACombinationAnotherClientHolds) {
    RUN_IN_OWN_SERVICES();
    const testsupport::OtherClientKeyGrab other(XK_j, ControlMask | Mod1Mask);
    // A stored combination that another client took before we started.
    platform::PreferencesStore::standard().set(
        ShortcutStore::preferencesKey(QStringLiteral("toggleRecording")),
        Shortcut{keyJ, ctrlAlt}.toStoredText());
    RecorderOnScreen screen;
    ShortcutRecorder& recorder = screen.recorder();
    EXPECT_TRUE(recorder.showsInUse());
    EXPECT_TRUE(ShortcutStore::shared().isHeldElsewhere(toggleRecording().name));

    screen.startRecording();
    screen.type({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_FALSE(recorder.showsInUse());

    // A new combination that another client holds is refused; the previous one stays in force.
    screen.startRecording();
    screen.type({XK_Control_L, XK_Alt_L, XK_j});
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_TRUE(recorder.showsInUse());
    EXPECT_EQ(stored(), (Shortcut{keyK, ctrlAlt}));
    EXPECT_EQ(screen.changes.size(), 1);
    screen.typeElsewhere({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(waitUntil([&] { return screen.log.contains(QStringLiteral("toggle")); }));
}

} // namespace
