#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

class MenuBarLabel;
class RecordingCoordinator;
class TrayPopup;

// The application's tray item for the whole process: the icon that follows the coordinator's
// state, and the popup window that a click on it opens and a second click closes. Qt docks the
// icon into a tray that starts after the application, or restarts, by itself.
class TrayController : public QObject {
    Q_OBJECT

public:
    TrayController(RecordingCoordinator& coordinator, std::unique_ptr<TrayPopup> popup,
                   QObject* parent = nullptr);
    ~TrayController() override;

    void show();

    QSystemTrayIcon& trayIcon() { return icon_; }
    MenuBarLabel& label() const { return *label_; }

    // Opens the popup at the icon (or the pointer), or closes it when it is open.
    void togglePopup();

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon icon_;
    MenuBarLabel* label_;
    // A window of its own, so it has no parent to take it.
    std::unique_ptr<TrayPopup> popup_;
};
