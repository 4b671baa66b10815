#pragma once

#include "shell/MainWindowView.h"

#include <QWidget>

// The one ordinary window: onboarding, install and settings. Closing only hides it, so its
// state survives until it is shown again; it can be dragged by its background.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(ScreenFactory screens);

    MainWindowView* view() const { return view_; }

signals:
    // The window is about to close (by its close button or by code).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    MainWindowView* view_;
};
