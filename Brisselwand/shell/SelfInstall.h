#pragma once

#include <QString>
#include <optional>

// Where an installed copy lives: the program in the per-user program folder, and the desktop
// entry and icon through which launchers find it.
struct InstallPaths {
    QString program;      // ~/.local/bin/brisselwand
    QString desktopEntry; // $XDG_DATA_HOME/applications/brisselwand.desktop
    QString icon;         // $XDG_DATA_HOME/icons/hicolor/scalable/apps/brisselwand.svg

    static InstallPaths forUser();
};

// The running program: the AppImage file when it runs as one, else the executable.
QString applicationBundlePath();

// Whether the running copy sits where it should not stay: a temporary folder where downloads
// are opened, a mounted volume, or the downloads folder. The installed copy never does, wherever
// the home folder lies.
bool needsInstall();
// The same tests on a given path, with the user's downloads and home folders.
bool needsInstall(const QString& bundlePath, const QString& downloadsFolder,
                  const QString& homeFolder);

// Puts a copy of `source` at paths.program, with its desktop entry and icon. The copy is made
// under a temporary name beside the destination first; only then does an existing copy go to
// the Trash and the new one take its name, so a failure leaves the old copy where it was.
// Returns the failure's description, or nothing when the copy is in place.
std::optional<QString> installCopy(const QString& source, const InstallPaths& paths);

// Ends the application.
void quitApp();
