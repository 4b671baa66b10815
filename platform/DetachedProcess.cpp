/*
 * Starts programs as detached processes and tells whether a process id still names a live process
 * that has not become a zombie, using kill with signal 0 and the process's /proc stat line.
 */
#include "platform/DetachedProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

namespace platform {

std::variant<qint64, QString> startDetached(const QString& program) {
    QProcess process;
    process.setProgram(program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes the launch tokens so that the child does not inherit them.
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        return process.errorString();
    }
    return pid;
}

bool isProcessRunning(qint64 pid) {
    // Signal 0 only checks for the process. A failure for any reason, lack of permission included,
    // counts as not running.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) {
        return false;
    }
    // /proc/<pid>/stat: "<pid> (<name>) <state> ...", the name possibly holding spaces.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        // kill has succeeded, so a stat file that cannot be read still counts as running.
        return true;
    }
    const QByteArray line = stat.readAll();
    // Uses the last ')' because the name may itself contain one: in "42 (a) b) Z", the state 'Z'
    // sits two bytes past the last ')'.
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 || nameEnd + 2 >= line.size() || line.at(nameEnd + 2) != 'Z';
}

} // namespace platform
