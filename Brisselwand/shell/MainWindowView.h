#pragma once

#include "shell/AppRouter.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class DeepBackground;
class QVBoxLayout;

// Builds the view of one screen. The application supplies it at start-up, since the onboarding
// and install screens sit above the shell; without one a screen is an empty page.
using ScreenFactory = std::function<QWidget*(AppRouter::Screen screen)>;

// The main window's content: the dark background with its light from the top centre, and on it
// the screen the router names, built afresh whenever the screen changes so that each visit
// starts with fresh view state.
class MainWindowView : public QWidget {
    Q_OBJECT

public:
    MainWindowView(AppRouter& router, ScreenFactory factory, QWidget* parent = nullptr);

    AppRouter::Screen screen() const { return screen_; }
    QWidget* currentPage() const { return page_; }
    DeepBackground* background() const { return background_; }

private:
    void showScreen(AppRouter::Screen screen);

    ScreenFactory factory_;
    DeepBackground* background_;
    QVBoxLayout* layout_;
    AppRouter::Screen screen_;
    QPointer<QWidget> page_;
};
