// The tray icon and its popup on real tray hosts: an XEmbed tray (trayer) clicked through XTest,
// and a StatusNotifierItem watcher of the test's own on the session bus; the popup read and
// operated as a screen reader does, and a dictation started and stopped from it.
#include "X11Desktop.h"
#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "platform/SingleInstance.h"
#include "shell/LanguageOptions.h"
#include "shell/MenuBarIcon.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/InstalledModel.h"
#include "support/KeyboardLayout.h"
#include "support/OwnServices.h"
#include "support/SpokenPhrase.h"
#include "support/X11Peer.h"
#include "support/XTestKeyboard.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <csignal>
#include <gtest/gtest.h>
#include <signal.h>

// Xlib's macros (None, Status...) must not reach the headers above.
#include <X11/keysym.h>

using testsupport::AccessibilityTree;
using testsupport::AccessibleNode;
using testsupport::AppProcess;
using testsupport::waitUntil;

namespace {

using State = MenuBarIcon::State;

// The tray on the top edge, icons at its right end, on black.
QProcess* startTray() {
    auto* const tray = new QProcess;
    tray->start(QStringLiteral("trayer"),
                {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                 "--SetDockType", "true", "--transparent", "true", "--alpha", "0", "--tint",
                 "0x000000"});
    return tray;
}

struct TrayHost {
    std::unique_ptr<QProcess> process{startTray()};
    ~TrayHost() {
        process->terminate();
        process->waitForFinished();
    }
};

std::optional<X11Desktop::Window> trayIconOf(const X11Desktop& desktop, qint64 pid) {
    for (const X11Desktop::Window& window : desktop.windowsOf(pid)) {
        // The icon's own window, once docked in the tray's and given its size there.
        if (window.embedded && window.frame.width() >= 8 && window.frame.height() >= 8 &&
            window.frame.width() <= 64 && window.frame.height() <= 64) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<X11Desktop::Window> popupOf(const X11Desktop& desktop, qint64 pid) {
    for (const X11Desktop::Window& window : desktop.windowsOf(pid)) {
        if (window.popup && window.frame.width() == 360) {
            return window;
        }
    }
    return std::nullopt;
}

// The icon of a state as the tray draws it at a display scale: on the tray's background,
// fitted into the icon's place.
QImage expectedIcon(State state, const QImage& shown, int scale) {
    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(shown.pixel(0, 0));
    expected.setDevicePixelRatio(scale);
    QPainter painter(&expected);
    MenuBarIcon::image(state).paint(&painter, QRect(QPoint(0, 0), shown.size() / scale));
    return expected;
}

int difference(const QImage& a, const QImage& b) {
    int total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            total += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        }
    }
    return total;
}

// The state whose drawing the icon on screen matches best.
State shownState(const X11Desktop& desktop, const X11Desktop::Window& icon, int scale = 1) {
    const QImage shown = desktop.grab(icon.frame);
    State best = State::idle;
    int bestDifference = std::numeric_limits<int>::max();
    for (const State state : MenuBarIcon::allStates) {
        const int d = difference(shown, expectedIcon(state, shown, scale));
        if (d < bestDifference) {
            best = state;
            bestDifference = d;
        }
    }
    return best;
}

// Whether the process's icon shows the state; `icon` is found afresh first, since the tray may
// still move it as it settles.
bool iconShows(const X11Desktop& desktop, qint64 pid, std::optional<X11Desktop::Window>& icon,
               State state, int scale = 1) {
    if (auto found = trayIconOf(desktop, pid)) {
        icon = found;
    }
    return icon && shownState(desktop, *icon, scale) == state;
}

const QString phrase = QStringLiteral("hello world");

// The small model, transcribing any speech as `phrase`, downloaded and selected.
void installReadyModel() {
    AppSettings::shared().setSelectedModelId(QStringLiteral("small"));
    ASSERT_TRUE(
        testsupport::installPhraseModel(ModelManager::shared(), QStringLiteral("small"), phrase));
}

QString languageName(const QString& code) {
    for (const auto& [option, name] : languageOptions()) {
        if (option == code) {
            return name;
        }
    }
    return {};
}

// The application with a ready model, its icon in a tray on the top edge.
struct RunningTray {
    RunningTray() {
        AppSettings::shared().setOnboardingCompleted(true);
        installReadyModel();
    }
    // Empty once the application runs with its icon docked and showing the model ready; else
    // what did not happen.
    QString start() {
        if (!app.waitUntilRunning()) {
            return QStringLiteral("the application did not start");
        }
        if (!waitUntil([&] { return (icon = trayIconOf(desktop, app.pid())).has_value(); })) {
            return QStringLiteral("no icon in the tray");
        }
        if (!waitUntil([&] { return iconShows(desktop, app.pid(), icon, State::idle); },
                       std::chrono::seconds(60))) {
            // The popup's status line says why, in the tree of the failure message.
            openPopup();
            return QStringLiteral(
                       "the icon never showed the model ready; it shows state %1 at %2,%3 %4x%5")
                .arg(static_cast<int>(shownState(desktop, *icon)))
                .arg(icon->frame.x())
                .arg(icon->frame.y())
                .arg(icon->frame.width())
                .arg(icon->frame.height());
        }
        return {};
    }
    // Opens the popup with a click on the icon.
    bool openPopup() {
        desktop.click(icon->frame.center());
        return waitUntil([&] { return popupOf(desktop, app.pid()).has_value(); });
    }
    // Dictates the phrase as a user does with the shortcut: pressed, the phrase spoken, pressed
    // again. Empty when the recording started and the phrase was spoken; else what did not happen.
    QString dictate() {
        desktop.pressToggleShortcut();
        if (!waitUntil([&] { return iconShows(desktop, app.pid(), icon, State::recording); })) {
            return QStringLiteral("the shortcut did not start a recording");
        }
        if (!testsupport::speakIntoMicrophone(phrase)) {
            return QStringLiteral("the phrase was not spoken");
        }
        desktop.pressToggleShortcut();
        return {};
    }
    std::string failure() {
        return app.output().toStdString() + '\n' +
               AccessibilityTree::describe(app.accessibility().snapshot()).toStdString();
    }

