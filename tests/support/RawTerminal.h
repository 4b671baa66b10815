#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// How a terminal emulator is told to run a program. "%1" in one of the arguments stands for the
// path of a shell script: an argument of its own ("-e", "sh", "%1") or part of a command line
// ("-e", "sh %1") as the terminal takes it. The path holds no space.
struct TerminalLaunch {
    QString program;
    QStringList arguments;
    // Folders made in the configuration home first: some terminals ask questions on their first
    // start, until they find their own folder there.
    QStringList configFolders = {};
};

// A real terminal emulator whose shell reads the keyboard raw into a file (`stty raw -echo;
// cat > file`), so the test sees every byte the terminal sends its program, a literal ^V included.
// Once its shell reads, its window gets the keyboard focus, as a window manager gives it on a
// click. Its window is the one that appears meanwhile (no other client may show one then): found
// so, every terminal is alike, whether or not it tells its program its window or lets it name it.
// The keys typed to learn that the terminal handles keys are not counted as received.
class RawTerminal {
public:
    explicit RawTerminal(const TerminalLaunch& launch = {
                             QStringLiteral("xterm"),
                             {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("%1")}});
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // Whether the shell reads, the window has the keyboard focus and keys typed there arrive.
    bool isReady() const { return ready_; }
    // The instance and class names of the window's WM_CLASS.
    QStringList windowClass() const { return windowClass_; }
    // Every byte the terminal sent its program so far.
    QByteArray received() const;
    // Waits (with a generous limit) until the terminal sent at least `size` bytes; returns them.
    // This process's event loop runs meanwhile, its timers included, as the application's does.
    QByteArray waitForBytes(qsizetype size) const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    QStringList windowClass_;
    qsizetype typed_ = 0;
    bool ready_ = false;
};

} // namespace testsupport
