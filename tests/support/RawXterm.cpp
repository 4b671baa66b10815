/*
 * Starts a terminal whose shell switches its tty to raw mode without echo, writes the window id
 * into a temporary folder, and then copies every byte it reads into a file there. The constructor
 * waits for the id file, then focus() waits until the window is viewable and gives it the input
 * focus; ready_ records whether both steps worked. received() and waitForBytes() read that file
 * back, so they see only bytes that cat has already written. The destructor ends the terminal, and
 * kills it if it is still running after five seconds.
 */
#include "support/RawXterm.h"

#include "support/EventLoopWait.h"

#include <QFile>
#include <X11/Xlib.h>
#include <chrono>

namespace testsupport {

namespace {

// The one limit that every wait in this file uses.
constexpr std::chrono::seconds generous(30);

// A missing or unreadable file gives an empty array, the same result as an empty file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

RawXterm::RawXterm(const QString& program) {
    // The shell writes the window's id aside and renames it, so it is never read half written.
    process_.start(program,
                   {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("stty raw -echo; echo \"$WINDOWID\" > \"$0/window.new\" "
                                   "&& mv \"$0/window.new\" \"$0/window\"; "
                                   "exec cat > \"$0/received\""),
                    dir_.path()});
    const QString windowFile = dir_.filePath(QStringLiteral("window"));
    if (!process_.waitForStarted() ||
        !waitUntil([&] { return QFile::exists(windowFile); }, generous)) {
        // ready_ stays false when the terminal did not start or never wrote its id.
        return;
    }
    // Text that is not a number parses as 0, which focus() rejects.
    ready_ = focus(contents(windowFile).trimmed().toULong());
}

RawXterm::~RawXterm() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}

QByteArray RawXterm::received() const {
    return contents(dir_.filePath(QStringLiteral("received")));
}

QByteArray RawXterm::waitForBytes(qsizetype size) const {
    // The result of the wait is ignored, so on timeout this returns whatever arrived, which may be
    // fewer than `size` bytes.
    waitUntil([&] { return received().size() >= size; }, generous);
    return received();
}

// Focus can only be given to a window that is viewable, which the terminal's may not be yet when
// its shell starts.
bool RawXterm::focus(unsigned long window) const {
    // Each call opens its own connection and closes it before returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display || window == 0) {
        return false;
    }
    const bool viewable = waitUntil(
        [&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(display, window, &attributes) != 0 &&
                   attributes.map_state == IsViewable;
        },
        generous);
    if (viewable) {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    }
    Window focused = None;
    int revert = 0;
    // The focus is read back because asking for it does not prove the server gave it.
    XGetInputFocus(display, &focused, &revert);
    XCloseDisplay(display);
    return viewable && focused == window;
}

} // namespace testsupport
