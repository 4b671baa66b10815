#pragma once

#include "shell/SelfInstall.h"
#include "support/AppProcess.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

// The built program, or, when the build lies where the application asks to be installed first
// (a checkout under /tmp), a copy of it in a place that does not.
class ProgramOutsideDownloads {
public:
    ProgramOutsideDownloads() {
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (!needsInstall(path_, downloads, QDir::homePath())) {
            return;
        }
        folder_.emplace(QStringLiteral("/var/tmp/brisselwand-test-XXXXXX"));
        const QString copy = folder_->filePath(QStringLiteral("brisselwand"));
        QFile::copy(path_, copy);
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        path_ = copy;
    }

    const QString& path() const { return path_; }

private:
    std::optional<QTemporaryDir> folder_;
    QString path_ = testsupport::AppProcess::binaryPath();
};
