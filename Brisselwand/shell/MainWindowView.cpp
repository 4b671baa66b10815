#include "shell/MainWindowView.h"

#include <QStackedLayout>

namespace {
constexpr int pageWidth = 1000;
}

MainWindowView::MainWindowView(AppRouter& router, QWidget* parent)
    : QWidget(parent)
    , pages_(new QStackedLayout(this)) {
    pages_->setContentsMargins(0, 0, 0, 0);
    for (const auto screen :
         {AppRouter::Screen::onboarding, AppRouter::Screen::settings, AppRouter::Screen::install}) {
        auto* const page = new QWidget(this);
        page->setFixedWidth(pageWidth);
        pages_->insertWidget(static_cast<int>(screen), page);
    }
    showScreen(router.screen());
    connect(&router, &AppRouter::screenChanged, this, &MainWindowView::showScreen);
}

QWidget* MainWindowView::page(AppRouter::Screen screen) const {
    return pages_->widget(static_cast<int>(screen));
}

QWidget* MainWindowView::currentPage() const {
    return pages_->currentWidget();
}

void MainWindowView::showScreen(AppRouter::Screen screen) {
    pages_->setCurrentIndex(static_cast<int>(screen));
}
