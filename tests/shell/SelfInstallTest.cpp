/*
 * Tests the self-install path in three layers. needsInstall decides from the running path, an
 * optional downloads folder and the home folder whether the program sits somewhere it should be
 * copied out of. installCopy copies the source into the InstallPaths::forUser() locations, writes
 * the desktop entry and icon, and moves any old program to the trash. SelfInstaller wraps that
 * copy with a handover: it calls release before starting the installed copy and reclaim when that
 * copy fails to start or ends, and reports the outcome through signals. The Installation fixture
 * gives each test a fresh temporary downloads folder and the per-user install paths.
 */
#include "shell/SelfInstall.h"

#include "shell/SelfInstaller.h"
#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders first, so a program or downloads folder that does not exist
// yet can be written. Returns false when the open fails or when fewer bytes are written than
// given.
bool writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Returns an empty array when the file cannot be opened, so a missing file never equals any
// expected non-empty content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path where a file with this name ends up after being moved to the trash under the generic
// data location. The tests look for the old program there after installCopy.
QString trashed(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash/files/") + name;
}

// A program folder, desktop entry and icon inside the test's private HOME.
struct Installation {
    QTemporaryDir downloads;
    // Members are initialised in declaration order, so downloads exists before source is derived
    // from it on the next line.
    InstallPaths paths = InstallPaths::forUser();
    QString source = downloads.filePath(QStringLiteral("brisselwand-1.2"));

