#include "platform/TrayWatcher.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <string>

// Xlib's macros (Status, None...) must not reach the Qt headers above.
// clang-format off
#include "platform/X11EventThread.h"
// clang-format on

namespace platform {

TrayWatcher::TrayWatcher(QObject* parent)
    : QObject(parent)
    , x11_(std::make_unique<X11EventThread>()) {
    if (Display* const display = x11_->display()) {
        // A tray manager that takes its selection tells every client through a MANAGER message
        // on the root window.
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
        const Atom selection = XInternAtom(display, name.c_str(), False);
        const Atom manager = XInternAtom(display, "MANAGER", False);
        XSelectInput(display, x11_->root(), StructureNotifyMask);
        x11_->run([this, selection, manager](XEvent& event) {
            if (event.type == ClientMessage && event.xclient.message_type == manager &&
                static_cast<Atom>(event.xclient.data.l[1]) == selection) {
                QMetaObject::invokeMethod(this, &TrayWatcher::trayAppeared, Qt::QueuedConnection);
            }
        });
    }
    auto* const watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                  QDBusConnection::sessionBus(),
                                                  QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatcher::trayAppeared);
}

// The reading thread stops before the object it reports to goes.
TrayWatcher::~TrayWatcher() = default;

} // namespace platform
