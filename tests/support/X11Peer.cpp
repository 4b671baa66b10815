/*
 * Lets the test executable act as a second X client. When the mode variable is set, a static
 * initializer runs runPeer() before main() and then exits. The X11Peer constructor starts the same
 * executable with the mode, the encoded types, the selection and the paste behaviour in its
 * environment. The child reports progress as lines on its standard output ("owned", "grabbed",
 * "focused", "text …", "end"), and waitForLine() collects them. In most modes the child quits when
 * its standard input closes, which the destructor does; tkField() runs wish instead and gives it a
 * Tk script on standard input.
 */
#include "support/X11Peer.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace {

constexpr char modeVariable[] = "BRISSELWAND_X11_PEER";
constexpr char typesVariable[] = "BRISSELWAND_X11_PEER_TYPES";
constexpr char selectionVariable[] = "BRISSELWAND_X11_PEER_SELECTION";
constexpr char pasteVariable[] = "BRISSELWAND_X11_PEER_PASTE";
// How long PasteDelay waits before it pastes.
constexpr auto latePaste = std::chrono::milliseconds(1500);

// Any value other than "primary", including an unset variable, selects the clipboard.
QClipboard::Mode peerSelection() {
    return qgetenv(selectionVariable) == "primary" ? QClipboard::Selection : QClipboard::Clipboard;
}

// Each pair becomes one line: the base64 of the type, a space, then the base64 of the bytes.
// Base64 contains no spaces or newlines, so decodeTypes can split on them. For example,
// ("text/plain", "hi") becomes "dGV4dC9wbGFpbg== aGk=\n".
QByteArray encodeTypes(const X11Peer::Types& types) {
    QByteArray encoded;
    for (const auto& [type, bytes] : types) {
        encoded += type.toUtf8().toBase64() + ' ' + bytes.toBase64() + '\n';
    }
    return encoded;
}

X11Peer::Types decodeTypes(const QByteArray& encoded) {
    X11Peer::Types types;
    // Lines that do not have exactly two parts are skipped, including the empty line after the
    // last newline.
    for (const QByteArray& line : encoded.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) {
            types.append({QString::fromUtf8(QByteArray::fromBase64(parts[0])),
                          QByteArray::fromBase64(parts[1])});
        }
    }
    return types;
}

void say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    // Flushing means the parent sees the line at once, not only when the stdout buffer fills.
    std::fflush(stdout);
}

// The peer ends when the test closes its standard input (or kills it).
void quitWhenInputCloses(const std::function<void()>& onLine) {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, onLine] {
        char buffer[256];
        // Each time input is readable, one read takes up to 256 bytes and counts as one call to
        // onLine. A read of 0 (end of input) or an error quits the peer.
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier->setEnabled(false);
            QCoreApplication::quit();
        } else {
            onLine();
        }
    });
}

void takeClipboard() {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : decodeTypes(qgetenv(typesVariable))) {
        data->setData(type, bytes);
    }
    // The clipboard takes ownership of `data`. "owned" is printed only after the selection has
    // been set.
    QGuiApplication::clipboard()->setMimeData(data, peerSelection());
    say("owned");
}

// The modifiers of a press of V with Ctrl held (Shift may be too); none for any other event.
std::optional<Qt::KeyboardModifiers> controlV(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return std::nullopt;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad flag is removed so that TerminalKeys can compare the modifiers exactly against
    // Ctrl+Shift.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_V || !(modifiers & Qt::ControlModifier)) {
        return std::nullopt;
    }
    return modifiers;
}

// What a terminal emulator makes of the paste keys: Ctrl+V is a literal key, typed as "^V";
// Ctrl+Shift+V pastes.
class TerminalKeys : public QObject {
public:
    explicit TerminalKeys(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const std::optional<Qt::KeyboardModifiers> modifiers = controlV(event);
        if (!modifiers) {
            return false;
        }
        // Only exactly Ctrl+Shift pastes. Ctrl alone, or Ctrl with any other modifier, types "^V".
        // Returning true stops QLineEdit from handling the key itself.
        if (*modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            m_field->paste();
        } else {
            m_field->insert(QStringLiteral("^V"));
        }
        return true;
    }

private:
    QLineEdit* m_field;
};

