#pragma once

#include <QWidget>

class PopupView;
class TextButton;

// "Settings…" and "Quit", each with its keyboard shortcut, which work while the popup is open.
class PopupFooter : public QWidget {
    Q_OBJECT
public:
    explicit PopupFooter(PopupView& popup);

    TextButton* settingsButton() const { return settings_; }
    TextButton* quitButton() const { return quit_; }

private:
    TextButton* settings_;
    TextButton* quit_;
};