    const TrayHost tray;
    X11Desktop desktop;
    AppProcess app;
    std::optional<X11Desktop::Window> icon;
};

} // namespace

TEST(Tray, TheIconJoinsALateTrayAndItsClicksOpenAndCloseThePopup) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    X11Desktop desktop;
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();

    // The panel starts after the application.
    const TrayHost tray;
    std::optional<X11Desktop::Window> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIconOf(desktop, app.pid())).has_value(); }))
        << app.output().toStdString();
    // No model is ready: the icon asks for attention.
    EXPECT_TRUE(waitUntil([&] { return iconShows(desktop, app.pid(), icon, State::attention); }));

    desktop.click(icon->frame.center());
    std::optional<X11Desktop::Window> popup;
    ASSERT_TRUE(waitUntil([&] { return (popup = popupOf(desktop, app.pid())).has_value(); }));
    // Hanging from the icon, on the screen.
    EXPECT_GT(popup->frame.top(), icon->frame.bottom());
    EXPECT_LE(popup->frame.top(), icon->frame.bottom() + 8);
    EXPECT_LE(popup->frame.left(), icon->frame.center().x());
    EXPECT_GE(popup->frame.right(), icon->frame.center().x());
    EXPECT_LE(popup->frame.right(), 1919);
    testsupport::saveScreenshot(QStringLiteral("shell-tray-popup"));

    // A second click closes it, and it stays closed.
    desktop.click(icon->frame.center());
    EXPECT_TRUE(waitUntil([&] { return !popupOf(desktop, app.pid()).has_value(); }));
    testsupport::spinFor(std::chrono::milliseconds(500));
    EXPECT_FALSE(popupOf(desktop, app.pid()).has_value());

    desktop.click(icon->frame.center());
    EXPECT_TRUE(waitUntil([&] { return popupOf(desktop, app.pid()).has_value(); }));
}

// The share of an image's pixels that are nearly white.
double brightShare(const QImage& image) {
    qsizetype bright = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            bright += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
        }
    }
    return image.isNull() ? 1 : double(bright) / (double(image.width()) * image.height());
}

// openbox, the window manager that minimises, restores and stacks the windows. Without its
// minimise animation, a window it restores shows at once where it belongs.
struct WindowManager {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    bool running = false;

