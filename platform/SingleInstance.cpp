#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace platform {

namespace {
constexpr int replyTimeoutMs = 5000;
// A message is one short line; anything longer is not from a copy of this application.
constexpr qint64 longestMessage = 4096;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    release();
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(QStringLiteral("brisselwand.lock"));
}

QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(QStringLiteral("brisselwand.socket"));
}

bool SingleInstance::claim() {
    if (lock_ != nullptr) {
        return true;
    }
    auto lock = std::make_unique<QLockFile>(lockPath());
    // The lock only ever goes stale when its holder died: a live holder keeps it however long
    // it runs.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return false;
    }
    lock_ = std::move(lock);
    // A socket left behind by a copy that crashed would make listening fail.
    QLocalServer::removeServer(socketPath());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath());
    return true;
}

void SingleInstance::release() {
    server_.close();
    if (lock_ != nullptr) {
        lock_->unlock();
        lock_.reset();
    }
}

qint64 SingleInstance::holder() const {
    if (lock_ != nullptr) {
        return QCoreApplication::applicationPid();
    }
    QLockFile probe(lockPath());
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return 0;
    }
    qint64 pid = 0;
    return probe.getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

SingleInstance::Outcome SingleInstance::claimOrForward(const QByteArray& message,
                                                       std::chrono::milliseconds patience) {
    const QDeadlineTimer deadline(patience);
    while (true) {
        if (claim()) {
            return Outcome::claimed;
        }
        if (forward(message)) {
            return Outcome::forwarded;
        }
        if (deadline.hasExpired()) {
            return Outcome::failed;
        }
        // The holder is starting and not listening yet, or it just died.
        QThread::msleep(100);
    }
}

bool SingleInstance::forward(const QByteArray& message) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(replyTimeoutMs)) {
        return false;
    }
    socket.write(message + '\n');
    if (!socket.waitForBytesWritten(replyTimeoutMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(replyTimeoutMs)) {
            return false;
        }
    }
    return socket.readLine() == acknowledgement;
}

void SingleInstance::accept() {
    while (QLocalSocket* const socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestMessage) {
                    socket->abort();
                }
                return;
            }
            const QByteArray message = socket->readLine().chopped(1);
            socket->write(acknowledgement);
            socket->disconnectFromServer();
            emit messageReceived(message);
        });
    }
}

} // namespace platform
