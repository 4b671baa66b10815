#include "BrisselwandApp.h"

#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "design/Geist.h"
#include "resources/StringTable.h"
#include "shell/ActivationPolicy.h"

#include <QApplication>

int BrisselwandApp::run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisselwand"));
    QApplication::setQuitOnLastWindowClosed(false);
    StringTable::install(app);
    registerFonts();

    // A tray application: no window until one is asked for.
    ActivationPolicy::shared().setPolicy(ActivationPolicy::Policy::accessory);
    // The permission state first, so that every later service starts from real permissions;
    // then the model store, which settles which models are usable before anything loads one.
    PermissionsManager::shared();
    ModelManager::shared();
    return QApplication::exec();
}