    explicit WindowManager(const X11Desktop& desktop) {
        const QString config =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/openbox/rc.xml");
        QDir().mkpath(QFileInfo(config).absolutePath());
        QFile file(config);
        running = file.open(QIODevice::WriteOnly) &&
                  file.write("<openbox_config xmlns='http://openbox.org/3.4/rc'><theme>"
                             "<animateIconify>no</animateIconify></theme></openbox_config>") > 0;
        file.close();
        process->start(QStringLiteral("openbox"),
                       {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config});
        running = running && waitUntil([&] { return desktop.hasWindowManager(); });
    }
    ~WindowManager() {
        process->terminate();
        process->waitForFinished();
    }
};

TEST(Tray, AMinimisedMainWindowComesBackFromASecondStartAndFromSettings) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    X11Desktop desktop;
    const WindowManager windowManager(desktop);
    ASSERT_TRUE(windowManager.running);
    const TrayHost tray;
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    std::optional<X11Desktop::Window> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIconOf(desktop, app.pid())).has_value(); }));
    // Another application's window, over which the main window must come.
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-geometry"), QStringLiteral("150x60+0+0")});
    ASSERT_TRUE(waitUntil([&] { return !desktop.windowsOf(xterm.processId()).isEmpty(); }));

    const auto mainWindow = [&]() -> std::optional<X11Desktop::Window> {
        for (const X11Desktop::Window& window : desktop.windowsOf(app.pid())) {
            if (!window.popup && window.frame.size() == QSize(1000, 660)) {
                return window;
            }
        }
        return std::nullopt;
    };
    // Mapped, in the normal state, above the other application's window and drawn: the settings
    // are dark where the white terminal lies beneath them.
    const auto inFront = [&] {
        const std::optional<X11Desktop::Window> window = mainWindow();
        if (!window || desktop.state(window->id) != X11Desktop::State::normal) {
            return false;
        }
        const QList<unsigned long> stacking = desktop.stacking();
        const QList<X11Desktop::Window> others = desktop.windowsOf(xterm.processId());
        return brightShare(desktop.grab(window->frame)) < 0.05 &&
               std::all_of(others.begin(), others.end(), [&](const X11Desktop::Window& other) {
                   return stacking.indexOf(other.id) < stacking.indexOf(window->id);
               });
    };
    const AccessibilityTree tree = app.accessibility();
    const auto minimise = [&] {
        const std::optional<X11Desktop::Window> window = mainWindow();
        ASSERT_TRUE(window.has_value());
        const unsigned long id = window->id;
        desktop.minimise(id);
        ASSERT_TRUE(waitUntil(
            [&] { return !mainWindow() && desktop.state(id) == X11Desktop::State::iconic; }));
        // The application learns that it lost the focus a moment after the window manager has
        // moved it, and closes any popup open by then; a user's next click comes later.
        ASSERT_TRUE(waitUntil([&] {
            const QList<AccessibleNode> nodes = tree.snapshot();
            return std::none_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
                return node.states.contains(QStringLiteral("active"));
            });
        }));
    };

    AppProcess first;
    EXPECT_EQ(first.waitForExit(), 0) << first.output().toStdString();
    ASSERT_TRUE(waitUntil(inFront)) << app.output().toStdString();

    ASSERT_NO_FATAL_FAILURE(minimise());
    AppProcess second;
    EXPECT_EQ(second.waitForExit(), 0) << second.output().toStdString();
    EXPECT_TRUE(waitUntil(inFront));
    testsupport::saveScreenshot(QStringLiteral("shell-restored-by-second-start"));

    ASSERT_NO_FATAL_FAILURE(minimise());
    desktop.click(icon->frame.center());
    const std::optional<AccessibleNode> settings =
        tree.waitForShowing(QStringLiteral("push button"), QStringLiteral("Settings…"));
    ASSERT_TRUE(settings.has_value()) << AccessibilityTree::describe(tree.snapshot()).toStdString();
    desktop.click(settings->extents.center());
    EXPECT_TRUE(waitUntil(inFront));
    testsupport::saveScreenshot(QStringLiteral("shell-restored-by-settings"));
    xterm.terminate();
    xterm.waitForFinished();
}