// Ctrl+V in a field that pastes it late, or never.
class PasteDelay : public QObject {
public:
    // With `pastes` false, Ctrl+V is swallowed and nothing is ever pasted.
    PasteDelay(QLineEdit* field, bool pastes) : QObject(field), m_field(field), m_pastes(pastes) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!controlV(event)) {
            return false;
        }
        if (m_pastes) {
            // The timer is tied to the field, so it does not fire if the field has been destroyed.
            QTimer::singleShot(latePaste, m_field, &QLineEdit::paste);
        }
        return true;
    }

private:
    QLineEdit* m_field;
    bool m_pastes;
};

int runPeer(const QByteArray& mode) {
    // These variables live for the whole run of `app` because QApplication keeps referring to argc
    // and argv. An unknown mode shows nothing and only runs the event loop.
    int argc = 1;
    char name[] = "x11-peer";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QLineEdit field;
    if (mode == "own" || mode == "own-on-go") {
        // "own" takes the selection at once; both modes take it again for every chunk read from
        // standard input, so "own-on-go" first takes it on go().
        if (mode == "own") {
            takeClipboard();
        }
        quitWhenInputCloses(takeClipboard);
    } else if (mode == "read") {
        // `data` is null when nothing offers the selection, and then only "end" is printed. This
        // mode returns without entering the event loop.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(peerSelection());
        X11Peer::Types types;
        for (const QString& type : data ? data->formats() : QStringList()) {
            types.append({type, data->data(type)});
        }
        std::fputs(encodeTypes(types).constData(), stdout);
        say("end");
        return 0;
    } else if (mode == "grab") {
        field.show();
        // The grab is retried every 20 ms because it fails until the window exists and is mapped.
        auto* retry = new QTimer(&app);
        QObject::connect(retry, &QTimer::timeout, &app, [&field, retry] {
            if (field.windowHandle() && field.windowHandle()->setKeyboardGrabEnabled(true)) {
                retry->stop();
                say("grabbed");
            }
        });
        retry->start(20);
        quitWhenInputCloses([] {});
    } else if (mode == "text" || mode == "terminal") {
        if (mode == "terminal") {
            field.installEventFilter(new TerminalKeys(&field));
        }
        if (const QByteArray paste = qgetenv(pasteVariable); !paste.isEmpty()) {
            // Qt runs the filter installed last first, so if both filters are present, PasteDelay
            // sees Ctrl+V before TerminalKeys does.
            field.installEventFilter(new PasteDelay(&field, paste == "late"));
        }
        QObject::connect(&field, &QLineEdit::textChanged, &app,
                         [](const QString& text) { say("text " + text.toUtf8()); });
        QObject::connect(&app, &QApplication::focusChanged, &app, [&field](QWidget*, QWidget* now) {
            if (now == &field) {
                say("focused");
            }
        });
        field.show();
        field.activateWindow();
        field.setFocus();
        quitWhenInputCloses([] {});
    }
    return app.exec();
}

// Started as the peer, the test executable plays the other application and never reaches the
// tests; this runs before main() does.
const bool peerRan = [] {
    const QByteArray mode = qgetenv(modeVariable);
    if (!mode.isEmpty()) {
        // std::exit ensures the tests in this executable never start in the child.
        std::exit(runPeer(mode));
    }
    return false;
}();

} // namespace

X11Peer::X11Peer(const QString& mode, const Types& types, Selection selection, Paste paste)
    : process_(std::make_unique<QProcess>()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Paste::atOnce adds no paste variable of its own.
    if (paste != Paste::atOnce) {
        environment.insert(QString::fromLatin1(pasteVariable),
                           paste == Paste::late ? QStringLiteral("late") : QStringLiteral("never"));
    }
    environment.insert(QString::fromLatin1(modeVariable), mode);
    environment.insert(QString::fromLatin1(typesVariable), QString::fromLatin1(encodeTypes(types)));
    environment.insert(QString::fromLatin1(selectionVariable), selection == Selection::primary
                                                                   ? QStringLiteral("primary")
                                                                   : QStringLiteral("clipboard"));
    if (mode == QLatin1String("terminal")) {
        // The window's WM_CLASS instance name: that of a terminal emulator.
        environment.insert(QStringLiteral("RESOURCE_NAME"), QStringLiteral("kitty"));
    }
    process_->setProcessEnvironment(environment);
    // The child's stderr goes to the test's stderr, while its stdout stays readable for
    // waitForLine().
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No arguments are passed, so the child depends only on the environment set above.
    process_->start(QCoreApplication::applicationFilePath(), {});
    process_->waitForStarted();
}

