#pragma once

#include <QWidget>

// The content of the window that opens from the tray icon. It reads the shared services itself,
// so whoever hosts it only builds it.
class PopupView : public QWidget {
    Q_OBJECT

public:
    explicit PopupView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
