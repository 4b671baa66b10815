/*
 * Starts the application under test as a child process and stops it when the object goes away. The
 * constructor forces accessibility on in the given environment and merges stdout with stderr, so
 * output() returns both. AccessibilityTree finds the process by its pid. waitUntilRunning polls
 * that tree until the application shows up, and waitForExit polls until it ends. programPath
 * decides once which binary the default constructor starts.
 */
#include "support/AppProcess.h"

#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace testsupport {

AppProcess::AppProcess(const QStringList& arguments, QProcessEnvironment environment,
                       const QString& program) {
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    // The result is not checked; a process that failed to start stays NotRunning, which the waits
    // then report.
    process_.waitForStarted();
}

AppProcess::~AppProcess() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    // Terminates first so the application can exit by itself; after 5 seconds it is killed.
    if (!process_.waitForFinished(5'000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString AppProcess::binaryPath() {
    return QStringLiteral(BRISSELWAND_BINARY_DIR "/Brisselwand/brisselwand");
}

QString AppProcess::programPath() {
    // Computed once per test process; every later call returns the same path.
    static const QString path = [] {
        const QString built = binaryPath();
        if (!built.startsWith(QStringLiteral("/tmp/"))) {
            return built;
        }
        // Kept for the life of the test process.
        static QTemporaryDir folder(QStringLiteral("/var/tmp/brisselwand-test-XXXXXX"));
        const QString copy = folder.filePath(QStringLiteral("brisselwand"));
        QFile::copy(built, copy);
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        return copy;
    }();
    return path;
}

bool AppProcess::waitUntilRunning(std::chrono::milliseconds timeout) {
    const AccessibilityTree tree = accessibility();
    // Polling stops early when the process exits; the final isRunning check turns that case into
    // false.
    return waitUntil([&] { return !isRunning() || !tree.snapshot().isEmpty(); }, timeout) &&
           isRunning();
}

std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds timeout) {
    // A timeout and a crash both give no value.
    if (!waitUntil([&] { return !isRunning(); }, timeout) ||
        process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}

QString AppProcess::output() {
    // readAll drains the channel, so earlier output is kept in output_ and each call returns
    // everything so far.
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
}

QString saveScreenshot(const QString& name, const QString& display) {
    const QString folder = QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const QString file = folder + u'/' + name + QStringLiteral(".png");
    QStringList arguments{QStringLiteral("-window"), QStringLiteral("root"), file};
    if (!display.isEmpty()) {
        // Prepended in this order, so the arguments read -display :N -window root file.
        arguments.prepend(display);
        arguments.prepend(QStringLiteral("-display"));
    }
    QProcess::execute(QStringLiteral("import"), arguments);
    return file;
}

} // namespace testsupport
