#pragma once

#include "support/AccessibilityTree.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>

namespace testsupport {

// The application binary itself, started as a user starts it: in the test's private HOME and
// XDG folders (tools/sandbox), on the X, sound and D-Bus servers of the run, with its
// accessibility tree published over AT-SPI. Stopped with the object.
class AppProcess {
public:
    // `program`: another copy of the binary, such as one placed in a downloads folder.
    explicit AppProcess(const QStringList& arguments = {},
                        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                        const QString& program = programPath());
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // The built binary (build/Brisselwand/brisselwand).
    static QString binaryPath();
    // What the tests start: the built binary, or, when the build lies under /tmp (a checkout
    // there), a copy outside it, since from /tmp the application asks to be installed first.
    static QString programPath();

    qint64 pid() const { return process_.processId(); }
    AccessibilityTree accessibility() const { return AccessibilityTree(pid()); }

    // Waits until the application has registered with the accessibility bus, which it does once
    // its event loop runs; false when it did not or when it exited first.
    bool waitUntilRunning(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Waits for the process to end by itself; its exit code, or none when it did not end (or
    // crashed).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    // Everything the process wrote to standard output and error so far.
    QString output();

private:
    QProcess process_;
    QByteArray output_;
};

// Saves the whole X screen as <build>/screenshots/<name>.png, to be looked at; the path written.
// `display` names another X server than the run's (":N").
QString saveScreenshot(const QString& name, const QString& display = {});

} // namespace testsupport