TEST(Tray, TheIconFollowsThePhase) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    installReadyModel();
    const TrayHost tray;
    X11Desktop desktop;
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    std::optional<X11Desktop::Window> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIconOf(desktop, app.pid())).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return iconShows(desktop, app.pid(), icon, State::idle); }));

    desktop.pressToggleShortcut();
    EXPECT_TRUE(waitUntil([&] { return iconShows(desktop, app.pid(), icon, State::recording); }));
    desktop.grab(icon->frame)
        .scaled(icon->frame.size() * 8)
        .save(QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots/shell-tray-icon-recording.png"));

    desktop.pressToggleShortcut();
    EXPECT_TRUE(waitUntil([&] { return iconShows(desktop, app.pid(), icon, State::idle); }));
}

TEST(Tray, TheIconIsDrawnForTwiceTheScale) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    const TrayHost tray;
    X11Desktop desktop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    AppProcess app({}, environment);
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    std::optional<X11Desktop::Window> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIconOf(desktop, app.pid())).has_value(); }));
    EXPECT_TRUE(
        waitUntil([&] { return iconShows(desktop, app.pid(), icon, State::attention, 2); }));
    desktop.grab(icon->frame)
        .scaled(icon->frame.size() * 4)
        .save(
            QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots/shell-tray-icon-attention-2x.png"));
}

namespace {

// The icon's middle row as the tray shows it, lit where the figure is, on the tray's black.
QList<int> middleRow(const QImage& shown) {
    QList<int> row;
    for (int x = 0; x < shown.width(); ++x) {
        row.append(qGray(shown.pixel(x, shown.height() / 2)));
    }
    return row;
}

// How many separate lit stretches the row has: one ends only where the row goes nearly dark.
int litRuns(const QList<int>& row) {
    int runs = 0;
    bool lit = false;
    for (const int value : row) {
        if (!lit && value >= 160) {
            ++runs;
        }
        lit = lit ? value > 64 : value >= 160;
    }
    return runs;
}

} // namespace

