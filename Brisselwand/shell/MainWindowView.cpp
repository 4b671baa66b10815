/*
 * Lays a DeepBackground over the whole view and keeps one page in the background's layout,
 * replacing it on each screenChanged from the router. screen_ records the screen last shown.
 */
#include "shell/MainWindowView.h"

#include "design/DeepBackground.h"

#include <QVBoxLayout>

namespace {
constexpr QPointF topCentre(0.5, 0.0);
} // namespace

MainWindowView::MainWindowView(AppRouter& router, ScreenFactory factory, QWidget* parent)
    : QWidget(parent)
    , factory_(std::move(factory))
    , background_(new DeepBackground(topCentre, this))
    , layout_(new QVBoxLayout(background_))
    , screen_(router.screen()) {
    auto* const outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background_);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The first screen is shown directly, before connecting, because the router emits nothing for
    // its starting screen.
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
    // With no factory, or a factory that returns null, the page becomes an empty QWidget, so page_
    // is never null after this point.
    page_ = factory_ ? factory_(screen) : nullptr;
    if (page_ == nullptr) {
        page_ = new QWidget;
    }
    // addWidget reparents the page into background_, which then owns it until the next swap.
    layout_->addWidget(page_);
    page_->show();
}
