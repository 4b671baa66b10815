#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class MenuBarLabel;
class PopupWindow;
class RecordingCoordinator;

namespace platform {
class TrayWatcher;
}

// The application's tray item for the whole process: the icon that follows the coordinator's
// state, and the popup window that a click on it opens and a second click closes. The icon
// shows as soon as a tray exists, also when the tray starts after the application.
class TrayController : public QObject {
    Q_OBJECT

public:
    explicit TrayController(RecordingCoordinator& coordinator, QObject* parent = nullptr);
    ~TrayController() override;

    void show();

    QSystemTrayIcon& trayIcon() { return icon_; }
    MenuBarLabel& label() const { return *label_; }
    PopupWindow& popup() const { return *popup_; }

    // Opens the popup at the icon (or the pointer), or closes it when it is open.
    void togglePopup();

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void trayAppeared();

    QSystemTrayIcon icon_;
    MenuBarLabel* label_;
    PopupWindow* popup_;
    platform::TrayWatcher* watcher_;
};