// The figure drawn for the slot the tray gives the icon, never a scaled bitmap: the transcribing
// dots stay apart, and the recording bars stay cut out of the capsule.
TEST(Tray, TheDockedIconIsDrawnSharpForItsSlot) {
    RUN_IN_OWN_SERVICES();
    const TrayHost tray;
    X11Desktop desktop;
    QSystemTrayIcon icon(MenuBarIcon::image(State::transcribing));
    icon.show();
    std::optional<X11Desktop::Window> docked;
    ASSERT_TRUE(waitUntil([&] {
        return (docked = trayIconOf(desktop, QCoreApplication::applicationPid())).has_value();
    }));
    const auto save = [&](const char* name) {
        desktop.grab(docked->frame)
            .scaled(docked->frame.size() * 8)
            .save(QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots/") + name);
    };

    // The capsule's two sides and, between them, three dots.
    EXPECT_TRUE(waitUntil([&] { return litRuns(middleRow(desktop.grab(docked->frame))) == 5; }))
        << "middle row: " << testing::PrintToString(middleRow(desktop.grab(docked->frame)));
    save("shell-tray-icon-transcribing.png");

    icon.setIcon(MenuBarIcon::image(State::recording));
    // Each bar's middle, 9, 12 and 15 of the figure's 24, is at most half as lit as the capsule.
    const qreal scale = docked->frame.width() / 24.0;
    const auto barsCutOut = [&] {
        const QList<int> row = middleRow(desktop.grab(docked->frame));
        const int capsule = row.at(static_cast<int>(5 * scale));
        for (const qreal bar : {9.0, 12.0, 15.0}) {
            const int at = static_cast<int>(bar * scale);
            if (capsule < 160 || std::min(row.at(at - 1), row.at(at)) > capsule / 2) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(barsCutOut))
        << "middle row: " << testing::PrintToString(middleRow(desktop.grab(docked->frame)));
    save("shell-tray-icon-recording-docked.png");
}

TEST(Tray, ThePopupIsReadAndOperatedThroughAccessibility) {
    RUN_IN_OWN_SERVICES();
    RunningTray running;
    ASSERT_EQ(running.start().toStdString(), "") << running.failure();
    ASSERT_TRUE(running.openPopup());
    const AccessibilityTree tree = running.app.accessibility();
    ASSERT_TRUE(
        tree.waitForShowing(QStringLiteral("push button"), QStringLiteral("Start dictation")))
        << running.failure();

    // Every control and text of the open popup is there with its name; the select fields say
    // what they choose and what is chosen.
    const QList<AccessibleNode> nodes = tree.snapshot();
    for (const AccessibleNode& node : nodes) {
        if (node.has(QStringLiteral("showing")) && node.role != QStringLiteral("filler") &&
            node.role != QStringLiteral("application")) {
            EXPECT_FALSE(node.name.isEmpty())
                << "a " << node.role.toStdString() << " without a name\n"
                << AccessibilityTree::describe(nodes).toStdString();
        }
    }
    EXPECT_FALSE(tree.showing(QStringLiteral("frame"), QStringLiteral("Brisselwand")).isEmpty());
    const QString comboBox = QStringLiteral("combo box");
    const auto model = tree.waitForShowing(comboBox, QStringLiteral("Model"));
    ASSERT_TRUE(model.has_value()) << running.failure();
    EXPECT_EQ(model->description, QStringLiteral("Small"));
    const auto language = tree.waitForShowing(comboBox, QStringLiteral("Language"));
    ASSERT_TRUE(language.has_value());
    EXPECT_EQ(language->description, languageName(AppSettings::shared().languageCode()));
    testsupport::saveScreenshot(QStringLiteral("tray-popup-accessible"));

    // Pressing a select field opens its list, whose options are there to press too.
    const QString german = languageName(QStringLiteral("de"));
    ASSERT_TRUE(tree.press(comboBox, QStringLiteral("Language")));
    ASSERT_TRUE(tree.waitForShowing(QStringLiteral("list"), QStringLiteral("Language")))
        << running.failure();
    const auto chosen = tree.waitForShowing(QStringLiteral("list item"), language->description);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->has(QStringLiteral("checked")));
    testsupport::saveScreenshot(QStringLiteral("tray-popup-language-list"));
    ASSERT_TRUE(tree.press(QStringLiteral("list item"), german));
    EXPECT_TRUE(waitUntil([&] {
        const QList<AccessibleNode> fields = tree.showing(comboBox, QStringLiteral("Language"));
        return !fields.isEmpty() && fields.first().description == german;
    })) << running.failure();
    EXPECT_TRUE(tree.showing(QStringLiteral("list"), QStringLiteral("Language")).isEmpty());

    // The popup stayed open with the keyboard: Escape closes it.
    ASSERT_TRUE(popupOf(running.desktop, running.app.pid()).has_value());
    testsupport::XTestKeyboard().chord({XK_Escape});
    EXPECT_TRUE(
        waitUntil([&] { return !popupOf(running.desktop, running.app.pid()).has_value(); }));
    EXPECT_TRUE(
        tree.showing(QStringLiteral("push button"), QStringLiteral("Start dictation")).isEmpty());
}

TEST(Tray, ADictationStartedAndStoppedInThePopupIsTypedIntoTheApplicationInFront) {
    RUN_IN_OWN_SERVICES();
    X11Peer field = X11Peer::textField();
    ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
    RunningTray running;
    ASSERT_EQ(running.start().toStdString(), "") << running.failure();

    // The popup's dictation button, found as a screen reader finds it, then clicked as a user
    // does or pressed as a screen reader does.
    enum class Press { click, accessibility };
    const auto pressInPopup = [&](const QString& title, Press press) {
        if (!running.openPopup()) {
            return false;
        }
        const AccessibilityTree tree = running.app.accessibility();
        const auto button = tree.waitForShowing(QStringLiteral("push button"), title);
        if (!button) {
            return false;
        }
        testsupport::saveScreenshot(QStringLiteral("tray-popup-") +
                                    title.toLower().replace(u' ', u'-'));
        if (press == Press::click) {
            running.desktop.click(button->extents.center());
        } else if (!tree.press(QStringLiteral("push button"), title)) {
            return false;
        }
        return waitUntil([&] { return !popupOf(running.desktop, running.app.pid()).has_value(); });
    };
    ASSERT_TRUE(pressInPopup(QStringLiteral("Start dictation"), Press::click)) << running.failure();
    ASSERT_TRUE(waitUntil([&] {
        return iconShows(running.desktop, running.app.pid(), running.icon, State::recording);
    })) << running.failure();
    ASSERT_TRUE(testsupport::speakIntoMicrophone(phrase));

    ASSERT_TRUE(pressInPopup(QStringLiteral("Stop"), Press::accessibility)) << running.failure();
    EXPECT_FALSE(field.waitForLine(QStringLiteral("text ") + phrase).isEmpty())
        << running.failure();
}

namespace {

// `count` entries of the text, a minute apart, the newest now.
QList<Dictation> generatedHistory(qsizetype count, const QString& text) {
    QList<Dictation> items;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < count; ++i) {
        items.append({QUuid::createUuid(), text, now.addSecs(-60 * i), 3});
    }
    return items;
}

// Puts the entries into the application's history file.
void writeHistory(const QList<Dictation>& items) {
    HistoryStore& history = HistoryStore::shared();
    history.setItems(items);
    history.save();
    history.waitForFile();
}

} // namespace

