#pragma once

#include "shell/MainWindowView.h"

#include <QObject>

class MainWindow;

// Makes the main window once, brings it forward, and keeps the application a regular one while
// the window is shown and a tray-only one once it is closed.
class MainWindowController : public QObject {
    Q_OBJECT

public:
    static MainWindowController& shared();

    MainWindowController() = default;
    ~MainWindowController() override;

    // How the window builds its screens; set once at start-up, before the window is first shown.
    void setScreenFactory(ScreenFactory factory) { screens_ = std::move(factory); }

    // Absent until the first show; then kept for the life of the controller.
    MainWindow* window() const { return window_; }

    // Creates the window on first use, switches to the regular policy, restores the window when
    // it is minimised, centres it when it is not visible yet, raises it and activates it.
    void show();

private:
    void windowWillClose();

    ScreenFactory screens_;
    MainWindow* window_ = nullptr;
};
