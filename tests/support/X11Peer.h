#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

// Another X client for tests: a child process of the test executable that owns or reads the
// clipboard or the primary selection, holds a keyboard grab, or shows a text field that reports
// what it receives; or a Tk program (wish) that shows such a field.
class X11Peer {
public:
    using Types = QList<QPair<QString, QByteArray>>;
    enum class Selection { clipboard, primary };

    // Takes the selection with these types (at once, or when `go()` is called) and keeps it while
    // it runs; prints "owned".
    static X11Peer owner(const Types& types, bool waitForGo = false,
                         Selection selection = Selection::clipboard);
    // Grabs the keyboard while it runs; prints "grabbed".
    static X11Peer keyboardGrab();
    // How a text field takes Ctrl+V: it pastes at once, or 1.5 s later (an application too busy
    // to handle it sooner, as one rendered in software on a loaded machine), or never (a window
    // that takes no text).
    enum class Paste { atOnce, late, never };

    // Shows a focused text field; prints "focused", then "text <its text>" on every change.
    static X11Peer textField(Paste paste = Paste::atOnce);
    // The same in Tk, whose keys and paste go through Xlib rather than Qt's own keyboard code.
    static X11Peer tkField();
    // The same in a window whose WM_CLASS names a terminal emulator, which types Ctrl+V as a
    // literal "^V" and pastes on Ctrl+Shift+V, as terminals do.
    static X11Peer terminal();
    // Every type the selection offers to a client with its bytes, read by a fresh peer.
    static Types readClipboard(Selection selection = Selection::clipboard);
    // The plain text the selection offers; empty when it offers none.
    static QByteArray readText(Selection selection = Selection::clipboard);
    // The bytes `types` holds for `type`; empty when it holds none.
    static QByteArray bytesOf(const Types& types, const QString& type);

    ~X11Peer();
    X11Peer(X11Peer&&) = default;

    // Waits up to 15 s for a line that starts with `prefix`; returns it (empty on timeout).
    // Spinning the caller's event loop lets it serve the clipboard meanwhile; `spin` false
    // blocks the caller's event loop (its timers do not run) while waiting.
    QString waitForLine(const QString& prefix, bool spin = true);
    void go();

private:
    X11Peer(const QString& mode, const Types& types, Selection selection = Selection::clipboard,
            Paste paste = Paste::atOnce);
    explicit X11Peer(std::unique_ptr<QProcess> process);

    std::unique_ptr<QProcess> process_;
    QStringList lines_;
    qsizetype consumed_ = 0; // lines already looked at by waitForLine
};
