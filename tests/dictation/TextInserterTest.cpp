#include "dictation/TextInserter.h"

#include "platform/Clipboard.h"
#include "support/EventLoopWait.h"
#include "support/KeyboardLayout.h"
#include "support/OwnServices.h"
#include "support/PrivateXServer.h"
#include "support/RawTerminal.h"
#include "support/X11Peer.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>
#include <optional>

// Xlib's macros (None, Status...) must not reach the headers above.
#include <X11/keysym.h>

namespace {

QByteArray pngBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool offers(const X11Peer::Types& types, const QString& type) {
    return std::any_of(types.begin(), types.end(),
                       [&type](const auto& entry) { return entry.first == type; });
}

// The restoration is due 0.5 s after the paste; this waits well past it.
void letTheRestorationRun() {
    testsupport::spinFor(std::chrono::milliseconds(1500));
}

const X11Peer::Types richContents{
    {QStringLiteral("text/plain"), QByteArrayLiteral("quarterly figures")},
    {QStringLiteral("text/html"), QByteArrayLiteral("<b>quarterly</b> figures")},
    {QStringLiteral("image/png"), pngBytes()},
};

TEST(TextInserter, PastesIntoTheFocusedApplicationAndRestoresEveryType) {
    RUN_IN_OWN_SERVICES();
    X11Peer owner = X11Peer::owner(richContents);
    ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());
    X11Peer target = X11Peer::textField();
    ASSERT_FALSE(target.waitForLine(QStringLiteral("focused")).isEmpty());

    EXPECT_EQ(TextInserter::insert(QStringLiteral("Dictated words ✓")), InsertOutcome::typed);
    // Until the restoration the clipboard holds the text and both markers, with empty data.
    const QMimeData* written = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->data(QStringLiteral("text/plain")),
              QStringLiteral("Dictated words ✓").toUtf8());
    for (const QString& marker : TextInserter::markerTypes()) {
        EXPECT_TRUE(written->hasFormat(marker)) << marker.toStdString();
        EXPECT_TRUE(written->data(marker).isEmpty());
    }
    EXPECT_EQ(target.waitForLine(QStringLiteral("text ")), QStringLiteral("text Dictated words ✓"));

    letTheRestorationRun();
    const X11Peer::Types restored = X11Peer::readClipboard();
    for (const auto& [type, bytes] : richContents) {
        EXPECT_EQ(X11Peer::bytesOf(restored, type), bytes) << type.toStdString();
    }
    // Nothing more: no marker, and no stale copy of the selection protocol's own targets (the
    // reading client's Qt lists those, and its decoded-image type, for any selection).
    QStringList offered;
    for (const auto& entry : restored) {
        offered << entry.first;
    }
    offered.sort();
    EXPECT_EQ(offered.join(u' ').toStdString(),
              "MULTIPLE SAVE_TARGETS TARGETS TIMESTAMP application/x-qt-image image/png "
              "text/html text/plain");
}

// A terminal emulator pastes on Ctrl+Shift+V; Ctrl+V would type a literal ^V and lose the text.
TEST(TextInserter, PastesIntoATerminalWithItsOwnPasteKeys) {
    RUN_IN_OWN_SERVICES();
    X11Peer terminal = X11Peer::terminal();
    ASSERT_FALSE(terminal.waitForLine(QStringLiteral("focused")).isEmpty());

    EXPECT_EQ(TextInserter::insert(QStringLiteral("ls -la")), InsertOutcome::typed);
    EXPECT_EQ(terminal.waitForLine(QStringLiteral("text ")), QStringLiteral("text ls -la"));
    letTheRestorationRun();
}

// After the time of a restoration the clipboard holds the text alone: plain, with no marker and
// nothing of what it held before.
void expectLeftOnClipboard(const QByteArray& text) {
    letTheRestorationRun();
    const X11Peer::Types contents = X11Peer::readClipboard();
    EXPECT_EQ(X11Peer::bytesOf(contents, QStringLiteral("text/plain")), text);
    EXPECT_FALSE(offers(contents, QStringLiteral("text/html")));
    for (const QString& marker : TextInserter::markerTypes()) {
        EXPECT_FALSE(offers(contents, marker)) << marker.toStdString();
    }
}

