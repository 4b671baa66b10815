// The microphone page in the application binary follows the sound server: refused while none
// answers, granted (and moving on by itself) once one does.
#include "OnboardingWalk.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"
#include "support/SettingsStandIn.h"
#include "support/XTestPointer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace onboardingwalk;
using testsupport::AccessibilityTree;
using testsupport::AccessibleNode;
using testsupport::AppProcess;
using testsupport::saveScreenshot;
using testsupport::spinFor;
using testsupport::waitUntil;

namespace {

// Whether that part of the screen shows anything in the palette's green, the colour of the
// microphone's state word once it is allowed.
bool showsGreen(const QRect& area) {
    const QImage pixels = QGuiApplication::primaryScreen()
                              ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                              .toImage();
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = pixels.pixelColor(x, y);
            if (colour.green() > colour.red() + 80 && colour.green() > colour.blue() + 60) {
                return true;
            }
        }
    }
    return false;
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

TEST(MicrophoneWalk, ThePageFollowsTheSoundServer) {
    RUN_IN_OWN_SERVICES();
    const QTemporaryDir dir;
    const testsupport::SettingsStandIn settings;
    SoundServer sound(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), sound.address());
    environment.insert(QStringLiteral("PATH"),
                       settings.folder() + u':' + environment.value(QStringLiteral("PATH")));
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
    EXPECT_EQ(settings.waitForOpenedPage(), QByteArray("sound"));

    // The server starts: the page notices and moves on once, to the accessibility step.
    sound.start();
    expectPage(tree, typingTitle, "the sound server came up");
    spinFor(1500ms);
    EXPECT_TRUE(shows(tree, label, typingTitle)) << "moved more than one step";

    // Back on the microphone step, the page follows the server going away.
    ASSERT_TRUE(tree.press(button, QStringLiteral("Back")));
    expectPage(tree, microphoneTitle, "Back");
    sound.stop();
    expectPage(tree, microphoneOffTitle, "the sound server went away");

    // It comes back, and the user clicks Back as soon as the page turns green, before the page
    // moves on by itself 0.6 s later: the user stays where Back took them.
    const QList<AccessibleNode> notch = tree.showing(label, QStringLiteral("Mic, blocked"));
    const QList<AccessibleNode> back = tree.showing(button, QStringLiteral("Back"));
    ASSERT_FALSE(notch.isEmpty());
    ASSERT_FALSE(back.isEmpty());
    sound.start();
    ASSERT_TRUE(waitUntil([&] { return showsGreen(notch.first().extents); }, 10s));
    testsupport::XTestPointer().click(back.first().extents.center());
    expectPage(tree, welcomeTitle, "Back right after the grant");
}

} // namespace
