#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A real xterm whose shell reads the keyboard raw into a file (`stty raw -echo; cat > file`), so
// the test sees every byte the terminal sends its program, a literal ^V included. Once its shell
// reads, its window gets the keyboard focus, as a window manager gives it on a click.
class RawXterm {
public:
    // `program` is "xterm" or "uxterm" (xterm under its UXTerm class).
    explicit RawXterm(const QString& program = QStringLiteral("xterm"));
    ~RawXterm();
    RawXterm(const RawXterm&) = delete;
    RawXterm& operator=(const RawXterm&) = delete;

    // Whether the shell reads and the window has the keyboard focus.
    bool isReady() const { return ready_; }
    // Every byte the terminal sent its program so far.
    QByteArray received() const;
    // Waits (with a generous limit) until the terminal sent at least `size` bytes; returns them.
    QByteArray waitForBytes(qsizetype size) const;

private:
    bool focus(unsigned long window) const;

    QTemporaryDir dir_;
    QProcess process_;
    bool ready_ = false;
};

} // namespace testsupport
