// The panel on a real X server, pressed through XTest as a user would.
#include "PrivateXRun.h"
#include "X11Client.h"
#include "overlay/NotchController.h"
#include "overlay/NotchPanel.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Generous waits for real events; never a measure of speed.
constexpr int eventWaitMilliseconds = 5000;
constexpr int settleMilliseconds = 300;

// Waits until condition holds (it is evaluated once per round, so it may consume events).
template <typename Condition> bool waitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > eventWaitMilliseconds) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

class NotchPanelX11Test : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server";
        }
        controller.onTapRecording = [this] { ++taps; };
    }

    void showAndWait(const NotchContent& content) {
        controller.show(content);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.panel()));
        QTest::qWait(settleMilliseconds);
    }

    // The middle of the panel's top band, over the camera notch's place.
    QPoint panelCentre() {
        const QRect frame = controller.panel().geometry();
        return {frame.center().x(), frame.top() + 17};
    }

    X11Client client;
    NotchController controller;
    int taps = 0;
};

TEST_F(NotchPanelX11Test, HangsFromTheTopEdgeOfTheScreen) {
    if (!inPrivateXServer()) {
        return;
    }
    showAndWait(NotchContent::recording(QDateTime::currentDateTimeUtc()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = client.frameOf(controller.panel().winId());
    EXPECT_EQ(frame.size(), QSize(320, 34));
    EXPECT_EQ(frame.top(), screen.top());
    EXPECT_EQ(frame.left(), screen.left() + (screen.width() - 320) / 2);
}

TEST_F(NotchPanelX11Test, ClickOnTheRecordingStopsItOnceAndKeepsTheOtherClientsFocus) {
    if (!inPrivateXServer()) {
        return;
    }
    const auto editor = client.createWindow(QRect(200, 300, 400, 200));
    client.focus(editor);
    showAndWait(NotchContent::recording(QDateTime::currentDateTimeUtc()));

    client.click(panelCentre());
    EXPECT_TRUE(waitFor([&] { return taps > 0; }));
    QTest::qWait(settleMilliseconds);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(client.focused(), editor);
}

TEST_F(NotchPanelX11Test, ClicksPassThroughWhileTranscribing) {
    if (!inPrivateXServer()) {
        return;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const auto below = client.createWindow(QRect(screen.left(), screen.top(), screen.width(), 200));
    showAndWait(NotchContent::transcribing(QDateTime::currentDateTimeUtc()));

    client.click(panelCentre());
    EXPECT_TRUE(waitFor([&] { return client.takeButtonPresses(below) == 1; }));

    // The same click on a recording reaches the panel, not the window below.
    showAndWait(NotchContent::recording(QDateTime::currentDateTimeUtc()));
    client.click(panelCentre());
    EXPECT_TRUE(waitFor([&] { return taps == 1; }));
    EXPECT_EQ(client.takeButtonPresses(below), 0);
}

// The panel starts smaller than a message, whether hidden or showing a recording: the message's
// button at its far end, where the panel grew, takes the click.
TEST_F(NotchPanelX11Test, AMessageButtonTakesTheClickWhereThePanelGrew) {
    if (!inPrivateXServer()) {
        return;
    }
    std::optional<NotchAction> chosen;
    controller.onAction = [&chosen](NotchAction action) { chosen = action; };
    const std::optional<NotchContent> shownBefore[] = {
        std::nullopt, NotchContent::recording(QDateTime::currentDateTimeUtc())};
    for (const auto& before : shownBefore) {
        if (before) {
            showAndWait(*before);
        }
        chosen.reset();
        showAndWait(NotchContent::message({NotchIcon::micOff, NotchTone::warn,
                                           QStringLiteral("Microphone is off"), std::nullopt,
                                           NotchAction::openMicrophoneSettings, 5}));
        ASSERT_TRUE(waitFor([&] { return !controller.panel().isAnimatingFrame(); }));
        const auto* button = controller.panel().findChild<QAbstractButton*>();
        ASSERT_NE(button, nullptr);

        client.click(button->mapToGlobal(button->rect().center()));
        EXPECT_TRUE(waitFor([&] { return chosen.has_value(); }));
        EXPECT_EQ(chosen, NotchAction::openMicrophoneSettings);
        controller.hide();
    }
}

} // namespace