// A terminal emulator, how it runs a program, the instance and class names of its window's
// WM_CLASS, and whether it takes text in Latin-1 (an 8-bit terminal gets "?" for what Latin-1
// lacks) rather than UTF-8.
struct Terminal {
    const char* name;
    testsupport::TerminalLaunch launch;
    const char* windowClass;
    bool latin1 = false;
};

void PrintTo(const Terminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

QStringList strings(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

// Every terminal emulator Debian packages that starts here.
const Terminal terminals[] = {
    // These type both Ctrl+V and Ctrl+Shift+V as a literal ^V and paste on Shift+Insert.
    {"xterm", {"xterm", strings({"-e", "sh", "%1"})}, "xterm XTerm"},
    {"uxterm", {"uxterm", strings({"-e", "sh", "%1"})}, "xterm UXTerm"},
    {"urxvt", {"urxvt", strings({"-e", "sh", "%1"})}, "urxvt URxvt"},
    {"mlterm", {"mlterm", strings({"-e", "sh", "%1"})}, "xterm mlterm"},
    // Eterm takes its instance name from the program it runs.
    {"Eterm", {"Eterm", strings({"-e", "sh", "%1"})}, "sh Eterm", true},
    {"pterm", {"pterm", strings({"-e", "sh", "%1"})}, "pterm Pterm"},
    {"termit", {"termit", strings({"-e", "sh %1"})}, "termit Termit"},
    // These paste on Ctrl+Shift+V.
    {"alacritty", {"alacritty", strings({"-e", "sh", "%1"})}, "Alacritty Alacritty"},
    {"cool_retro_term",
     {"cool-retro-term", strings({"-e", "sh", "%1"})},
     "cool-retro-term cool-retro-term"},
    {"deepin_terminal",
     {"deepin-terminal", strings({"-e", "sh", "%1"})},
     "deepin-terminal deepin-terminal"},
    {"gnome_console", {"kgx", strings({"-e", "sh %1"})}, "kgx kgx"},
    {"gnome_terminal",
     {"gnome-terminal", strings({"--", "sh", "%1"})},
     "gnome-terminal-server Gnome-terminal"},
    {"guake", {"guake", strings({"--show", "-e", "sh %1"})}, "guake Guake"},
    {"kitty", {"kitty", strings({"sh", "%1"})}, "kitty kitty"},
    {"konsole", {"konsole", strings({"--separate", "-e", "sh", "%1"})}, "konsole konsole"},
    {"lxterminal", {"lxterminal", strings({"-e", "sh", "%1"})}, "lxterminal Lxterminal"},
    {"mate_terminal",
     {"mate-terminal", strings({"--disable-factory", "-x", "sh", "%1"})},
     "mate-terminal Mate-terminal"},
    {"qterminal", {"qterminal", strings({"-e", "sh", "%1"})}, "qterminal qterminal"},
    {"sakura", {"sakura", strings({"-x", "sh %1"})}, "sakura Sakura"},
    // Debian calls st's program stterm.
    {"st", {"stterm", strings({"-e", "sh", "%1"})}, "st-256color st-256color"},
    {"terminator", {"terminator", strings({"-u", "-x", "sh", "%1"})}, "terminator Terminator"},
    // Terminology asks for a scale on its first start, unless it finds its configuration folder.
    {"terminology",
     {"terminology", strings({"-e", "sh %1"}), strings({"terminology/config"})},
     "main terminology"},
    {"tilda", {"tilda", strings({"-c", "sh %1"})}, "tilda Tilda"},
    {"tilix", {"tilix", strings({"-e", "sh %1"})}, "tilix Tilix"},
    {"xfce4_terminal",
     {"xfce4-terminal", strings({"--disable-server", "-x", "sh", "%1"})},
     "xfce4-terminal Xfce4-terminal"},
    {"zutty", {"zutty", strings({"-e", "sh", "%1"})}, "Zutty Zutty"},
};

class TextInserterInTerminal : public testing::TestWithParam<Terminal> {};

// The text arrives whole (a literal ^V would stand in for it), and the clipboard and the primary
// selection get their contents back, whichever of them the terminal pastes.
TEST_P(TextInserterInTerminal, PastesWithKeysThatPasteThereAndRestoresBothSelections) {
    RUN_IN_OWN_SERVICES();
    const Terminal& row = GetParam();
    const QString text = QStringLiteral("Grüße, ls -la ✓");
    X11Peer clipboardOwner =
        X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("on the clipboard")}});
    ASSERT_FALSE(clipboardOwner.waitForLine(QStringLiteral("owned")).isEmpty());
    X11Peer primaryOwner =
        X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("selected words")}}, false,
                       X11Peer::Selection::primary);
    ASSERT_FALSE(primaryOwner.waitForLine(QStringLiteral("owned")).isEmpty());
    const testsupport::RawTerminal terminal(row.launch);
    ASSERT_TRUE(terminal.isReady())
        << row.launch.program.toStdString() << " did not start, show its window or take the focus";
    EXPECT_EQ(terminal.windowClass().join(u' ').toStdString(), row.windowClass);

    const QByteArray bytes = row.latin1 ? text.toLatin1() : text.toUtf8();
    EXPECT_EQ(TextInserter::insert(text), InsertOutcome::typed);
    EXPECT_EQ(terminal.waitForBytes(bytes.size()), bytes);

    letTheRestorationRun();
    EXPECT_EQ(X11Peer::readText(), "on the clipboard");
    EXPECT_EQ(X11Peer::readText(X11Peer::Selection::primary), "selected words");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TextInserterInTerminal, testing::ValuesIn(terminals),
                         [](const testing::TestParamInfo<Terminal>& info) {
                             return std::string(info.param.name);
                         });

