#include "shell/TrayController.h"

#include "platform/TrayWatcher.h"
#include "shell/MenuBarLabel.h"
#include "shell/PopupWindow.h"

#include <QCursor>

TrayController::TrayController(RecordingCoordinator& coordinator, QObject* parent)
    : QObject(parent)
    , label_(new MenuBarLabel(icon_, coordinator, this))
    , popup_(new PopupWindow)
    , watcher_(new platform::TrayWatcher(this)) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayController::activated);
    connect(watcher_, &platform::TrayWatcher::trayAppeared, this, &TrayController::trayAppeared);
}

TrayController::~TrayController() {
    delete popup_;
}

void TrayController::show() {
    icon_.show();
}

void TrayController::togglePopup() {
    if (popup_->isVisible()) {
        popup_->close();
        return;
    }
    popup_->open(icon_.geometry(), QCursor::pos());
}

void TrayController::activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
        togglePopup();
    }
}

void TrayController::trayAppeared() {
    if (!icon_.isVisible()) {
        return;
    }
    // Qt docks its icon only in a tray that exists when the icon is shown: show it again, so a
    // tray that started late, or restarted, gets it too.
    icon_.hide();
    icon_.show();
}
