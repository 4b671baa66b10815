#pragma once

#include "shell/SelfInstall.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

// "Move and relaunch": installs the running copy for this user and starts the installed one.
// This copy gives up its single-instance claim and its shortcut grab first, so that the new
// copy can take both; it asks to quit only once the new copy holds the claim. When the new copy
// fails to start, this one takes both back and keeps running.
class SelfInstaller : public QObject {
    Q_OBJECT

public:
    // How this copy hands the claim and the grab over to the new one.
    struct Handover {
        std::function<void()> release;
        std::function<void()> reclaim;
        // The process id holding the single-instance claim, 0 for none.
        std::function<qint64()> claimHolder;
    };

    SelfInstaller(Handover handover, InstallPaths paths = InstallPaths::forUser(),
                  QString source = applicationBundlePath(), QObject* parent = nullptr);

    // Copies and starts the installed copy. Returns the failure to show, or nothing when the new
    // copy is starting (then `relaunched` or `relaunchFailed` follows). Does nothing while an
    // install is already under way.
    std::optional<QString> installToApplications();

    // An install is under way: copied and waiting for the new copy to come up.
    bool isBusy() const { return busy_; }

    const InstallPaths& paths() const { return paths_; }

signals:
    // The new copy runs and holds the claim: time for this one to quit.
    void relaunched();
    // The new copy ended before it took the claim; this copy holds it again.
    void relaunchFailed(const QString& error);

private:
    void relaunchCompletion();
    void takeBack();

    Handover handover_;
    InstallPaths paths_;
    QString source_;
    QTimer watch_;
    qint64 child_ = 0;
    bool busy_ = false;
};