    // Lists every file in the folder holding the program, hidden ones included, so a leftover
    // temporary copy shows up even if its name is hidden.
    QStringList programFolder() const {
        return QDir(QFileInfo(paths.program).absolutePath())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

// Each row is a running path, an optional downloads folder and the expected answer. Mount places
// under /tmp, /media, /run/media and /mnt need installing, and so does ~/Downloads when no
// downloads folder is given. Matching respects case (/downloads against /Downloads gives false)
// and whole path components (/tmpfiles and /opt/tmp give false).
TEST(SelfInstall, PlacesThatNeedInstalling) {
    const QString home = QStringLiteral("/home/ana");
    struct Row {
        QString path;
        QString downloads;
        bool needed;
    };
    const std::vector<Row> table{
        {QStringLiteral("/tmp/.mount_x/brisselwand"), {}, true},
        {QStringLiteral("/media/ana/USB/brisselwand"), {}, true},
        {QStringLiteral("/run/media/ana/USB/brisselwand"), {}, true},
        {QStringLiteral("/mnt/share/brisselwand"), {}, true},
        {home + QStringLiteral("/Downloads/brisselwand"), {}, true},
        {home + QStringLiteral("/Téléchargements/b/brisselwand"),
         home + QStringLiteral("/Téléchargements"), true},
        {home + QStringLiteral("/downloads/brisselwand"), home + QStringLiteral("/Downloads"),
         false},
        {home + QStringLiteral("/brisselwand"), home + QStringLiteral("/Downloads"), false},
        {home + QStringLiteral("/.local/bin/brisselwand"), home + QStringLiteral("/Downloads"),
         false},
        {QStringLiteral("/opt/tmp/brisselwand"), {}, false},
        {QStringLiteral("/tmpfiles/brisselwand"), {}, false},
        // A downloads folder set to the home folder itself does not make all of it a download.
        {home + QStringLiteral("/apps/brisselwand"), home, false},
    };
    for (const Row& row : table) {
        // The path is streamed into the failure message so that a failing row can be identified.
        EXPECT_EQ(needsInstall(row.path, row.downloads, home), row.needed)
            << row.path.toStdString();
    }
    // A home folder in such a place: only the installed copy stays.
    for (const QString& otherHome : {QStringLiteral("/tmp/ana"), QStringLiteral("/mnt/home/ana")}) {
        // When the home folder itself lies under /tmp or /mnt, the installed ~/.local/bin copy is
        // not reported as needing installing, though any other path in that home still is.
        EXPECT_FALSE(
            needsInstall(otherHome + QStringLiteral("/.local/bin/brisselwand"), {}, otherHome))
            << otherHome.toStdString();
        EXPECT_TRUE(needsInstall(otherHome + QStringLiteral("/brisselwand"), {}, otherHome))
            << otherHome.toStdString();
    }
}

TEST(SelfInstall, CopiesUnderATemporaryNameThenTrashesTheOldCopy) {
    Installation install;
    ASSERT_TRUE(writeFile(install.source, "new program"));
    ASSERT_TRUE(writeFile(install.paths.program, "old program"));

    // std::nullopt means success; a failure comes back as a message string.
    EXPECT_EQ(installCopy(install.source, install.paths), std::nullopt);

    EXPECT_EQ(readFile(install.paths.program), "new program");
    EXPECT_TRUE(QFileInfo(install.paths.program).isExecutable());
    EXPECT_EQ(readFile(trashed(QStringLiteral("brisselwand"))), "old program");
    // Only the final name remains in the program folder, so the temporary name used while copying
    // is gone.
    EXPECT_EQ(install.programFolder(), QStringList{QStringLiteral("brisselwand")});
    // The Exec line is matched with its surrounding newlines, so it has to be a whole line
    // pointing at the installed program.
    EXPECT_TRUE(readFile(install.paths.desktopEntry)
                    .contains("\nExec=" + install.paths.program.toUtf8() + '\n'));
    EXPECT_TRUE(readFile(install.paths.icon).startsWith("<svg"));

    // The source stays where it was.
    EXPECT_EQ(readFile(install.source), "new program");
}

TEST(SelfInstall, AFailedCopyKeepsTheOldCopyAndLeavesNothingBehind) {
    Installation install;
    ASSERT_TRUE(writeFile(install.paths.program, "old program"));

    // The source vanished (the download was removed meanwhile).
    const std::optional<QString> missing = installCopy(install.source, install.paths);
    ASSERT_TRUE(missing.has_value());
    // The error message names the source that could not be read.
    EXPECT_TRUE(missing->contains(install.source)) << missing->toStdString();
    EXPECT_EQ(readFile(install.paths.program), "old program");
    // The old program is untouched and no temporary file is left beside it.
    EXPECT_EQ(install.programFolder(), QStringList{QStringLiteral("brisselwand")});
    // No desktop entry is written when the copy fails.
    EXPECT_FALSE(QFileInfo::exists(install.paths.desktopEntry));
}

TEST(SelfInstall, AProgramFolderThatCannotBeWrittenIsReported) {
    Installation install;
    ASSERT_TRUE(writeFile(install.source, "new program"));
    // A folder nobody may create files in, root included.
    const QString folder = QFileInfo(install.paths.program).absolutePath();
    // Creates only the parent of the program folder, then makes the program folder itself a
    // symbolic link to /sys/kernel.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ASSERT_TRUE(QFile::link(QStringLiteral("/sys/kernel"), folder));

    const std::optional<QString> error = installCopy(install.source, install.paths);
    ASSERT_TRUE(error.has_value());
    // The error names the program folder that could not be written.
    EXPECT_TRUE(error->contains(folder)) << error->toStdString();
    EXPECT_FALSE(QFileInfo::exists(install.paths.desktopEntry));
}

TEST(SelfInstall, ACopyThatDoesNotStartHandsTheClaimBackAndOneInstallRunsAtATime) {
    // Records the order of release and reclaim calls. The third callable returns 0 in both cases
    // below.
    struct Handover {
        QStringList calls;
        SelfInstaller::Handover functions() {
            return {[this] { calls << QStringLiteral("release"); },
                    [this] { calls << QStringLiteral("reclaim"); }, [] { return qint64(0); }};
        }
    };

    // Not a program at all: it cannot be started.
    {
        Installation install;
        ASSERT_TRUE(writeFile(install.source, "just text"));
        Handover handover;
        SelfInstaller installer(handover.functions(), install.paths, install.source);
        const std::optional<QString> error = installer.installToApplications();
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(install.paths.program)) << error->toStdString();
        // release comes before the attempt to start the installed copy, and reclaim follows its
        // failure, in that order.
        EXPECT_EQ(handover.calls, (QStringList{"release", "reclaim"}));
        EXPECT_FALSE(installer.isBusy());
    }

    // A program that starts and ends before it takes the claim.
    {
        Installation install;
        // A shell script that runs for a second and exits with status 3 without ever taking the
        // claim.
        ASSERT_TRUE(writeFile(install.source, "#!/bin/sh\nsleep 1\nexit 3\n"));
        Handover handover;
        SelfInstaller installer(handover.functions(), install.paths, install.source);
        QSignalSpy failed(&installer, &SelfInstaller::relaunchFailed);
        QSignalSpy relaunched(&installer, &SelfInstaller::relaunched);
        // std::nullopt here only means the copy started. Its outcome arrives later through
        // relaunched or relaunchFailed.
        EXPECT_EQ(installer.installToApplications(), std::nullopt);
        EXPECT_TRUE(installer.isBusy());

        // Pressed again meanwhile: nothing happens.
        EXPECT_EQ(installer.installToApplications(), std::nullopt);
        // The second press did not call release again.
        EXPECT_EQ(handover.calls, QStringList{"release"});

        // Spins the event loop until relaunchFailed has been emitted once. It is a fatal assertion
        // because the checks after it assume the copy has ended.
        ASSERT_TRUE(testsupport::waitUntil([&] { return failed.count() == 1; }));
        EXPECT_EQ(relaunched.count(), 0);
        EXPECT_EQ(handover.calls, (QStringList{"release", "reclaim"}));
        EXPECT_FALSE(installer.isBusy());
    }
}
