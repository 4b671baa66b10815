/*
 * Runs the relaunch handshake. installToApplications installs the copy, releases the claim through
 * the handover and starts the installed program detached, then starts a 100 ms poll.
 * relaunchCompletion ends the poll once the child's process id holds the claim, or calls takeBack
 * when the child is gone. takeBack restores the claim and clears busy_.
 */
#include "shell/SelfInstaller.h"

#include "platform/DetachedProcess.h"
#include "resources/StringTable.h"

#include <chrono>
#include <variant>

namespace {
constexpr std::chrono::milliseconds watchInterval(100);
} // namespace

SelfInstaller::SelfInstaller(Handover handover, InstallPaths paths, QString source, QObject* parent)
    : QObject(parent)
    , handover_(std::move(handover))
    , paths_(std::move(paths))
    , source_(std::move(source)) {
    watch_.setInterval(watchInterval);
    connect(&watch_, &QTimer::timeout, this, &SelfInstaller::relaunchCompletion);
}

std::optional<QString> SelfInstaller::installToApplications() {
    if (busy_) {
        return std::nullopt;
    }
    // A failed copy returns before busy_ is set or anything is released, so this copy keeps its
    // claim.
    if (std::optional<QString> error = installCopy(source_, paths_)) {
        return error;
    }
    busy_ = true;
    // The claim is released before the child starts, so the child can take it as soon as it runs.
    handover_.release();
    const std::variant<qint64, QString> started = platform::startDetached(paths_.program);
    if (const QString* const error = std::get_if<QString>(&started)) {
        takeBack();
        return StringTable::localized("Could not start %1: %2").arg(paths_.program, *error);
    }
    child_ = std::get<qint64>(started);
    watch_.start();
    return std::nullopt;
}

void SelfInstaller::relaunchCompletion() {
    // Success requires the claim holder's process id to equal the started child's; another process
    // holding the claim does not count.
    if (handover_.claimHolder() == child_) {
        watch_.stop();
        emit relaunched();
        return;
    }
    // While the child runs without holding the claim, polling goes on with no time limit.
    if (!platform::isProcessRunning(child_)) {
        takeBack();
        emit relaunchFailed(
            StringTable::localized("%1 ended before it was ready.").arg(paths_.program));
    }
}

void SelfInstaller::takeBack() {
    watch_.stop();
    child_ = 0;
    handover_.reclaim();
    // busy_ is cleared last, after the claim is back, so a new install can start.
    busy_ = false;
}
