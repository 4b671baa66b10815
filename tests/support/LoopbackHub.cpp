/*
 * Buffers each socket's bytes until the header block ends, records the path and any Range header,
 * answers once and closes. Hub paths get a 302 to the content path, or a 404 or 500; content paths
 * get the whole file or a range. The fault set at the moment a request arrives shapes its answer.
 */
#include "LoopbackHub.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

const QString contentPrefix = QStringLiteral("/content/");

// The first byte of a "bytes=<first>-" range, or nullopt.
std::optional<qint64> rangeStart(const std::optional<QByteArray>& range) {
    // Only an open-ended range matches: "bytes=300-" gives 300, while "bytes=0-99" or a malformed
    // value gives nullopt, which is served as the whole file.
    static const QRegularExpression pattern(QStringLiteral(R"(^bytes=(\d+)-$)"));
    if (!range) {
        return std::nullopt;
    }
    const auto match = pattern.match(QString::fromLatin1(*range).trimmed());
    return match.hasMatch() ? std::optional(match.captured(1).toLongLong()) : std::nullopt;
}

} // namespace

LoopbackHub::LoopbackHub() {
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHub::accept);
    // With no port given the system picks a free one, which endpoint reads back.
    m_server.listen(QHostAddress::LocalHost);
}

QUrl LoopbackHub::endpoint() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void LoopbackHub::addFile(const QString& repository, const QString& name, QByteArray content) {
    m_files.insert(name, std::move(content));
    m_repositories.insert(name, repository);
}

qint64 LoopbackHub::dropOffset(const QString& name) const {
    return qint64(double(m_files.value(name).size()) * 0.4);
}

void LoopbackHub::accept() {
    // Drains every pending connection; a socket's buffer is dropped and the socket deleted once
    // its client disconnects.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHub::readRequest(QTcpSocket* socket) {
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    // Partial headers wait in m_pending for the next readyRead; anything after the blank line is
    // discarded.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    Request request;
    request.path = QString::fromLatin1(lines.value(0).split(' ').value(1));
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Header names match case-insensitively; trimming also strips the carriage return left by
        // splitting on newline.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "range") {
            request.range = line.mid(colon + 1).trimmed();
        }
    }
    m_requests.append(request);
    answer(socket, request);
}

void LoopbackHub::answer(QTcpSocket* socket, const Request& request) {
    const QString name = request.path.section(QLatin1Char('/'), -1);
    // Content paths are served whatever notFound or serverError say, so those two faults affect
    // only the hub path.
    if (request.path.startsWith(contentPrefix) && m_files.contains(name)) {
        sendContent(socket, name, request);
        return;
    }
    const QString hubPath =
        QLatin1Char('/') + m_repositories.value(name) + QStringLiteral("/resolve/main/") + name;
    // A known name asked for under another repository gets 404, since the path must equal the one
    // built from the file's own repository.
    if (!m_files.contains(name) || request.path != hubPath || m_fault == Fault::notFound) {
        sendStatus(socket, "404 Not Found");
    } else if (m_fault == Fault::serverError) {
        sendStatus(socket, "500 Internal Server Error");
    } else {
        // The hub hands large files to a content server on another path.
        const QByteArray server = m_fault == Fault::plainRedirect
                                      ? QByteArray("http://content.invalid")
                                      : endpoint().toEncoded();
        sendStatus(socket, "302 Found",
                   "Location: " + server + contentPrefix.toLatin1() + name.toLatin1() + "\r\n");
    }
}

void LoopbackHub::sendContent(QTcpSocket* socket, const QString& name, const Request& request) {
    const QByteArray& file = m_files.value(name);
    const qint64 size = file.size();
    const std::optional<qint64> start =
        m_fault == Fault::ignoreRanges ? std::nullopt : rangeStart(request.range);
    if (start && *start >= size) {
        sendStatus(socket, "416 Range Not Satisfiable",
                   "Content-Range: bytes */" + QByteArray::number(size) + "\r\n");
        return;
    }
    const qint64 first = start.value_or(0);
    qint64 last = size; // one past the last byte sent
    QByteArray head;
    if (start) {
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(first) +
               "-" + QByteArray::number(size - 1) + "/" + QByteArray::number(size) + "\r\n";
        if (m_fault == Fault::shortBody) {
            // From byte 200 of 1000 this sends 400 bytes, while Content-Range still claims
            // 200-999/1000.
            last = first + (size - first) / 2;
        }
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    // The length is fixed here, so dropAt40Percent and stall below send fewer bytes than
    // announced.
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(last - first) + "\r\n\r\n";
    // A range starting at or past the drop offset goes out whole; from byte 0 of a 1000-byte file
    // the body stops at 400.
    if (m_fault == Fault::dropAt40Percent && first < dropOffset(name)) {
        last = dropOffset(name);
    } else if (m_fault == Fault::stall) {
        last = first + (size - first) / 10;
    }
    socket->write(head);
    socket->write(file.mid(first, last - first));
    if (m_fault != Fault::stall) {
        socket->disconnectFromHost();
    }
}

void LoopbackHub::sendStatus(QTcpSocket* socket, const QByteArray& status,
                             const QByteArray& extraHeaders) {
    socket->write("HTTP/1.1 " + status + "\r\n" + extraHeaders +
                  "Content-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}
