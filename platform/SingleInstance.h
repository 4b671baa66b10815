#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace platform {

// One running copy of the application per user session: the copy that holds a lock file in the
// runtime folder owns the claim and listens on a local socket beside it; a later copy hands its
// message (one line) to that one instead of running a second application.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome { claimed, forwarded, failed };

    // `folder`: where the lock and the socket live ($XDG_RUNTIME_DIR by default).
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();

    // Takes the claim, or, when another copy holds it, delivers `message` to it. Waits up to
    // `patience` for a copy that is still starting to listen, and takes the claim over from one
    // that died meanwhile.
    Outcome claimOrForward(const QByteArray& message,
                           std::chrono::milliseconds patience = std::chrono::seconds(10));

    // Takes the claim when no other copy holds it; true when this object holds it afterwards.
    bool claim();
    // Stops listening and lets go of the lock, so that another copy can take the claim.
    void release();
    bool isClaimed() const { return lock_ != nullptr; }

    // The process id of the copy holding the claim, or 0 when nobody holds it.
    qint64 holder() const;

    QString lockPath() const;
    QString socketPath() const;

signals:
    // A later copy's message, without its line end.
    void messageReceived(const QByteArray& message);

private:
    bool forward(const QByteArray& message) const;
    void accept();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace platform