// A window with the keyboard focus that shows what is pasted into it: a Qt or Tk text field, or
// a real xterm.
class PasteTarget {
public:
    enum class Kind { qtField, tkField, xterm };

    explicit PasteTarget(Kind kind) {
        if (kind == Kind::xterm) {
            terminal_.emplace();
            ready_ = terminal_->isReady();
        } else {
            field_.emplace(kind == Kind::qtField ? X11Peer::textField() : X11Peer::tkField());
            ready_ = !field_->waitForLine(QStringLiteral("focused")).isEmpty();
        }
    }

    bool isReady() const { return ready_; }
    // Waits until the window holds the text; whether it does.
    bool shows(const QString& text) {
        if (terminal_) {
            return terminal_->waitForBytes(text.toUtf8().size()) == text.toUtf8();
        }
        return !field_->waitForLine(QStringLiteral("text ") + text).isEmpty();
    }

private:
    std::optional<X11Peer> field_;
    std::optional<testsupport::RawTerminal> terminal_;
    bool ready_ = false;
};

// Two pastes in a row, as a streamed piece of a dictation and its final text come when the user
// stops right after the piece arrived, or before the window fetched it: each text arrives once
// and in order, and the second paste must not take the first one's text for the user's, so both
// selections come back whole, the clipboard's image included.
TEST(TextInserter, PastesInARowGiveTheUsersSelectionsBack) {
    RUN_IN_OWN_SERVICES();
    const X11Peer::Types userClipboard{
        {QStringLiteral("text/plain"), QByteArrayLiteral("user clipboard")},
        {QStringLiteral("image/png"), pngBytes()},
    };
    for (const auto kind : {PasteTarget::Kind::qtField, PasteTarget::Kind::xterm}) {
        for (const bool firstArrived : {true, false}) {
            SCOPED_TRACE(
                std::string(kind == PasteTarget::Kind::xterm ? "xterm" : "text field") +
                (firstArrived ? ", the second after the first arrived" : ", the second at once"));
            X11Peer clipboardOwner = X11Peer::owner(userClipboard);
            ASSERT_FALSE(clipboardOwner.waitForLine(QStringLiteral("owned")).isEmpty());
            X11Peer primaryOwner =
                X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("alpha")}}, false,
                               X11Peer::Selection::primary);
            ASSERT_FALSE(primaryOwner.waitForLine(QStringLiteral("owned")).isEmpty());
            PasteTarget target(kind);
            ASSERT_TRUE(target.isReady());

            EXPECT_EQ(TextInserter::insert(QStringLiteral("the quick ")), InsertOutcome::typed);
            if (firstArrived) {
                ASSERT_TRUE(target.shows(QStringLiteral("the quick ")));
            }
            EXPECT_EQ(TextInserter::insert(QStringLiteral("brown fox ")), InsertOutcome::typed);
            EXPECT_TRUE(target.shows(QStringLiteral("the quick brown fox ")));

            letTheRestorationRun();
            const X11Peer::Types clipboard = X11Peer::readClipboard();
            for (const auto& [type, bytes] : userClipboard) {
                EXPECT_EQ(X11Peer::bytesOf(clipboard, type), bytes) << type.toStdString();
            }
            EXPECT_EQ(X11Peer::readText(X11Peer::Selection::primary), "alpha");
        }
    }
}

