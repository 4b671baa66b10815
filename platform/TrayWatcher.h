#pragma once

#include <QObject>
#include <memory>

namespace platform {

class X11EventThread;

// Tells when a system tray appears after the application started (a panel that starts late or
// restarts): an XEmbed tray manager announcing its selection on the default screen, or a
// StatusNotifierItem watcher joining the session bus. Reports on the main thread.
class TrayWatcher : public QObject {
    Q_OBJECT

public:
    explicit TrayWatcher(QObject* parent = nullptr);
    ~TrayWatcher() override;

signals:
    void trayAppeared();

private:
    std::unique_ptr<X11EventThread> x11_;
};

} // namespace platform
