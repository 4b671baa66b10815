// A new user walks the first onboarding pages in the application binary itself, on X, sound and
// D-Bus servers of the test's own: keys and clicks through XTest, what a screen reader finds
// over AT-SPI.
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"
#include "support/XTestKeyboard.h"
#include "support/XTestPointer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::AccessibilityTree;
using testsupport::AccessibleNode;
using testsupport::AppProcess;
using testsupport::saveScreenshot;
using testsupport::spinFor;

namespace {

const QString button = QStringLiteral("push button");
const QString label = QStringLiteral("label");

// Texts that tell the pages apart.
const QString welcomeTitle = QStringLiteral("Speak.\nIt types itself.");
const QString microphoneTitle = QStringLiteral("Let it listen.\nOnly when you ask.");
const QString microphoneOffTitle = QStringLiteral("Microphone is off.\nNo sound server answers.");
const QString typingTitle = QStringLiteral("Let it type.\nOnly Ctrl+V, nothing else.");

bool shows(const AccessibilityTree& tree, const QString& role, const QString& name) {
    return !tree.showing(role, name).isEmpty();
}

// Waits for the page with this title, then makes sure it stays: one press moves one step.
void expectPage(const AccessibilityTree& tree, const QString& title, const char* where) {
    ASSERT_TRUE(tree.waitForShowing(label, title))
        << where << "\n"
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    spinFor(900ms);
    EXPECT_TRUE(shows(tree, label, title)) << where << ": the page moved on by itself";
}

// Every control and text a screen reader meets on the shown page has a name.
void expectNamed(const AccessibilityTree& tree, const QStringList& names) {
    const QList<AccessibleNode> nodes = tree.snapshot();
    for (const AccessibleNode& node : nodes) {
        if (node.has(QStringLiteral("showing")) && (node.role == button || node.role == label)) {
            EXPECT_FALSE(node.name.isEmpty()) << node.role.toStdString() << " without a name";
        }
    }
    for (const QString& name : names) {
        EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(),
                                [&](const AccessibleNode& node) {
                                    return node.name == name && node.has(QStringLiteral("showing"));
                                }))
            << "nothing named \"" << name.toStdString() << "\"\n"
            << AccessibilityTree::describe(nodes).toStdString();
    }
}

void pressReturn() {
    testsupport::XTestKeyboard keyboard;
    keyboard.press(XK_Return);
    keyboard.release(XK_Return);
}

void clickOn(const AccessibilityTree& tree, const QString& role, const QString& name) {
    const QList<AccessibleNode> found = tree.showing(role, name);
    ASSERT_FALSE(found.isEmpty()) << name.toStdString();
    testsupport::XTestPointer().click(found.first().extents.center());
}

TEST(OnboardingWalk, ReturnClicksBackAndLaterMoveOneStepEach) {
    RUN_IN_OWN_SERVICES();
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const AccessibilityTree tree = app.accessibility();

    expectPage(tree, welcomeTitle, "first run");
    expectNamed(tree, {QStringLiteral("Get started"), QStringLiteral("0:04"),
                       QStringLiteral("Any app"), QStringLiteral("Wherever there is a cursor"),
                       QStringLiteral("Your voice never leaves this computer")});
    EXPECT_FALSE(shows(tree, button, QStringLiteral("Back")));
    saveScreenshot(QStringLiteral("onboarding-welcome"));

    pressReturn();
    expectPage(tree, microphoneTitle, "Return on the welcome page");
    expectNamed(tree, {QStringLiteral("Continue"), QStringLiteral("Later"), QStringLiteral("Back"),
                       QStringLiteral("MICROPHONE"), QStringLiteral("Mic, allowed"),
                       QStringLiteral("Microphone is ready: the sound server answers")});
    saveScreenshot(QStringLiteral("onboarding-microphone-granted"));

    clickOn(tree, button, QStringLiteral("Continue"));
    expectPage(tree, typingTitle, "a click on Continue");
    expectNamed(tree, {QStringLiteral("Continue"), QStringLiteral("Back"),
                       QStringLiteral("Ctrl, V, Paste, allowed"),
                       QStringLiteral("Pasting works in this X11 session")});
    EXPECT_FALSE(shows(tree, button, QStringLiteral("Later")));
    saveScreenshot(QStringLiteral("onboarding-accessibility-granted"));

    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, microphoneTitle, "Back on the accessibility page");
    ASSERT_TRUE(tree.press(button, QStringLiteral("Later")));
    expectPage(tree, typingTitle, "Later on the microphone page");
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, microphoneTitle, "Back again");
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, welcomeTitle, "Back on the microphone page");

    // Return from the welcome page twice lands two steps on, one per press.
    pressReturn();
    expectPage(tree, microphoneTitle, "Return");
    pressReturn();
    expectPage(tree, typingTitle, "Return again");
    pressReturn();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shows(tree, label, typingTitle); }, 10s));
    EXPECT_TRUE(app.isRunning());
}

