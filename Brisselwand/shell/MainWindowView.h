#pragma once

#include "shell/AppRouter.h"

#include <QWidget>

class QStackedLayout;

// The main window's content: the screen the router names, one page per screen. The screens'
// own views fill their pages.
class MainWindowView : public QWidget {
    Q_OBJECT

public:
    explicit MainWindowView(AppRouter& router, QWidget* parent = nullptr);

    // The page that shows `screen`.
    QWidget* page(AppRouter::Screen screen) const;
    QWidget* currentPage() const;

private:
    void showScreen(AppRouter::Screen screen);

    QStackedLayout* pages_;
};