// No key of a Russian layout types the paste keys' V: the dictation is pasted all the same, into
// Qt and Tk, and the user's clipboard comes back after it.
TEST(Tray, ADictationInALayoutWithoutLatinLettersIsPastedAndTheClipboardComesBack) {
    RUN_IN_OWN_SERVICES();
    const testsupport::KeyboardLayout russian(QStringLiteral("ru"));
    ASSERT_TRUE(russian.isSet());
    X11Peer owner = X11Peer::owner({{QStringLiteral("text/plain"), QByteArrayLiteral("before")}});
    ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());
    RunningTray running;
    ASSERT_EQ(running.start().toStdString(), "") << running.failure();

    for (const bool tk : {false, true}) {
        SCOPED_TRACE(tk ? "Tk" : "Qt");
        X11Peer field = tk ? X11Peer::tkField() : X11Peer::textField();
        ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
        ASSERT_EQ(running.dictate().toStdString(), "") << running.failure();
        EXPECT_FALSE(field.waitForLine(QStringLiteral("text ") + phrase).isEmpty())
            << running.failure();
        EXPECT_TRUE(waitUntil([&] { return X11Peer::readText() == "before"; }));
        ASSERT_TRUE(waitUntil([&] {
            return iconShows(running.desktop, running.app.pid(), running.icon, State::idle);
        })) << running.failure();
    }
}

// History files the application never writes itself (it keeps 100 dictations), as a damaged or
// foreign one may be: far more entries than that, or one entry of a huge text. Either is loaded
// whole, yet the application starts, its popup lists no more than it keeps, and dictation works.
TEST(Tray, AnOversizedHistoryFileFreezesNeitherThePopupNorTheDictation) {
    RUN_IN_OWN_SERVICES();
    const struct {
        const char* shape;
        QList<Dictation> items;
        qsizetype rows;
    } files[] = {
        {"many-entries",
         generatedHistory(200'000,
                          QStringLiteral("a dictation of a few words, as people say them")),
         99},
        {"huge-entry", generatedHistory(1, QStringLiteral("words ").repeated(3'500'000)), 0},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.shape);
        X11Peer field = X11Peer::textField();
        ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
        writeHistory(file.items);
        RunningTray running;
        ASSERT_EQ(running.start().toStdString(), "") << running.failure();

        ASSERT_TRUE(running.openPopup()) << running.failure();
        const AccessibilityTree tree = running.app.accessibility();
        ASSERT_TRUE(tree.waitForShowing(QStringLiteral("push button"), QStringLiteral("Copy")))
            << running.failure();
        qsizetype rows = 0;
        for (const AccessibleNode& node : tree.snapshot()) {
            // A history row is a button that copies its dictation.
            rows += node.role == QStringLiteral("push button") &&
                    node.description == QStringLiteral("Copy");
        }
        EXPECT_EQ(rows, file.rows);
        testsupport::saveScreenshot(QStringLiteral("tray-popup-history-") + file.shape);
        testsupport::XTestKeyboard().chord({XK_Escape});
        ASSERT_TRUE(
            waitUntil([&] { return !popupOf(running.desktop, running.app.pid()).has_value(); }));

        ASSERT_EQ(running.dictate().toStdString(), "") << running.failure();
        EXPECT_FALSE(field.waitForLine(QStringLiteral("text ") + phrase).isEmpty())
            << running.failure();
    }
}

