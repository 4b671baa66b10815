#include "shell/MainWindowView.h"

#include <QVBoxLayout>

MainWindowView::MainWindowView(AppRouter& router, ScreenFactory factory, QWidget* parent)
    : QWidget(parent)
    , factory_(std::move(factory))
    , layout_(new QVBoxLayout(this))
    , screen_(router.screen()) {
    layout_->setContentsMargins(0, 0, 0, 0);
    showScreen(router.screen());
    connect(&router, &AppRouter::screenChanged, this, &MainWindowView::showScreen);
}

void MainWindowView::showScreen(AppRouter::Screen screen) {
    screen_ = screen;
    if (page_ != nullptr) {
        // A screen often changes from a click inside the old page: it goes once that handler
        // has returned.
        page_->hide();
        layout_->removeWidget(page_);
        page_->deleteLater();
    }
    page_ = factory_ ? factory_(screen) : nullptr;
    if (page_ == nullptr) {
        page_ = new QWidget;
    }
    layout_->addWidget(page_);
    page_->show();
}
