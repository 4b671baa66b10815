#pragma once

#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class SelfInstaller;

// The screen shown when the running copy must be installed first: why, where it
// runs from and where it goes, and the buttons to install and relaunch it or to
// quit. A failed install shows its reason in the caption, and the buttons stay
// available to try again.
class InstallView : public QWidget {
    Q_OBJECT

public:
    explicit InstallView(SelfInstaller& installer, QWidget* parent = nullptr);

    const std::optional<QString>& error() const { return error_; }
    QLabel* caption() const { return caption_; }
    QAbstractButton* installButton() const { return install_; }

    void moveAndRelaunch();

private:
    void setError(const QString& error);
    void refreshButton();

    SelfInstaller& installer_;
    std::optional<QString> error_;
    QLabel* caption_;
    QAbstractButton* install_;
};
