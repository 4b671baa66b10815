#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <optional>

class QTcpSocket;

// An HTTP server on 127.0.0.1 that serves files the way the model hub does: a request for
// /<repository>/resolve/main/<name> is redirected to a content path, which answers with the
// file's Content-Length and serves "Range: bytes=<first>-" requests with partial content.
// Faults can be injected into the content answers.
class LoopbackHub : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        none,
        dropAt40Percent, // the connection closes once 40 % of the file went out
        notFound,        // 404 for the file
        serverError,     // 500 for the file
        stall,           // headers and a little data, then silence with the connection open
        shortBody,       // a range answer announces the whole size but ends early, cleanly
        ignoreRanges,    // always the whole file with 200
        plainRedirect,   // the redirect leads off this machine without HTTPS
    };

    struct Request {
        QString path;
        std::optional<QByteArray> range; // the Range header, when sent
    };

    LoopbackHub();

    // "http://127.0.0.1:<port>": the value for HF_ENDPOINT.
    QUrl endpoint() const;

    // Serves `content` as /<repository>/resolve/main/<name>.
    void addFile(const QString& repository, const QString& name, QByteArray content);
    void setFault(Fault fault) { m_fault = fault; }
    // The byte at which dropAt40Percent closes the connection.
    qint64 dropOffset(const QString& name) const;

    const QList<Request>& requests() const { return m_requests; }

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    void sendContent(QTcpSocket* socket, const QString& name, const Request& request);
    void sendStatus(QTcpSocket* socket, const QByteArray& status,
                    const QByteArray& extraHeaders = {});

    QHash<QString, QByteArray> m_files;     // by name
    QHash<QString, QString> m_repositories; // name -> repository
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<Request> m_requests;
    Fault m_fault = Fault::none;
    // Last: its connections, which still report to the fields above, close first.
    QTcpServer m_server;
};
