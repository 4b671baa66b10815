/*
 * Decides whether the running program sits in a download or removable location, and installs a
 * per-user copy. The program is written under a temporary name in the destination folder. Any old
 * copy then goes to the Trash, and the new one is renamed into place. After that, the bundled icon
 * and a desktop entry are written through QSaveFile. Each step reports failure as a localized
 * message in the returned optional; an empty optional means success.
 */
#include "shell/SelfInstall.h"

#include "resources/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <array>

namespace {

// Copy chunks of 1 MiB.
constexpr qint64 chunkSize = 1 << 20;
constexpr std::array mountPrefixes{"/media/", "/run/media/", "/mnt/"};
// Where the installed copy lives, inside the home folder.
constexpr auto installedProgram = ".local/bin/brisselwand";

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The native path fills %1 and, when a reason is given, the reason fills %2; formats without %2
// are called without a reason.
QString failure(const char* format, const QString& path, const QString& reason = {}) {
    const QString text = StringTable::localized(format).arg(QDir::toNativeSeparators(path));
    return reason.isEmpty() ? text : text.arg(reason);
}

// Copies `source` into `target`, which is open for writing.
std::optional<QString> copyContents(const QString& source, QFile& target) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        return failure("Could not read %1: %2", source, input.errorString());
    }
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(chunkSize);
        // An empty chunk together with a file error means the read failed.
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            return failure("Could not read %1: %2", source, input.errorString());
        }
        // A short write counts as failure; the message names the target's folder, not its file
        // name.
        if (target.write(chunk) != chunk.size()) {
            return failure("Could not write to %1: %2", folderOf(target.fileName()),
                           target.errorString());
        }
    }
    // Flushing pushes buffered data to the file, so write errors surface here and not later on
    // close.
    if (!target.flush()) {
        return failure("Could not write to %1: %2", folderOf(target.fileName()),
                       target.errorString());
    }
    return std::nullopt;
}

// A path with none of the reserved characters is returned bare. Otherwise backslash, double quote,
// backquote and dollar are escaped, and every backslash is doubled once more. Example: a$b becomes
// a\$b, then a\\$b, and is returned as "a\\$b" in quotes.
QString quotedForExec(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::none_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); })) {
        return path;
    }
    QString quoted = path;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('`'), QStringLiteral("\\`"))
        .replace(QLatin1Char('$'), QStringLiteral("\\$"));
    // The desktop entry's own escaping comes on top of the quoting: a backslash is doubled
    // again.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Only the Exec line varies, carrying the quoted program path; name, icon name and categories are
// fixed.
QByteArray desktopEntry(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Brisselwand\n"
                          "GenericName=Dictation\n"
                          "Comment=Dictate into any application\n"
                          "Exec=%1\n"
                          "Icon=brisselwand\n"
                          "Terminal=false\n"
                          "StartupNotify=true\n"
                          "Categories=Utility;Accessibility;\n")
        .arg(quotedForExec(program))
        .toUtf8();
}

std::optional<QString> writeFile(const QString& path, const QByteArray& contents) {
    // mkpath creates any missing parent folders. QSaveFile writes to a temporary file and commit
    // moves it over path, so a failure leaves the previous file intact.
    if (!QDir().mkpath(folderOf(path))) {
        return failure("Could not create the folder %1.", folderOf(path));
    }
    QSaveFile file(path);
    // The chain short-circuits: a failed open skips the write and the commit, and errorString
    // describes the step that failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        return failure("Could not write to %1: %2", path, file.errorString());
    }
    return std::nullopt;
}

} // namespace

InstallPaths InstallPaths::forUser() {
    // The desktop entry and icon go under the user's generic data folder, while the program path
    // is always taken from the home folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {
        QDir::home().filePath(QLatin1String(installedProgram)),
        QDir(data).filePath(QStringLiteral("applications/brisselwand.desktop")),
        QDir(data).filePath(QStringLiteral("icons/hicolor/scalable/apps/brisselwand.svg")),
    };
}

QString applicationBundlePath() {
    // The AppImage runtime sets APPIMAGE to the image file's path. That path is used instead of
    // the executable inside the image.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

bool needsInstall() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return needsInstall(applicationBundlePath(), downloads, QDir::homePath());
}

bool needsInstall(const QString& bundlePath, const QString& downloadsFolder,
                  const QString& homeFolder) {
    // The installed copy stays, also when the home folder itself lies in one of the places below:
    // installing it again would only start it there again.
    if (bundlePath == QDir(homeFolder).filePath(QLatin1String(installedProgram))) {
        return false;
    }
    // Where browsers and archive tools open what they fetched.
    if (bundlePath.startsWith(QLatin1String("/tmp/"))) {
        return true;
    }
    for (const char* const prefix : mountPrefixes) {
        if (bundlePath.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    // Any path segment named Downloads counts, whatever downloads folder is configured.
    if (bundlePath.contains(QLatin1String("/Downloads/"))) {
        return true;
    }
    // A downloads folder set to the home folder itself would make every copy there a download.
    const QString folder = QDir::cleanPath(downloadsFolder);
    // Example: a downloads folder of /home/u/Dl/ cleans to /home/u/Dl and matches /home/u/Dl/app
    // but not /home/u/Dlx/app, thanks to the appended slash. An empty downloads location never
    // matches.
    return !folder.isEmpty() && folder != QDir::cleanPath(homeFolder) &&
           bundlePath.startsWith(folder + QLatin1Char('/'));
}

std::optional<QString> installCopy(const QString& source, const InstallPaths& paths) {
    const QString folder = folderOf(paths.program);
    if (!QDir().mkpath(folder)) {
        return failure("Could not create the folder %1.", folder);
    }
    // The temporary file sits in the destination's own folder, so the final rename stays within
    // one folder.
    QTemporaryFile copy(QDir(folder).filePath(QStringLiteral(".brisselwand-XXXXXX")));
    if (!copy.open()) {
        return failure("Could not write to %1: %2", folder, copy.errorString());
    }
    if (const std::optional<QString> error = copyContents(source, copy)) {
        return error;
    }
    // Sets rwxr-xr-x, so the installed program can be executed.
    copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    QString trashed;
    // An existing copy goes to the Trash before the rename; trashed receives the path it was moved
    // to.
    if (QFileInfo::exists(paths.program) && !QFile::moveToTrash(paths.program, &trashed)) {
        return failure("Could not move %1 to the Trash.", paths.program);
    }
    if (!copy.rename(paths.program)) {
        const QString reason = copy.errorString();
        if (!trashed.isEmpty()) {
            // When the rename fails, the trashed copy is moved back to its old path. The temporary
            // copy is still removed when copy goes out of scope.
            QFile::rename(trashed, paths.program);
        }
        return failure("Could not write to %1: %2", paths.program, reason);
    }
    // After a successful rename the file is the installed program; turning auto-remove off keeps
    // QTemporaryFile from deleting it on destruction.
    copy.setAutoRemove(false);

    // From here on, a failure leaves the new program in place without its icon or desktop entry.
    QFile icon(QStringLiteral(":/app/brisselwand.svg"));
    if (!icon.open(QIODevice::ReadOnly)) {
        return failure("Could not read %1: %2", icon.fileName(), icon.errorString());
    }
    if (const std::optional<QString> error = writeFile(paths.icon, icon.readAll())) {
        return error;
    }
    // The desktop entry is written last and points at paths.program.
    return writeFile(paths.desktopEntry, desktopEntry(paths.program));
}

void quitApp() {
    QCoreApplication::quit();
}