// A desktop settings program that only writes down how it was started.
QString recordingSettingsStandIn(const QTemporaryDir& dir) {
    const QString script = dir.filePath(QStringLiteral("gnome-control-center"));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/settings-opened\"\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return dir.filePath(QStringLiteral("settings-opened"));
}

// A sound server that can be started and stopped at one address.
class SoundServer {
public:
    explicit SoundServer(const QTemporaryDir& dir)
        : m_home(dir.filePath(QStringLiteral("pulse")))
        , m_socket(m_home + QStringLiteral("/native")) {
        QDir().mkpath(m_home + QStringLiteral("/runtime"));
        QFile::setPermissions(m_home + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner);
    }
    ~SoundServer() { stop(); }

    QString address() const { return QStringLiteral("unix:") + m_socket; }

    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
        // Off the session bus and the X server: the run's own sound server is registered there,
        // and a second one would take that for itself and refuse to start.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(environment);
        m_process.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(m_socket),
             QStringLiteral("-L"), QStringLiteral("module-null-sink")});
        m_process.waitForStarted();
    }

    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished();
        }
    }

private:
    QString m_home;
    QString m_socket;
    QProcess m_process;
};

TEST(OnboardingWalk, MicrophonePageFollowsTheSoundServer) {
    RUN_IN_OWN_SERVICES();
    const QTemporaryDir dir;
    const QString settingsOpened = recordingSettingsStandIn(dir);
    SoundServer sound(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), sound.address());
    environment.insert(QStringLiteral("PATH"),
                       dir.path() + u':' + environment.value(QStringLiteral("PATH")));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    AppProcess app({}, environment);
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const AccessibilityTree tree = app.accessibility();

    expectPage(tree, welcomeTitle, "first run");
    pressReturn();
    expectPage(tree, microphoneOffTitle, "no sound server");
    expectNamed(tree, {QStringLiteral("MICROPHONE · BLOCKED"), QStringLiteral("Mic, blocked"),
                       QStringLiteral("Open the sound settings"),
                       QStringLiteral("Start the sound server"),
                       QStringLiteral("Waiting for access…"), QStringLiteral("Open Settings")});
    EXPECT_FALSE(shows(tree, button, QStringLiteral("Later")));
    saveScreenshot(QStringLiteral("onboarding-microphone-denied"));

    ASSERT_TRUE(tree.press(button, QStringLiteral("Open Settings")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(settingsOpened); }, 10s));
    QFile opened(settingsOpened);
    opened.open(QIODevice::ReadOnly);
    EXPECT_EQ(opened.readAll().trimmed(), QByteArray("sound"));

    // The server starts: the page notices and moves on once, to the accessibility step.
    sound.start();
    expectPage(tree, typingTitle, "the sound server came up");
    spinFor(1500ms);
    EXPECT_TRUE(shows(tree, label, typingTitle)) << "moved more than one step";

    // Back on the microphone step, the page follows the server going away.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, microphoneTitle, "Back");
    sound.stop();
    EXPECT_TRUE(tree.waitForShowing(label, microphoneOffTitle));
}

} // namespace
