// The controller's show, hide and auto-hide, driven by a clock the test advances.
#include "overlay/NotchController.h"

#include "ManualClock.h"
#include "overlay/NotchPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Builds a warning message with no subtitle. The same duration is later passed to show() as the
// hide delay.
NotchMessage message(const QString& title, double duration,
                     std::optional<NotchAction> action = std::nullopt) {
    return {NotchIcon::warning, NotchTone::warn, title, std::nullopt, action, duration};
}

class NotchControllerTest : public testing::Test {
protected:
    void showMessage(const QString& title, double duration) {
        controller.show(NotchContent::message(message(title, duration)), duration);
    }
    // Counts as shown only if the model holds non-hidden content and the panel is also visible.
    bool shown() {
        return !controller.model().content().is<NotchContent::Hidden>() &&
               controller.panel().isVisible();
    }

    ManualClock clock;
    NotchController controller{clock};
};

TEST_F(NotchControllerTest, MessageHidesAfterItsDurationAndALaterShowResetsIt) {
    // First's hide is due at 3 s. Second, shown at 2 s for 5 s, moves the hide to 7 s, so the
    // panel is still shown at 6.9 s and hidden at 7.1 s. A pending count of 0 proves First's hide
    // was cancelled, not just overtaken.
    showMessage("First", 3);
    clock.advance(2);
    showMessage("Second", 5);
    clock.advance(4.9);
    EXPECT_TRUE(shown());
    clock.advance(0.2);
    EXPECT_FALSE(shown());
    EXPECT_EQ(clock.pending(), 0);
}

TEST_F(NotchControllerTest, ContentWithoutDurationCancelsThePendingHideAndStays) {
    showMessage("Copied", 2);
    // A show without a duration leaves no hide pending, so 600 s later the recording is still up.
    controller.show(NotchContent::recording(clock.now()));
    clock.advance(600);
    EXPECT_TRUE(controller.model().content().is<NotchContent::Recording>());
    EXPECT_TRUE(controller.panel().isVisible());
}

TEST_F(NotchControllerTest, HoveringPostponesTheHideAndIsReadAgainEvery1point5Seconds) {
    showMessage("No microphone", 3);
    clock.advance(1);
    // When the hide comes due while the pointer is over the panel, the panel stays and hovering is
    // read again 1.5 s later. The hide therefore lands at 6.0 s, not at 4.7 s when the pointer
    // leaves.
    controller.model().setHovering(true);
    clock.advance(2.5); // due at 3 s: re-check at 4.5 s
    EXPECT_TRUE(shown());
    clock.advance(1.2); // 4.7 s: re-checked at 4.5, next at 6.0
    EXPECT_TRUE(shown());
    controller.model().setHovering(false);
    clock.advance(1.2); // 5.9 s
    EXPECT_TRUE(shown());
    clock.advance(0.1); // 6.0 s
    EXPECT_FALSE(shown());
}

TEST_F(NotchControllerTest, HideCancelsAndClearsHovering) {
    showMessage("Hello", 3);
    controller.model().setHovering(true);
    // hide() drops the pending hide and clears hovering in one step.
    controller.hide();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(controller.model().hovering());
    EXPECT_EQ(clock.pending(), 0);
}

TEST_F(NotchControllerTest, PanelTakesClicksOnlyForRecordingAndMessages) {
    const QDateTime now = clock.now();
    const struct {
        NotchContent content;
        bool ignores;
    } cases[] = {
        {NotchContent::recording(now), false}, {NotchContent::transcribing(now), true},
        {NotchContent::done("Hi"), true},      {NotchContent::message(message("Hi", 3)), false},
        {NotchContent::hidden(), true},
    };
    for (const auto& c : cases) {
        // Hovering is set again before every show, so each case checks on its own whether that
        // show clears it.
        controller.model().setHovering(true);
        controller.show(c.content);
        // The variant index is printed so a failure names its case.
        EXPECT_EQ(controller.panel().ignoresMouseEvents(), c.ignores) << c.content.value.index();
        // A pointer left over a panel that stopped taking clicks cannot hold it on screen.
        EXPECT_EQ(controller.model().hovering(), !c.ignores);
    }
}

TEST_F(NotchControllerTest, ActionHidesBeforeTheCallbackSoTheCallbacksContentStays) {
    std::optional<NotchAction> received;
    controller.onAction = [&](NotchAction action) {
        received = action;
        EXPECT_TRUE(controller.model().content().is<NotchContent::Hidden>());
        controller.show(NotchContent::transcribing(clock.now()));
    };
    // The pending hide at 8 s is cancelled when the action hides the panel first. The transcribing
    // content shown by the callback has no duration, so it survives 10 s.
    controller.show(NotchContent::message(message("Failed", 8, NotchAction::retry)), 8);
    controller.relayAction(NotchAction::retry);
    EXPECT_EQ(received, NotchAction::retry);
    EXPECT_TRUE(controller.model().content().is<NotchContent::Transcribing>());
    EXPECT_TRUE(controller.panel().isVisible());
    clock.advance(10);
    EXPECT_TRUE(controller.panel().isVisible());
}

TEST_F(NotchControllerTest, TapOnRecordingReachesTheCallbackAndChangesNothingElse) {
    int taps = 0;
    // With no callback set, relayTapRecording() must do nothing and must not crash.
    controller.relayTapRecording(); // no callback yet: nothing happens
    controller.onTapRecording = [&] { ++taps; };
    const NotchContent recording = NotchContent::recording(clock.now());
    controller.show(recording);
    controller.relayTapRecording();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(controller.model().content(), recording);
}

TEST_F(NotchControllerTest, PanelHangsCentredFromTheTopEdgeAndAnimatesOnlyWhileVisible) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    controller.show(NotchContent::recording(clock.now()));
    NotchPanel& panel = controller.panel();
    EXPECT_FALSE(panel.isAnimatingFrame());
    const QRect frame = panel.targetFrame();
    // The panel is 24 wider than the model's body (296 + 24 = 320 here, 432 + 24 = 456 below),
    // which leaves room for the two 12-point shoulders.
    EXPECT_EQ(frame.size(), QSize(320, 34));
    EXPECT_EQ(frame.top(), screen.top());
    EXPECT_EQ(frame.center().x(), screen.center().x());
    // Shown from hidden, the panel jumps straight to its target frame. Only a resize of a visible
    // panel animates, so showing again after hide() jumps once more.
    EXPECT_EQ(panel.geometry(), frame);

    controller.show(NotchContent::done("Hello there"), 2);
    EXPECT_TRUE(panel.isAnimatingFrame());
    EXPECT_EQ(panel.targetFrame().size(), QSize(456, 86));
    EXPECT_EQ(panel.targetFrame().top(), screen.top());

    controller.hide();
    EXPECT_FALSE(panel.isVisible());
    controller.show(NotchContent::done("Hello there"), 2);
    EXPECT_FALSE(panel.isAnimatingFrame());
}

TEST_F(NotchControllerTest, ShakeCountsUp) {
    controller.shake();
    controller.shake();
    // Each shake() raises the tick by one, even when nothing else changed.
    EXPECT_EQ(controller.model().shakeTick(), 2);
}

TEST(NotchControllerShared, IsOneInstance) {
    // The shared controller is one instance and starts hidden.
    EXPECT_EQ(&NotchController::shared(), &NotchController::shared());
    EXPECT_TRUE(NotchController::shared().model().content().is<NotchContent::Hidden>());
}

} // namespace
