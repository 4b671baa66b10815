/*
 * Owns the single main window, which show creates on its first call using the stored screen
 * factory. show switches the application to the regular policy, and the window's closing signal
 * switches it back to accessory.
 */
#include "shell/MainWindowController.h"

#include "shell/ActivationPolicy.h"
#include "shell/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>

MainWindowController& MainWindowController::shared() {
    static MainWindowController* const instance = new MainWindowController;
    return *instance;
}

MainWindowController::~MainWindowController() {
    delete window_;
}

void MainWindowController::show() {
    if (window_ == nullptr) {
        // The factory is copied at this point, so a later setScreenFactory does not reach a window
        // that already exists.
        window_ = new MainWindow(screens_);
        connect(window_, &MainWindow::closing, this, &MainWindowController::windowWillClose);
    }
    ActivationPolicy::shared().setPolicy(ActivationPolicy::Policy::regular);
    // A minimised window counts as visible, but raising and activating it leaves it iconic: it
    // has to be restored first, where it was.
    if (window_->isMinimized()) {
        // Only the minimised bit is cleared, so other states such as full screen are kept.
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    if (!window_->isVisible()) {
        // The window is centred only when it is hidden, so every reopening after a close comes
        // back centred on the primary screen, while a visible window stays where it is. Without a
        // primary screen the position is left alone.
        if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    // The window must be shown before it is raised and activated, because a hidden window can be
    // neither.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void MainWindowController::windowWillClose() {
    ActivationPolicy::shared().setPolicy(ActivationPolicy::Policy::accessory);
}
