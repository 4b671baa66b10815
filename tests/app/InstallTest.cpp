// Installing for real in the test's private HOME: a copy started from
// ~/Downloads installs itself into ~/.local/bin, hands over to the installed
// copy and quits; a destination that cannot be written leaves everything as it
// was.
#include "X11Desktop.h"
#include "platform/SingleInstance.h"
#include "shell/SelfInstall.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"
#include "support/XTestKeyboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

// Xlib's macros (None, Status...) must not reach the headers above.
#include <X11/keysym.h>

using testsupport::AppProcess;
using testsupport::waitUntil;

namespace {

// The label the tests look up through AT-SPI to find the install button.
const QString installButton = QStringLiteral("Install and relaunch");

// Gives an empty array when the file cannot be opened, so a comparison fails instead of throwing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. It is true only if every byte was written.
bool writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The application as a user downloaded it.
QString downloadedCopy() {
    // The downloaded copy sits in the test's private home under Downloads. It is given owner read,
    // write and execute, so it can be started.
    const QString path = QDir::home().filePath(QStringLiteral("Downloads/brisselwand"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::copy(AppProcess::binaryPath(), path);
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Lists every file in the program's folder, hidden ones included. An exact match against the
// program's name then shows that nothing else was left there.
QStringList programFolder(const InstallPaths& paths) {
    return QDir(QFileInfo(paths.program).absolutePath())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The overlay shows as a popup window of the given process.
bool showsOverlay(const X11Desktop& desktop, qint64 pid) {
    const QList<X11Desktop::Window> windows = desktop.windowsOf(pid);
    return std::any_of(windows.begin(), windows.end(),
                       [](const X11Desktop::Window& window) { return window.popup; });
}

} // namespace

TEST(Install, ADownloadedCopyInstallsItselfAndHandsOverToTheInstalledCopy) {
    RUN_IN_OWN_SERVICES();
    const InstallPaths paths = InstallPaths::forUser();
    // An older file already stands at the destination, so the test can check that it ends up in
    // the trash.
    ASSERT_TRUE(writeFile(paths.program, "an older copy"));
    X11Desktop desktop;
    AppProcess app({}, QProcessEnvironment::systemEnvironment(), downloadedCopy());
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const testsupport::AccessibilityTree tree = app.accessibility();
    ASSERT_TRUE(tree.waitForShowing(QStringLiteral("push button"), installButton))
        << testsupport::AccessibilityTree::describe(tree.snapshot()).toStdString();
    EXPECT_TRUE(tree.waitForShowing(QStringLiteral("push button"), QStringLiteral("Quit")));
    testsupport::saveScreenshot(QStringLiteral("shell-install-screen"));

    // Return presses the window's default button, once the window has the keyboard.
    ASSERT_TRUE(waitUntil([&] {
        // Finds every showing node named "Brisselwand", whatever its role. One of them must have
        // the "active" state before the key is sent.
        const QList<testsupport::AccessibleNode> windows =
            tree.showing(QString(), QStringLiteral("Brisselwand"));
        return std::any_of(windows.begin(), windows.end(),
                           [](const auto& window) { return window.has(QStringLiteral("active")); });
    })) << testsupport::AccessibilityTree::describe(tree.snapshot()).toStdString();
    // The key goes through XTest, as a real keyboard's would.
    testsupport::XTestKeyboard().chord({XK_Return});
    // This copy quits once the installed one runs.
    EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
    // The holder of the single-instance claim is the copy that now runs. It must be a process
    // other than the downloaded one.
    const qint64 installed = platform::SingleInstance().holder();
    ASSERT_GT(installed, 0);
    EXPECT_NE(installed, app.pid());
    // The /proc exe link of that process shows it was started from the installed path.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(installed)).symLinkTarget(),
              paths.program);

    // The installed program is byte for byte the build.
    EXPECT_EQ(readFile(paths.program), readFile(AppProcess::binaryPath()));
    // The older copy went to the XDG trash under the data location, keeping its contents.
    EXPECT_EQ(readFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QStringLiteral("/Trash/files/brisselwand")),
              "an older copy");
    // Only the program is left in its folder.
    EXPECT_EQ(programFolder(paths), QStringList{QStringLiteral("brisselwand")});
    EXPECT_TRUE(readFile(paths.icon).startsWith("<svg"));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    // desktop-file-validate must accept the desktop entry. Its merged output explains any failure.
    validate.start(QStringLiteral("desktop-file-validate"), {paths.desktopEntry});
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    // The entry's Exec line names the installed program.
    EXPECT_TRUE(readFile(paths.desktopEntry).contains("Exec=" + paths.program.toUtf8()));

    // The installed copy does not ask to be installed again (the test's home folder lies in
    // /tmp): it greets a new user. The shortcut now belongs to it.
    ASSERT_TRUE(testsupport::AccessibilityTree(installed).waitForShowing(
        QStringLiteral("push button"), QStringLiteral("Get started")));
    // The installed copy answers the shortcut by showing its overlay.
    desktop.pressToggleShortcut();
    EXPECT_TRUE(waitUntil([&] { return showsOverlay(desktop, installed); }));
    ::kill(static_cast<pid_t>(installed), SIGTERM);
}

TEST(Install, ADestinationThatCannotBeWrittenShowsTheErrorAndKeepsTheOldCopy) {
    RUN_IN_OWN_SERVICES();
    const InstallPaths paths = InstallPaths::forUser();
    const QString folder = QFileInfo(paths.program).absolutePath();
    // Root writes into any folder of its own; a folder of the kernel's it cannot write either.
    const bool root = geteuid() == 0;
    // As root, the program folder is a link to a kernel folder that root cannot add files to. Its
    // parent is made first so the link can be created. In this branch no older copy exists.
    if (root) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ASSERT_TRUE(QFile::link(QStringLiteral("/sys/kernel"), folder));
    } else {
        ASSERT_TRUE(writeFile(paths.program, "an older copy"));
        // As a normal user, the folder is readable and searchable by its owner but not writable.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    AppProcess app({}, QProcessEnvironment::systemEnvironment(), downloadedCopy());
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const testsupport::AccessibilityTree tree = app.accessibility();
    ASSERT_TRUE(tree.waitForShowing(QStringLiteral("push button"), installButton));

    ASSERT_TRUE(tree.press(QStringLiteral("push button"), installButton));
    // Searches the whole tree for a node whose name starts with the message and then the folder's
    // path.
    const auto showsError = [&] {
        const QList<testsupport::AccessibleNode> nodes = tree.snapshot();
        return std::any_of(
            nodes.begin(), nodes.end(), [&](const testsupport::AccessibleNode& node) {
                return node.name.startsWith(QStringLiteral("Could not write to ") + folder);
            });
    };
    EXPECT_TRUE(waitUntil(showsError))
        << testsupport::AccessibilityTree::describe(tree.snapshot()).toStdString();
    testsupport::saveScreenshot(QStringLiteral("shell-install-error"));
    // After the error the application keeps running rather than quitting.
    testsupport::spinFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(app.isRunning());
    // The button stays available for another try.
    const std::optional<testsupport::AccessibleNode> button =
        tree.waitForShowing(QStringLiteral("push button"), installButton);
    ASSERT_TRUE(button.has_value());
    EXPECT_TRUE(button->has(QStringLiteral("enabled")));
    // Only the normal user's branch has an older copy to check. Write access is given back
    // afterwards, since files in a folder without it cannot be removed.
    if (!root) {
        EXPECT_EQ(readFile(paths.program), "an older copy");
        EXPECT_EQ(programFolder(paths), QStringList{QStringLiteral("brisselwand")});
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
}
