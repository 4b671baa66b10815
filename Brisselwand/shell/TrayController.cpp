/*
 * Owns the tray icon, a MenuBarLabel that keeps that icon in step with the coordinator, and the
 * popup; a plain click on the icon toggles the popup.
 */
#include "shell/TrayController.h"

#include "shell/MenuBarLabel.h"
#include "shell/TrayPopup.h"

#include <QCursor>

TrayController::TrayController(RecordingCoordinator& coordinator, std::unique_ptr<TrayPopup> popup,
                               QObject* parent)
    : QObject(parent)
    , label_(new MenuBarLabel(icon_, coordinator, this))
    , popup_(std::move(popup)) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayController::activated);
}

TrayController::~TrayController() = default;

void TrayController::show() {
    icon_.show();
}

void TrayController::togglePopup() {
    if (popup_->isVisible()) {
        popup_->close();
        return;
    }
    // The icon's geometry may be invalid on some trays; the popup then falls back to the pointer
    // position.
    popup_->open(icon_.geometry(), QCursor::pos());
}

void TrayController::activated(QSystemTrayIcon::ActivationReason reason) {
    // Only Trigger toggles the popup; other activation reasons such as context menu or double
    // click are ignored.
    if (reason == QSystemTrayIcon::Trigger) {
        togglePopup();
    }
}
