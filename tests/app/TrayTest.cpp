// The tray icon and its popup on real tray hosts: an XEmbed tray (trayer) clicked through XTest,
// and a StatusNotifierItem watcher of the test's own on the session bus.
#include "X11Desktop.h"
#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "shell/MenuBarIcon.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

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
        // The icon's own window, once docked in the tray's.
        if (window.embedded && window.frame.width() <= 64 && window.frame.height() <= 64) {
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

void installReadyModel() {
    AppSettings::shared().setSelectedModelId(QStringLiteral("small"));
    ASSERT_TRUE(testsupport::installPhraseModel(ModelManager::shared(), QStringLiteral("small"),
                                                QStringLiteral("hello world")));
}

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
    EXPECT_TRUE(waitUntil([&] { return shownState(desktop, *icon) == State::attention; }));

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
    EXPECT_TRUE(waitUntil([&] { return shownState(desktop, *icon) == State::idle; }));

    desktop.pressToggleShortcut();
    EXPECT_TRUE(waitUntil([&] { return shownState(desktop, *icon) == State::recording; }));
    desktop.grab(icon->frame)
        .scaled(icon->frame.size() * 8)
        .save(QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots/shell-tray-icon-recording.png"));

    desktop.pressToggleShortcut();
    EXPECT_TRUE(waitUntil([&] { return shownState(desktop, *icon) == State::idle; }));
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
    EXPECT_TRUE(waitUntil([&] { return shownState(desktop, *icon, 2) == State::attention; }));
    desktop.grab(icon->frame)
        .scaled(icon->frame.size() * 4)
        .save(
            QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots/shell-tray-icon-attention-2x.png"));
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