// A window slower than half a second to fetch the text (one rendered in software, or any on a
// busy machine) still pastes the dictation, not the user's clipboard, which comes back after it;
// to a window that never pastes, the user's clipboard comes back after a while all the same.
TEST(TextInserter, TheClipboardComesBackOnlyAfterASlowWindowFetchedTheText) {
    RUN_IN_OWN_SERVICES();
    for (const auto paste : {X11Peer::Paste::late, X11Peer::Paste::never}) {
        SCOPED_TRACE(paste == X11Peer::Paste::late ? "pastes late" : "never pastes");
        X11Peer owner =
            X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("user clipboard")}});
        ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());
        X11Peer field = X11Peer::textField(paste);
        ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());

        EXPECT_EQ(TextInserter::insert(QStringLiteral("dictated words")), InsertOutcome::typed);
        if (paste == X11Peer::Paste::late) {
            EXPECT_EQ(field.waitForLine(QStringLiteral("text ")).toStdString(),
                      "text dictated words");
        }
        EXPECT_TRUE(testsupport::waitUntil([] { return X11Peer::readText() == "user clipboard"; }));
    }
}

// The paste keys are made of keysyms, which a layout may lack: no key types `v` in a
// Russian-only layout. The key is then bound to a spare keycode until the paste is done, and Qt
// and Tk fields paste in every layout, one switched to while the application runs included.
TEST(TextInserter, PastesInEveryKeyboardLayout) {
    RUN_IN_OWN_SERVICES();
    const struct {
        const char* layouts;
        int lockedGroup;
    } layouts[] = {{"us", 0}, {"us,ru", 1}, {"ru", 0}, {"us", 0}};
    X11Peer owner = X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("before")}});
    ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());
    for (const auto& layout : layouts) {
        const testsupport::KeyboardLayout keyboard(QString::fromLatin1(layout.layouts),
                                                   layout.lockedGroup);
        ASSERT_TRUE(keyboard.isSet()) << layout.layouts;
        const bool hasV = testsupport::KeyboardLayout::types(XK_v);
        for (const auto kind : {PasteTarget::Kind::qtField, PasteTarget::Kind::tkField}) {
            SCOPED_TRACE(std::string(layout.layouts) + " group " +
                         std::to_string(layout.lockedGroup) +
                         (kind == PasteTarget::Kind::qtField ? ", Qt" : ", Tk"));
            PasteTarget target(kind);
            ASSERT_TRUE(target.isReady());

            EXPECT_EQ(TextInserter::insert(QStringLiteral("dictated words")), InsertOutcome::typed);
            EXPECT_TRUE(target.shows(QStringLiteral("dictated words")));
            letTheRestorationRun();
            EXPECT_EQ(X11Peer::readText(), "before");
            // A key bound for the paste is unbound after it.
            EXPECT_EQ(testsupport::KeyboardLayout::types(XK_v), hasV);
        }
    }
}