// Logout and shutdown (SIGTERM), Ctrl+C in the terminal that started the application (SIGINT)
// and that terminal going away (SIGHUP) end it as Quit does: the dictation it has just typed is
// still written, into a full history of long entries that takes a while to write, and the next
// start shows it.
TEST(Tray, ADictationIsKeptWhenASignalEndsTheApplicationRightAfterIt) {
    RUN_IN_OWN_SERVICES();
    const QList<Dictation> full = generatedHistory(
        HistoryStore::capacity, QStringLiteral("fifty kilobytes ").repeated(3'200));
    const QString lockPath = platform::SingleInstance().lockPath();
    const struct {
        const char* name;
        int number;
    } endings[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& [name, number] : endings) {
        SCOPED_TRACE(name);
        // The application keeps a signal ignored that it inherits ignored (nohup); it is started
        // here as from a desktop, where none is.
        std::signal(number, SIG_DFL);
        writeHistory(full);
        X11Peer field = X11Peer::textField();
        ASSERT_FALSE(field.waitForLine(QStringLiteral("focused")).isEmpty());
        {
            RunningTray running;
            ASSERT_EQ(running.start().toStdString(), "") << running.failure();
            ASSERT_EQ(running.dictate().toStdString(), "") << running.failure();
            ASSERT_FALSE(field.waitForLine(QStringLiteral("text ") + phrase).isEmpty())
                << running.failure();

            ASSERT_EQ(::kill(static_cast<pid_t>(running.app.pid()), number), 0);
            EXPECT_EQ(running.app.waitForExit(), 0) << running.app.output().toStdString();
            EXPECT_FALSE(QFile::exists(lockPath)) << "the single-instance claim was let go";
        }
        QFile file(HistoryStore::shared().fileURL());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray kept = QJsonDocument::fromJson(file.readAll()).array();
        ASSERT_EQ(kept.size(), HistoryStore::capacity);
        const QString newest = kept.first()[QStringLiteral("text")].toString();
        EXPECT_TRUE(newest == phrase) << "the newest entry: " << newest.left(40).toStdString();

        RunningTray restarted;
        ASSERT_EQ(restarted.start().toStdString(), "") << restarted.failure();
        ASSERT_TRUE(restarted.openPopup()) << restarted.failure();
        EXPECT_TRUE(restarted.app.accessibility().waitForShowing(QString(), phrase).has_value())
            << restarted.failure();
        testsupport::saveScreenshot(QStringLiteral("tray-popup-after-") + name);
    }
}

namespace {

// The desktop's side of StatusNotifierItem: items register here, and a host is said to show
// them.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    bool hostRegistered() const { return true; }
    QStringList items() const { return items_; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        items_.append(service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

} // namespace

TEST(Tray, AStatusNotifierItemOpensThePopupWhereItWasActivated) {
    RUN_IN_OWN_SERVICES();
    AppSettings::shared().setOnboardingCompleted(true);
    QDBusConnection bus = QDBusConnection::sessionBus();
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                   QDBusConnection::ExportAllContents));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    X11Desktop desktop;
    AppProcess app;
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }));
    // No XEmbed icon: the item is the tray icon.
    EXPECT_FALSE(trayIconOf(desktop, app.pid()).has_value());

    // A click on the item in a panel at the bottom of the screen.
    const QPoint click(700, 1070);
    desktop.movePointer(click);
    QDBusInterface item(watcher.items().first(), QStringLiteral("/StatusNotifierItem"),
                        QStringLiteral("org.kde.StatusNotifierItem"), bus);
    const QDBusMessage reply = item.call(QStringLiteral("Activate"), click.x(), click.y());
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();

    std::optional<X11Desktop::Window> popup;
    ASSERT_TRUE(waitUntil([&] { return (popup = popupOf(desktop, app.pid())).has_value(); }));
    EXPECT_LT(popup->frame.bottom(), click.y());
    EXPECT_GE(popup->frame.bottom(), click.y() - 8);
    EXPECT_LE(std::abs(popup->frame.center().x() - click.x()), 1);

    item.call(QStringLiteral("Activate"), click.x(), click.y());
    EXPECT_TRUE(waitUntil([&] { return !popupOf(desktop, app.pid()).has_value(); }));

    // The panel restarts: the item registers with the new watcher.
    const qsizetype registrations = watcher.items().size();
    ASSERT_TRUE(bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(waitUntil([&] { return watcher.items().size() > registrations; }));
}

#include "TrayTest.moc"
