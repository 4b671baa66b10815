#include "support/RawTerminal.h"

#include "support/EventLoopWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace testsupport {

namespace {

constexpr std::chrono::seconds generous(30);

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The script the terminal runs: it reads raw into `received` and says so by `reading`. Empty when
// it cannot be written.
QString writeScript(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("raw.sh"));
    QFile file(path);
    const QByteArray script = QStringLiteral("stty raw -echo; touch \"%1/reading\"; "
                                             "exec cat > \"%1/received\"\n")
                                  .arg(dir.path())
                                  .toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(script) == script.size() ? path
                                                                                  : QString();
}

QStringList argumentsOf(const TerminalLaunch& launch, const QString& script) {
    QStringList arguments;
    for (const QString& argument : launch.arguments) {
        arguments << QString(argument).replace(QStringLiteral("%1"), script);
    }
    return arguments;
}

// The windows shown at the top level. No window manager runs in the tests' services, so they
// are the root's viewable children.
std::set<Window> shownWindows(Display* display) {
    std::set<Window> shown;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return shown;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            shown.insert(children[i]);
        }
    }
    if (children) {
        XFree(children);
    }
    return shown;
}

// The instance and class names of a window's WM_CLASS; empty when it has none.
QStringList classOf(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(display, window, &hint) == 0) {
        return {};
    }
    const QStringList names{QString::fromLocal8Bit(hint.res_name),
                            QString::fromLocal8Bit(hint.res_class)};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

// The terminal's window among those shown since `before`: one with a WM_CLASS that is not a
// dialog standing for another window, as an assistant on a terminal's first start is.
Window newTerminalWindow(Display* display, const std::set<Window>& before) {
    for (const Window window : shownWindows(display)) {
        Window owner = None;
        if (!before.contains(window) && !classOf(display, window).isEmpty() &&
            XGetTransientForHint(display, window, &owner) == 0) {
            return window;
        }
    }
    return None;
}

bool focus(Display* display, Window window) {
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    return focused == window;
}

void typeKey(Display* display, KeySym keysym) {
    const KeyCode key = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
}

// A terminal may show its window and run its program before it handles keys, and drops the keys
// typed until then. "a" is typed until one arrives; then "b" marks where the test begins, as the
// keys before it have arrived or been dropped by the time it arrives. Returns how many bytes came
// up to the mark; nothing when keys never arrive.
std::optional<qsizetype> typeUntilKeysArrive(Display* display,
                                             const std::function<QByteArray()>& received) {
    const QDeadlineTimer deadline(generous);
    while (received().isEmpty()) {
        if (deadline.hasExpired()) {
            return std::nullopt;
        }
        typeKey(display, XK_a);
        waitUntil([&] { return !received().isEmpty(); }, std::chrono::seconds(1));
    }
    typeKey(display, XK_b);
    if (!waitUntil([&] { return received().contains('b'); }, generous)) {
        return std::nullopt;
    }
    return received().indexOf('b') + 1;
}

// Whether the terminal ended with a failure of its own. A terminal may hand its window to a
// server and end well (gnome-terminal does).
bool quitFailing(const QProcess& process) {
    return process.state() == QProcess::NotRunning &&
           (process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
}

// How often a terminal that quits failing before it shows is started: what the test checks begins
// once it runs. (terminator quit so once, when psutil found no /proc entry for its own process.)
constexpr int startsAllowed = 3;

// Starts the terminal and waits until its window shows and its shell has made `reading`; returns
// the window, or None when it did not show or the terminal quit failing.
Window startAndWaitForWindow(QProcess& process, Display* display, const TerminalLaunch& launch,
                             const QString& script, const QString& reading) {
    const std::set<Window> before = shownWindows(display);
    QFile::remove(reading);
    process.start(launch.program, argumentsOf(launch, script));
    Window window = None;
    const auto shownAndReading = [&] {
        window = newTerminalWindow(display, before);
        return window != None && QFile::exists(reading);
    };
    if (!process.waitForStarted() ||
        !waitUntil([&] { return shownAndReading() || quitFailing(process); }, generous) ||
        quitFailing(process)) {
        return None;
    }
    return window;
}

} // namespace

RawTerminal::RawTerminal(const TerminalLaunch& launch) {
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr),
                                                                     &XCloseDisplay);
    const QString script = dir_.isValid() ? writeScript(dir_) : QString();
    if (!display || script.isEmpty()) {
        return;
    }
    const QDir configHome(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    for (const QString& folder : launch.configFolders) {
        configHome.mkpath(folder);
    }

    // What the terminal says goes to the test's output, where a failure shows it.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    Window window = None;
    int starts = 0;
    do {
        window = startAndWaitForWindow(process_, display.get(), launch, script,
                                       dir_.filePath(QStringLiteral("reading")));
    } while (window == None && quitFailing(process_) && ++starts < startsAllowed);
    if (window == None) {
        return;
    }
    windowClass_ = classOf(display.get(), window);
    if (!focus(display.get(), window)) {
        return;
    }
    const std::optional<qsizetype> typed =
        typeUntilKeysArrive(display.get(), [this] { return received(); });
    typed_ = typed.value_or(0);
    ready_ = typed.has_value();
}

RawTerminal::~RawTerminal() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}

QByteArray RawTerminal::received() const {
    return contents(dir_.filePath(QStringLiteral("received"))).mid(typed_);
}

QByteArray RawTerminal::waitForBytes(qsizetype size) const {
    waitUntil([&] { return received().size() >= size; }, generous);
    return received();
}

} // namespace testsupport
