#include "core/PermissionsManager.h"

#include "core/AppSettings.h"
#include "support/EventLoopWait.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentSoundServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The test drives the polls itself, except where a real poll is the point.
constexpr std::chrono::milliseconds manualPolling = 24h;

class PermissionsManagerTest : public testing::Test {
protected:
    PermissionsManagerTest()
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , settings(preferences, platform::LoginItem(QString(), QString()), [](const QString&) {}) {}

    static QByteArray unreachablePulseServer(const QTemporaryDir& dir) {
        return ("unix:" + dir.filePath(QStringLiteral("nothing-listens"))).toUtf8();
    }

    QTemporaryDir dir;
    platform::PreferencesStore preferences;
    AppSettings settings;
    const PrivateXServer withoutXTest{{QStringLiteral("-extension"), QStringLiteral("XTEST")}};
};

TEST_F(PermissionsManagerTest, CreationAlreadyReflectsTheSystem) {
    PermissionsManager manager(settings, manualPolling);
    EXPECT_EQ(manager.microphone(), MicrophoneState::granted);
    EXPECT_EQ(manager.accessibility(), AccessibilityState::granted);
    EXPECT_TRUE(settings.accessibilityEverGranted());
    EXPECT_EQ(preferences.object(QStringLiteral("accessibilityEverGranted")),
              platform::PreferenceValue(true));
}

TEST_F(PermissionsManagerTest, MissingSoundServerDeniesTheMicrophone) {
    const ScopedEnvironment server("PULSE_SERVER", unreachablePulseServer(dir));
    PermissionsManager manager(settings, manualPolling);
    EXPECT_EQ(manager.microphone(), MicrophoneState::denied);
}

TEST_F(PermissionsManagerTest, TrustFollowsXTestAndRemembersItWasGranted) {
    ASSERT_FALSE(withoutXTest.display().isEmpty());
    const QByteArray trustedDisplay = qgetenv("DISPLAY");
    std::optional<ScopedEnvironment> display;
    display.emplace("DISPLAY", withoutXTest.display().toLatin1());

    PermissionsManager manager(settings, manualPolling);
    EXPECT_EQ(manager.accessibility(), AccessibilityState::missing);
    EXPECT_FALSE(settings.accessibilityEverGranted());

    QSignalSpy everGranted(&settings, &AppSettings::accessibilityEverGrantedChanged);
    QSignalSpy changed(&manager, &PermissionsManager::accessibilityChanged);
    display.emplace("DISPLAY", trustedDisplay);
    manager.refresh();
    manager.refresh();
    EXPECT_EQ(manager.accessibility(), AccessibilityState::granted);
    EXPECT_EQ(everGranted.count(), 1) << "remembered once, not on every poll";
    EXPECT_EQ(changed.count(), 1);

    display.emplace("DISPLAY", withoutXTest.display().toLatin1());
    manager.refresh();
    EXPECT_EQ(manager.accessibility(), AccessibilityState::stale);

    // A later launch remembers that trust was granted before.
    const AppSettings relaunched(preferences, platform::LoginItem(QString(), QString()),
                                 [](const QString&) {});
    EXPECT_TRUE(relaunched.accessibilityEverGranted());
}

TEST_F(PermissionsManagerTest, ChangeIsSeenWithinOnePoll) {
    std::optional<ScopedEnvironment> server;
    server.emplace("PULSE_SERVER", unreachablePulseServer(dir));
    PermissionsManager manager(settings);
    ASSERT_EQ(manager.microphone(), MicrophoneState::denied);

    QSignalSpy changed(&manager, &PermissionsManager::microphoneChanged);
    server.reset();
    // One poll interval plus generous slack for a loaded machine.
    EXPECT_TRUE(changed.wait(10000));
    EXPECT_EQ(manager.microphone(), MicrophoneState::granted);
}

// The periodic poll never waits for the sound server on the main thread: with a server that
// takes the connection and never answers, the interface goes on while the poll waits, and the
// state follows once the poll has given up on the server.
TEST_F(PermissionsManagerTest, AHungSoundServerDoesNotHoldUpThePoll) {
    PermissionsManager manager(settings, 20ms);
    ASSERT_EQ(manager.microphone(), MicrophoneState::granted);
    const SilentSoundServer hung;
    ASSERT_TRUE(hung.isListening());
    QSignalSpy changed(&manager, &PermissionsManager::microphoneChanged);

    // The event loop runs while a poll is connected and waiting: a poll on the main thread
    // would have given up (and denied) before this loop could see its connection.
    ASSERT_TRUE(testsupport::waitUntil([&] { return hung.hasCaller(); }, 10s));
    EXPECT_EQ(manager.microphone(), MicrophoneState::granted) << "the poll held up the interface";
    EXPECT_TRUE(changed.wait(10000));
    EXPECT_EQ(manager.microphone(), MicrophoneState::denied);
}

TEST_F(PermissionsManagerTest, FirstRequestWhileMissingIsThePromptLaterOnesOpenSettings) {
    // A stand-in for the desktop's settings program records how it was started.
    const QString record = dir.filePath(QStringLiteral("opened"));
    const QString program = dir.filePath(QStringLiteral("gnome-control-center"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnvironment path("PATH", (dir.path() + ":" + qgetenv("PATH")).toUtf8());
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", QByteArray("GNOME"));
    const ScopedEnvironment display("DISPLAY", withoutXTest.display().toLatin1());

    PermissionsManager manager(settings, manualPolling);
    ASSERT_EQ(manager.accessibility(), AccessibilityState::missing);
    QSignalSpy prompt(&manager, &PermissionsManager::accessibilityPromptShownChanged);
    manager.requestAccessibility();
    EXPECT_TRUE(manager.accessibilityPromptShown());
    EXPECT_EQ(prompt.count(), 1);
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(record)) << "the first request opens no settings page";

    manager.requestAccessibility();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), "privacy\n");
    EXPECT_EQ(prompt.count(), 1);
}

} // namespace
