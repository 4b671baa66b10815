/*
 * A fixed 1000 × 660 window offering only title, close and minimise, whose whole content is a
 * MainWindowView bound to the shared router. It uses the dark palette, announces a close through
 * closing, and starts a system move on a left press over its background.
 */
#include "shell/MainWindow.h"

#include "shell/AppRouter.h"
#include "shell/DarkAppearance.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr QSize windowSize{1000, 660};
} // namespace

MainWindow::MainWindow(ScreenFactory screens)
    : view_(new MainWindowView(AppRouter::shared(), std::move(screens), this)) {
    setWindowTitle(QStringLiteral("Brisselwand"));
    // With no maximise hint and a fixed size, the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(windowSize);

    // Dark whatever the desktop's theme, down to the scroll bars.
    setPalette(darkPalette());
    setAutoFillBackground(true);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    // The close is accepted, and since WA_DeleteOnClose is not set here, the window is hidden
    // rather than deleted.
    event->accept();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // Only presses that no child accepted reach the window, so buttons keep their clicks.
    // windowHandle() is null until a native window exists.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