X11Peer::~X11Peer() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->closeWriteChannel();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished();
        }
    }
}

X11Peer X11Peer::owner(const Types& types, bool waitForGo, Selection selection) {
    return X11Peer(waitForGo ? QStringLiteral("own-on-go") : QStringLiteral("own"), types,
                   selection);
}

X11Peer X11Peer::keyboardGrab() {
    return X11Peer(QStringLiteral("grab"), {});
}

X11Peer X11Peer::textField(Paste paste) {
    return X11Peer(QStringLiteral("text"), {}, Selection::clipboard, paste);
}

// wish reads the program from its standard input and ends when that closes.
X11Peer X11Peer::tkField() {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral("wish"), {});
    process->waitForStarted();
    // The script waits until the entry is visible before forcing the focus onto it. After that,
    // FocusIn prints "focused" and every write to the variable prints "text …". Standard input
    // stays open, so wish keeps running until the destructor closes it.
    process->write(R"(fconfigure stdout -encoding utf-8
entry .field -textvariable text -width 40
pack .field
bind .field <FocusIn> {puts focused; flush stdout}
trace add variable text write {apply {args {puts "text $::text"; flush stdout}}}
tkwait visibility .field
focus -force .field
)");
    return X11Peer(std::move(process));
}

// A moved-from peer holds a null process_, which the destructor checks for.
X11Peer::X11Peer(std::unique_ptr<QProcess> process) : process_(std::move(process)) {}

X11Peer X11Peer::terminal() {
    return X11Peer(QStringLiteral("terminal"), {});
}

X11Peer::Types X11Peer::readClipboard(Selection selection) {
    X11Peer reader(QStringLiteral("read"), {}, selection);
    reader.waitForLine(QStringLiteral("end"));
    QByteArray encoded;
    // The "end" line and any line without two parts are dropped by decodeTypes. The reader's
    // destructor then runs when this function returns.
    for (const QString& line : reader.lines_) {
        encoded += line.toUtf8() + '\n';
    }
    return decodeTypes(encoded);
}

QByteArray X11Peer::readText(Selection selection) {
    return bytesOf(readClipboard(selection), QStringLiteral("text/plain"));
}

QByteArray X11Peer::bytesOf(const Types& types, const QString& type) {
    // Only the first pair with a matching type is used.
    const auto found = std::ranges::find(types, type, &QPair<QString, QByteArray>::first);
    return found == types.end() ? QByteArray() : found->second;
}

void X11Peer::go() {
    process_->write("go\n");
    process_->waitForBytesWritten();
}

QString X11Peer::waitForLine(const QString& prefix, bool spin) {
    // Each call has its own 15 s budget.
    const QDeadlineTimer deadline(15'000);
    while (true) {
        while (process_->canReadLine()) {
            lines_.append(QString::fromUtf8(process_->readLine()).chopped(1));
        }
        // consumed_ persists between calls, so every line is tested at most once, and non-matching
        // lines are skipped for good. For example, with "owned" and then "focused" pending,
        // waitForLine("focused") passes over both, and a later waitForLine("owned") will not find
        // "owned".
        while (consumed_ < lines_.size()) {
            const QString& line = lines_[consumed_++];
            if (line.startsWith(prefix)) {
                return line;
            }
        }
        // The remaining lines are drained before this check, so a line the child printed just
        // before exiting is still found.
        if (deadline.hasExpired() || process_->state() == QProcess::NotRunning) {
            return {};
        }
        if (spin) {
            // Events are handled for up to 20 ms and then output is awaited for 10 ms, so the
            // caller can answer the child's selection requests in between.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process_->waitForReadyRead(10);
        } else {
            process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        }
    }
}
