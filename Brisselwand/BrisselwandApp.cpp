#include "BrisselwandApp.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "design/Geist.h"
#include "dictation/RecordingCoordinator.h"
#include "dictation/SelfTest.h"
#include "onboarding/OnboardingView.h"
#include "resources/StringTable.h"
#include "shell/ActivationPolicy.h"
#include "shell/AppRouter.h"
#include "shell/MainWindowController.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstring>

namespace {

bool isSelfTest(int argc, char** argv) {
    return std::any_of(argv, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "--selftest") == 0;
    });
}

// The command-line check needs no display: a core application and nothing else.
int runSelfTest(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brisselwand"));
    StringTable::install(app);
    if (const std::optional<int> status = SelfTest::runSelfTest(QCoreApplication::arguments())) {
        return *status;
    }
    return QCoreApplication::exec();
}

} // namespace

int BrisselwandApp::run(int argc, char** argv) {
    if (isSelfTest(argc, argv)) {
        return runSelfTest(argc, argv);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisselwand"));
    QApplication::setQuitOnLastWindowClosed(false);
    StringTable::install(app);
    registerFonts();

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

    MainWindowController::shared().setScreenFactory([](AppRouter::Screen screen) -> QWidget* {
        switch (screen) {
        case AppRouter::Screen::onboarding:
            return new OnboardingView(AppRouter::shared());
        default:
            return nullptr;
        }
    });
    if (!AppSettings::shared().onboardingCompleted()) {
        AppRouter::shared().showOnboarding(OnboardingStep::welcome);
    }
    return QApplication::exec();
}
