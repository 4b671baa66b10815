#include "BrisselwandApp.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "design/AccessiblePopups.h"
#include "design/Geist.h"
#include "dictation/RecordingCoordinator.h"
#include "dictation/SelfTest.h"
#include "dictation/ShortcutStore.h"
#include "onboarding/InstallView.h"
#include "onboarding/OnboardingView.h"
#include "platform/LaunchToken.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationRequests.h"
#include "popup/PopupWindow.h"
#include "resources/StringTable.h"
#include "settings/SettingsView.h"
#include "shell/ActivationPolicy.h"
#include "shell/AppRouter.h"
#include "shell/DarkAppearance.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowController.h"
#include "shell/SelfInstall.h"
#include "shell/SelfInstaller.h"
#include "shell/TrayController.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A later start asks the running copy to come forward, handing on its launch token.
const QByteArray reopenCommand = QByteArrayLiteral("reopen");

QByteArray reopenMessage(const QByteArray& token) {
    return token.isEmpty() ? reopenCommand : reopenCommand + ' ' + token;
}

void handleMessage(const QByteArray& message) {
    if (message != reopenCommand && !message.startsWith(reopenCommand + ' ')) {
        return;
    }
    BrisselwandApp::reopen();
    if (const MainWindow* const window = MainWindowController::shared().window()) {
        platform::applyLaunchToken(window->winId(), message.mid(reopenCommand.size() + 1));
    }
}

bool isSelfTest(int argc, char** argv) {
    return std::any_of(argv, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "--selftest") == 0;
    });
}

// The command-line check needs no display: a core application and nothing else. It runs beside
// a running copy.
int runSelfTest(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brisselwand"));
    StringTable::install(app);
    if (const std::optional<int> status = SelfTest::runSelfTest(QCoreApplication::arguments())) {
        return *status;
    }
    return QCoreApplication::exec();
}

QWidget* buildScreen(AppRouter::Screen screen, SelfInstaller& installer) {
    switch (screen) {
    case AppRouter::Screen::onboarding:
        return new OnboardingView(AppRouter::shared());
    case AppRouter::Screen::install:
        return new InstallView(installer);
    case AppRouter::Screen::settings:
        return new SettingsView(AppRouter::shared(), PermissionsManager::shared());
    }
    return nullptr;
}

} // namespace

void BrisselwandApp::showFirstScreen() {
    if (needsInstall()) {
        AppRouter::shared().setScreen(AppRouter::Screen::install);
        MainWindowController::shared().show();
        return;
    }
    if (!AppSettings::shared().onboardingCompleted()) {
        AppRouter::shared().showOnboarding(OnboardingStep::welcome);
    }
}

void BrisselwandApp::reopen() {
    if (AppSettings::shared().onboardingCompleted()) {
        AppRouter::shared().showSettings(SettingsTab::general);
    } else {
        AppRouter::shared().showOnboarding(OnboardingStep::welcome);
    }
}

int BrisselwandApp::run(int argc, char** argv) {
    if (isSelfTest(argc, argv)) {
        return runSelfTest(argc, argv);
    }
    const QByteArray token = platform::launchToken();
    QApplication app(argc, argv);
    exposePopupsToAccessibility();
    QApplication::setApplicationName(QStringLiteral("Brisselwand"));
    QGuiApplication::setDesktopFileName(QStringLiteral("brisselwand"));
    QApplication::setQuitOnLastWindowClosed(false);
    StringTable::install(app);
    registerFonts();

    // One copy per session: a second start only asks the running copy to come forward.
    platform::SingleInstance instance;
    switch (instance.claimOrForward(reopenMessage(token))) {
    case platform::SingleInstance::Outcome::forwarded:
        return 0;
    case platform::SingleInstance::Outcome::failed:
        std::fputs("Brisselwand is already running but does not answer.\n", stderr);
        return 1;
    case platform::SingleInstance::Outcome::claimed:
        break;
    }
    QObject::connect(&instance, &platform::SingleInstance::messageReceived, &handleMessage);

    forceDarkAppearance(app);
    // A tray application: no window until one is asked for.
    ActivationPolicy::shared().setPolicy(ActivationPolicy::Policy::accessory);
    // The permission state first, so that every later service starts from real permissions;
    // then the model store, which settles which models are usable before anything loads one;
    // then the coordinator, which takes both.
    PermissionsManager::shared();
    ModelManager::shared();
    RecordingCoordinator& coordinator = RecordingCoordinator::shared();
    coordinator.setNavigation({
        [](OnboardingStep step) { AppRouter::shared().showOnboarding(step); },
        [](SettingsTab tab) { AppRouter::shared().showSettings(tab); },
    });
    coordinator.start();

    // The tray item lives as long as the process.
    TrayController tray(coordinator, std::make_unique<PopupWindow>());
    tray.show();

    // An installed copy takes over this one's claim and shortcut, and this one quits once the
    // new one runs.
    SelfInstaller installer({
        [&instance] {
            ShortcutStore::shared().releaseGrabs();
            instance.release();
        },
        [&instance] {
            instance.claim();
            ShortcutStore::shared().restoreGrabs();
        },
        [&instance] { return instance.holder(); },
    });
    QObject::connect(&installer, &SelfInstaller::relaunched, &app, &quitApp, Qt::QueuedConnection);

    MainWindowController::shared().setScreenFactory(
        [&installer](AppRouter::Screen screen) { return buildScreen(screen, installer); });
    showFirstScreen();

    // Logout, shutdown, `kill` and Ctrl+C end the application as Quit does, so that what is still
    // being written (the newest dictation in the history) lands and the claim is let go.
    const platform::TerminationRequests termination;
    QObject::connect(&termination, &platform::TerminationRequests::requested, &app, &quitApp);
    return QApplication::exec();
}