// With no key for `v` and no spare keycode to bind it to, no paste keys can be sent: the text
// stays on the clipboard for the user to paste by hand, and nothing takes it away.
TEST(TextInserter, WithoutPasteKeysTheTextStaysOnTheClipboard) {
    RUN_IN_OWN_SERVICES();
    X11Peer owner = X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("before")}});
    ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());
    const testsupport::KeyboardLayout russian(QStringLiteral("ru"));
    ASSERT_TRUE(russian.isSet());
    testsupport::KeyboardLayout::useEveryKeycode();
    X11Peer field = X11Peer::textField();
    ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());

    EXPECT_EQ(TextInserter::insert(QStringLiteral("copied words")), InsertOutcome::copied);
    expectLeftOnClipboard("copied words");
}

TEST(TextInserter, EmptyClipboardIsEmptyAgainAfterThePaste) {
    RUN_IN_OWN_SERVICES();
    ASSERT_TRUE(X11Peer::readClipboard().isEmpty());
    X11Peer field = X11Peer::textField();
    ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
    EXPECT_EQ(TextInserter::insert(QStringLiteral("temporary")), InsertOutcome::typed);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasText());
    EXPECT_FALSE(field.waitForLine(QStringLiteral("text temporary")).isEmpty());
    letTheRestorationRun();
    EXPECT_TRUE(X11Peer::readClipboard().isEmpty());
}

TEST(TextInserter, ClipboardWrittenByAnotherClientMeanwhileIsKept) {
    RUN_IN_OWN_SERVICES();
    X11Peer before = X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("before")}});
    ASSERT_FALSE(before.waitForLine(QStringLiteral("owned")).isEmpty());
    X11Peer newer =
        X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("newer")}}, true);

    EXPECT_EQ(TextInserter::insert(QStringLiteral("dictated")), InsertOutcome::typed);
    // The other client writes before this process's event loop runs again, so the restoration
    // cannot have run yet, however slow the machine.
    newer.go();
    ASSERT_FALSE(newer.waitForLine(QStringLiteral("owned"), false).isEmpty());

    letTheRestorationRun();
    EXPECT_EQ(X11Peer::readText(), "newer");
}

TEST(TextInserter, KeyboardGrabbedElsewhereLeavesEverythingAlone) {
    RUN_IN_OWN_SERVICES();
    X11Peer owner = X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("secret")}});
    ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());
    X11Peer prompt = X11Peer::keyboardGrab();
    ASSERT_FALSE(prompt.waitForLine(QStringLiteral("grabbed")).isEmpty());
    platform::Clipboard& clipboard = platform::Clipboard::shared();
    const quint64 count = clipboard.changeCount();

    EXPECT_EQ(TextInserter::insert(QStringLiteral("password123")), InsertOutcome::secure);
    EXPECT_EQ(clipboard.changeCount(), count);
    letTheRestorationRun();
    EXPECT_EQ(X11Peer::readText(), "secret");
}

TEST(TextInserter, WithoutSyntheticKeysTheTextStaysOnTheClipboard) {
    // An X server without XTest of the test's own, in place of the usual services.
    std::optional<PrivateXServer> server;
    if (!testsupport::isOwnServicesChild()) {
        server.emplace(QStringList{QStringLiteral("-extension"), QStringLiteral("XTEST")});
        ASSERT_FALSE(server->display().isEmpty());
    }
    RUN_IN_OWN_SERVICES(server ? server->display() : QString());
    X11Peer owner =
        X11Peer::owner({{QStringLiteral("text/html"), QByteArrayLiteral("<i>old</i>")}});
    ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());

    EXPECT_EQ(TextInserter::insert(QStringLiteral("copied words")), InsertOutcome::copied);
    expectLeftOnClipboard("copied words");
}

} // namespace
