#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// Stands in for the desktop's file manager on the session bus (org.freedesktop.FileManager1) for
// as long as it lives, and records every item it is asked to show.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    FileManagerService() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        m_registered = bus.registerObject(path(), this, QDBusConnection::ExportAllSlots) &&
                       bus.registerService(service());
    }
    ~FileManagerService() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(service());
        bus.unregisterObject(path());
    }
    FileManagerService(const FileManagerService&) = delete;
    FileManagerService& operator=(const FileManagerService&) = delete;

    // Whether the service took its name on the bus.
    bool isRegistered() const { return m_registered; }

    // The URIs of every ShowItems call, in order.
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown += uris;
    }

private:
    static QString service() { return QStringLiteral("org.freedesktop.FileManager1"); }
    static QString path() { return QStringLiteral("/org/freedesktop/FileManager1"); }

    bool m_registered = false;
};
